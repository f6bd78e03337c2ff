// Detached Ed25519 signatures of downloads (libsodium, multi-part API).
#include "signature.h"

#include <QFile>
#include <sodium.h>

namespace {

// Feeds the file block by block to `take`; false (with the reason) when it cannot be read.
template <typename Take>
bool readBlocks(const QString& path, QString* error, Take take)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = "Could not read " + path + ": " + file.errorString();
        return false;
    }
    // One 64 KiB buffer serves every read; `take` gets only the n bytes just read.
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        // By now `take` may have seen part of the file; both callers return at once on false, so
        // no digest or verdict comes from partial data.
        if (n < 0) {
            if (error) *error = "Could not read " + path + ": " + file.errorString();
            return false;
        }
        // A read of 0 bytes is the end of the file, so an empty file succeeds without calling
        // `take`.
        if (n == 0) return true;
        take(reinterpret_cast<const unsigned char*>(block.constData()), static_cast<unsigned long long>(n));
    }
}

QString hex(const unsigned char* bytes, int size)
{
    // toHex gives lower-case digits: a 32-byte SHA-256 becomes 64 characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), size).toHex());
}

}  // namespace

QByteArray signedUpdatePrefix(const QString& version)
{
    // For version "5.0.1" the prefix is "Lorvane 5 update 5.0.1\n", the version encoded as UTF-8.
    return "Lorvane 5 update " + version.toUtf8() + "\n";
}

QString fileSha256(const QString& path)
{
    // sodium_init fails only with a negative result; calling it again after the first time is
    // harmless.
    if (sodium_init() < 0) return QString();
    crypto_hash_sha256_state hash;
    crypto_hash_sha256_init(&hash);
    if (!readBlocks(path, nullptr, [&](const unsigned char* bytes, unsigned long long n) {
            crypto_hash_sha256_update(&hash, bytes, n);
        }))
        return QString();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&hash, digest);
    return hex(digest, sizeof digest);
}

FileCheck verifyUpdateSignature(const QString& path, const QString& version, const QByteArray& signature,
                                const QByteArray& publicKey)
{
    FileCheck result;
    if (sodium_init() < 0) {
        result.error = "The signature library could not start";
        return result;
    }
    crypto_sign_state state;
    crypto_hash_sha256_state hash;
    crypto_sign_init(&state);
    crypto_hash_sha256_init(&hash);
    // The prefix goes in before the file, in the same order as signUpdateFile, so a signature
    // checks only under the version it was made for.
    const QByteArray prefix = signedUpdatePrefix(version);
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(prefix.constData()),
                       static_cast<unsigned long long>(prefix.size()));
    // One pass feeds both the signature state and the hash, so the file is read only once.
    if (!readBlocks(path, &result.error, [&](const unsigned char* bytes, unsigned long long n) {
            crypto_sign_update(&state, bytes, n);
            crypto_hash_sha256_update(&hash, bytes, n);
        }))
        return result;
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&hash, digest);
    // The digest is set before the key and signature checks, so a refused file still reports its
    // SHA-256.
    result.sha256 = hex(digest, sizeof digest);

    static_assert(kUpdateKeyBytes == crypto_sign_PUBLICKEYBYTES, "Ed25519 public key size");
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES) {
        result.error = "This updater has no update key built in";
        return result;
    }
    if (signature.size() != crypto_sign_BYTES) {
        result.error = "The signature of the update has the wrong size";
        return result;
    }
    auto* sig = reinterpret_cast<unsigned char*>(const_cast<char*>(signature.constData()));
    if (crypto_sign_final_verify(&state, sig,
                                 reinterpret_cast<const unsigned char*>(publicKey.constData())) != 0) {
        result.error = "The signature of the update does not match its file and version " + version;
        return result;
    }
    result.ok = true;
    return result;
}
