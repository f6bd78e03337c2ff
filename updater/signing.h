// Making update keys and signing update files (for whoever publishes builds,
// and for the tests). The updater itself only verifies (signature.h).
#pragma once

#include <QByteArray>
#include <QString>

struct UpdateKeyPair {
    QByteArray publicKey;   // 32 bytes
    QByteArray secretKey;   // 64 bytes (libsodium's form: the seed, then the public key)
};

UpdateKeyPair makeUpdateKeyPair();

// The public key held in a secret key; empty when it is not one.
QByteArray publicKeyOf(const QByteArray& secretKey);

// The detached signature of a program published as `version` (the message
// that verifyUpdateSignature checks); empty when the file cannot be read.
QByteArray signUpdateFile(const QString& path, const QString& version, const QByteArray& secretKey);
