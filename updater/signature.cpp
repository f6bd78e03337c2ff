// Detached Ed25519 signatures of downloads (libsodium, multi-part API).
#include "signature.h"

#include <QFile>
#include <sodium.h>

FileCheck verifyFileSignature(const QString& path, const QByteArray& signature,
                              const QByteArray& publicKey)
{
    FileCheck result;
    if (sodium_init() < 0) {
        result.error = "The signature library could not start";
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = "Could not read " + path + ": " + file.errorString();
        return result;
    }
    crypto_sign_state state;
    crypto_hash_sha256_state hash;
    crypto_sign_init(&state);
    crypto_hash_sha256_init(&hash);
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0) {
            result.error = "Could not read " + path + ": " + file.errorString();
            return result;
        }
        if (n == 0) break;
        const auto* bytes = reinterpret_cast<const unsigned char*>(block.constData());
        crypto_sign_update(&state, bytes, static_cast<unsigned long long>(n));
        crypto_hash_sha256_update(&hash, bytes, static_cast<unsigned long long>(n));
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&hash, digest);
    result.sha256 = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());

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
        result.error = "The signature of the update does not match its file";
        return result;
    }
    result.ok = true;
    return result;
}
