// Checks a downloaded file against its detached Ed25519 signature, reading the
// file in blocks (never whole into memory), and gives its SHA-256 for the log.
#pragma once

#include <QByteArray>
#include <QString>

// Size of the public key that signs updates.
constexpr int kUpdateKeyBytes = 32;

struct FileCheck {
    bool ok = false;
    QString sha256;   // hex digest of the file's bytes (empty when unreadable)
    QString error;    // why the file was refused
};

// `publicKey` is the 32-byte Ed25519 key, `signature` the 64-byte detached
// signature of the whole file.
FileCheck verifyFileSignature(const QString& path, const QByteArray& signature,
                              const QByteArray& publicKey);
