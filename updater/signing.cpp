// Making update keys and signing update files.
#include "signing.h"

#include <QFile>
#include <sodium.h>

#include "signature.h"

UpdateKeyPair makeUpdateKeyPair()
{
    UpdateKeyPair pair;
    // When libsodium cannot start, both keys come back empty.
    if (sodium_init() < 0) return pair;
    pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char*>(pair.secretKey.data()));
    return pair;
}

QByteArray publicKeyOf(const QByteArray& secretKey)
{
    if (sodium_init() < 0 || secretKey.size() != crypto_sign_SECRETKEYBYTES) return {};
    QByteArray key(crypto_sign_PUBLICKEYBYTES, '\0');
    // libsodium's secret key ends with the public key, so this copies it out rather than deriving
    // anything.
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(key.data()),
                                 reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return key;
}

QByteArray signUpdateFile(const QString& path, const QString& version, const QByteArray& secretKey)
{
    QFile file(path);
    // An unusable key, a failed start and an unreadable file all give an empty result, which
    // callers cannot tell apart.
    if (sodium_init() < 0 || secretKey.size() != crypto_sign_SECRETKEYBYTES || !file.open(QIODevice::ReadOnly))
        return {};
    crypto_sign_state state;
    crypto_sign_init(&state);
    // Same prefix and order as verifyUpdateSignature, so the signature holds only for this version
    // text.
    const QByteArray prefix = signedUpdatePrefix(version);
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(prefix.constData()),
                       static_cast<unsigned long long>(prefix.size()));
    while (!file.atEnd()) {
        const QByteArray block = file.read(1 << 16);
        // An empty read before the end means a read error; no signature is made of part of a file.
        if (block.isEmpty()) return {};
        crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(block.constData()),
                           static_cast<unsigned long long>(block.size()));
    }
    QByteArray signature(crypto_sign_BYTES, '\0');
    // The length pointer may be null: the signature is always crypto_sign_BYTES, 64 bytes.
    crypto_sign_final_create(&state, reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}
