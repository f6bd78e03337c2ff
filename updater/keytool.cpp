// lvupdater_keytool: makes an update key pair, shows its public key, or signs
// a program for publishing under a version.
//   lvupdater_keytool keygen <key header out> <secret key out>
//   lvupdater_keytool pubkey <secret key>
//   lvupdater_keytool sign <secret key> <program> <version> <signature out>
// keygen and pubkey print the public key as the CMake setting that builds an
// updater trusting it (LV_UPDATE_PUBLIC_KEY=<hex>); the header defines the same
// key for builds that take it from a file. The secret key never belongs in the
// repository. sign covers the version together with the program, so the
// signature fits only the version folder it is published in.
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "atomicfile.h"
#include "signing.h"
#include "version.h"

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    return WriteFileAtomically(path, bytes);
}

QByteArray readSecret(const QString& path)
{
    QFile secret(path);
    return secret.open(QIODevice::ReadOnly) ? secret.read(4096) : QByteArray();
}

void printSetting(const QByteArray& publicKey)
{
    std::printf("LV_UPDATE_PUBLIC_KEY=%s\n", publicKey.toHex().constData());
}

int usage()
{
    std::fprintf(stderr, "usage: lvupdater_keytool keygen <header> <secret>\n"
                         "       lvupdater_keytool pubkey <secret>\n"
                         "       lvupdater_keytool sign <secret> <program> <version> <signature>\n");
    return 2;
}

int fail(const QString& text)
{
    std::fprintf(stderr, "lvupdater_keytool: %s\n", qPrintable(text));
    return 1;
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
        if (pair.publicKey.isEmpty() || !writeFile(args[3], pair.secretKey) || !writeFile(args[2], header))
            return fail("could not make the key files");
        printSetting(pair.publicKey);
        return 0;
    }
    if (args.size() == 3 && args[1] == "pubkey") {
        const QByteArray key = publicKeyOf(readSecret(args[2]));
        if (key.isEmpty()) return fail(args[2] + " is not a secret key of lvupdater_keytool");
        printSetting(key);
        return 0;
    }
    if (args.size() == 6 && args[1] == "sign") {
        // The version exactly as the server's version file must hold it.
        UpdateVersion version;
        if (!versionFromServer(args[4].toUtf8(), version) || version.text != args[4])
            return fail("the version must be three numbers such as 5.3.1, not " + args[4]);
        const QByteArray signature = signUpdateFile(args[3], version.text, readSecret(args[2]));
        if (signature.isEmpty()) return fail("could not sign " + args[3] + " with " + args[2]);
        return writeFile(args[5], signature) ? 0 : fail("could not write " + args[5]);
    }
    return usage();
}
