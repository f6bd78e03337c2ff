// lvupdater_keytool: makes an update key pair or signs an update file.
//   lvupdater_keytool keygen <key header out> <secret key out>
//   lvupdater_keytool sign <secret key> <file> <signature out>
// The header defines LV_UPDATE_PUBLIC_KEY (hex) for building an updater that
// trusts the key; the secret key never belongs in the repository.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

#include "signing.h"

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

int usage()
{
    std::fprintf(stderr, "usage: lvupdater_keytool keygen <header> <secret>\n"
                         "       lvupdater_keytool sign <secret> <file> <signature>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == "keygen") {
        const UpdateKeyPair pair = makeUpdateKeyPair();
        const QByteArray header = "// Made by lvupdater_keytool: the key that signs updates.\n#pragma once\n"
                                  "#define LV_UPDATE_PUBLIC_KEY \"" + pair.publicKey.toHex() + "\"\n";
        return !pair.publicKey.isEmpty() && writeFile(args[3], pair.secretKey) && writeFile(args[2], header) ? 0 : 1;
    }
    if (args.size() == 5 && args[1] == "sign") {
        QFile secret(args[2]);
        if (!secret.open(QIODevice::ReadOnly)) return 1;
        const QByteArray signature = signUpdateFile(args[3], secret.readAll());
        return !signature.isEmpty() && writeFile(args[4], signature) ? 0 : 1;
    }
    return usage();
}
