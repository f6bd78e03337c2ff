// The key tool as a packager runs it: keygen writes the secret key for its
// owner's eyes only (mode 0600, whatever the umask) and never over an
// existing key, which stays the one that signs the releases, nor where the
// header would be written over it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include "testsupport.h"

namespace {

lvtest::ProcessResult keytool(const QStringList& args)
{
    return lvtest::Run(QString::fromLocal8Bit(qgetenv("LV_KEYTOOL")), args);
}

int modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

}  // namespace

TEST(UpdaterKeyTool, KeygenKeepsTheSecretPrivateAndNeverReplacesIt)
{
    const QString dir = lvtest::MakeTempDir("keys");
    const QString secret = dir + "/update.secret", header = dir + "/updatekey.h";
    const mode_t umaskBefore = ::umask(0);  // a umask that gives everyone everything
    const lvtest::ProcessResult made = keytool({"keygen", header, secret});
    ::umask(umaskBefore);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(modeOf(secret), 0600);
    const QByteArray key = lvtest::ReadFileBytes(secret).toHex();
    ASSERT_FALSE(key.isEmpty());
    EXPECT_TRUE(made.out.startsWith("LV_UPDATE_PUBLIC_KEY=")) << made.out.toStdString();

    // Made again over it: refused, and the key is the same one.
    const QByteArray headerBefore = lvtest::ReadFileBytes(header);
    const lvtest::ProcessResult again = keytool({"keygen", header, secret});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(again.err.contains("update.secret is there already")) << again.err.toStdString();
    EXPECT_EQ(lvtest::ReadFileBytes(secret).toHex(), key);
    EXPECT_EQ(lvtest::ReadFileBytes(header).toStdString(), headerBefore.toStdString());
    EXPECT_EQ(keytool({"pubkey", secret}).out.toStdString(), made.out.toStdString())
        << "it prints the key it printed when made";

    // Nor through a link: a dangling one is not followed to make a file.
    ASSERT_TRUE(QFile::link(dir + "/elsewhere.secret", dir + "/link.secret"));
    EXPECT_NE(keytool({"keygen", dir + "/other.h", dir + "/link.secret"}).exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(dir + "/elsewhere.secret"));
}

// The header and the secret named as one file: the header would replace the
// secret, and the key printed could never be had again. Refused, nothing
// written, no key printed.
TEST(UpdaterKeyTool, KeygenRefusesOneFileForTheHeaderAndTheSecret)
{
    const struct {
        const char* what;
        const char* header;
        const char* secret;
        const char* link;  // made first, leading to the folder's "update.secret"
    } rows[] = {
        {"one name", "update.secret", "update.secret", nullptr},
        {"the same name written otherwise", "./update.secret", "update.secret", nullptr},
        {"the header a link to the secret", "updatekey.h", "update.secret", "updatekey.h"},
        {"through a link to the folder", "folder link/update.secret", "update.secret", "folder link"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString dir = lvtest::MakeTempDir("one file");
        if (row.link) {
            const QString target = QString(row.link) == "folder link" ? dir : dir + "/update.secret";
            ASSERT_TRUE(QFile::link(target, dir + "/" + row.link));
        }
        const lvtest::ProcessResult made = keytool({"keygen", dir + "/" + row.header, dir + "/" + row.secret});
        EXPECT_NE(made.exitCode, 0);
        EXPECT_TRUE(made.err.contains("name one file")) << made.err.toStdString();
        EXPECT_TRUE(made.out.isEmpty()) << made.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir + "/update.secret")) << "nothing written";
        const QStringList left = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_EQ(left, row.link ? QStringList{row.link} : QStringList()) << left.join(", ").toStdString();
    }
}
