// Checks a downloaded program against its detached Ed25519 signature, reading
// the file in blocks (never whole into memory), and gives its SHA-256 for the log.
//
// What is signed: the version the program is published under together with
// the file, as one message for libsodium's multi-part Ed25519 (Ed25519ph):
//   "Lorvane 5 update " + version + "\n" + the file's bytes
// so a signed build cannot be offered under another version number.
#pragma once

#include <QByteArray>
#include <QString>

// Size of the public key that signs updates.
constexpr int kUpdateKeyBytes = 32;

// The bytes that go before the file in the signed message.
QByteArray signedUpdatePrefix(const QString& version);

struct FileCheck {
    bool ok = false;
    QString sha256;   // hex digest of the file's bytes (empty when unreadable)
    QString error;    // why the file was refused
};

// `publicKey` is the 32-byte Ed25519 key, `signature` the 64-byte detached
// signature of the version and the whole file.
FileCheck verifyUpdateSignature(const QString& path, const QString& version, const QByteArray& signature,
                                const QByteArray& publicKey);

// The SHA-256 of a file in hex; empty when it cannot be read.
QString fileSha256(const QString& path);
