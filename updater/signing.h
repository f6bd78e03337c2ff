// Making update keys and signing update files (for whoever publishes builds,
// and for the tests). The updater itself only verifies (signature.h).
#pragma once

#include <QByteArray>
#include <QString>

struct UpdateKeyPair {
    QByteArray publicKey;   // 32 bytes
    QByteArray secretKey;   // 64 bytes
};

UpdateKeyPair makeUpdateKeyPair();

// The detached signature of a whole file (the multi-part form that
// verifyFileSignature checks); empty when the file cannot be read.
QByteArray signUpdateFile(const QString& path, const QByteArray& secretKey);
