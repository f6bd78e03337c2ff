// lvupdater_keytool: makes an update key pair, shows its public key, or signs
// a program for publishing under a version.
//   lvupdater_keytool keygen <key header out> <secret key out>
//   lvupdater_keytool pubkey <secret key>
//   lvupdater_keytool sign <secret key> <program> <version> <signature out>
// keygen and pubkey print the public key as the CMake setting that builds an
// updater trusting it (LV_UPDATE_PUBLIC_KEY=<hex>); the header defines the same
// key for builds that take it from a file. keygen writes the secret key
// readable by its owner only, never over an existing file, and never where
// the header's name leads to the same file. The secret
// key never belongs in the repository. sign covers the version together with the program, so the
// signature fits only the version folder it is published in.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "atomicfile.h"
#include "signing.h"
#include "version.h"

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    return WriteFileAtomically(path, bytes);
}

// Writes a new secret key, readable by its owner only, where no file is:
// an existing key (the one that signs the releases) is never replaced.
// false with errno set; a key cut short is removed. Nor is it written where
// `header` names the same file (the same name, or one through a link), which
// the header would then replace: false with *sameFile set, nothing left.
bool writeNewSecret(const QString& path, const QByteArray& key, const QString& header, bool* sameFile)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat made, named;
    *sameFile = ::fstat(fd, &made) == 0 && ::stat(QFile::encodeName(header).constData(), &named) == 0 &&
                made.st_dev == named.st_dev && made.st_ino == named.st_ino;
    const bool written = !*sameFile && ::fchmod(fd, 0600) == 0 &&
                         ::write(fd, key.constData(), size_t(key.size())) == key.size() && ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) == 0 && written) return true;
    ::unlink(name.constData());
    errno = written ? EIO : error;
    return false;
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
        if (pair.publicKey.isEmpty()) return fail("could not make a key pair");
        if (QFileInfo::exists(args[3]) || QFileInfo(args[3]).isSymLink())
            return fail(args[3] + " is there already: it may be the key that signs your releases, and is not "
                                  "replaced. Name another file, or move it away first.");
        bool sameFile = false;
        if (!writeNewSecret(args[3], pair.secretKey, args[2], &sameFile))
            return fail(sameFile ? args[2] + " and " + args[3] +
                                       " name one file: the header would replace the secret key. Name two files."
                                 : "could not write " + args[3] + ": " + QString::fromLocal8Bit(std::strerror(errno)));
        if (!writeFile(args[2], header)) {
            QFile::remove(args[3]);
            return fail("could not write " + args[2]);
        }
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
