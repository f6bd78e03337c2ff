#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "configuration.h"
#include "profile.h"
#include "testsupport.h"

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(Configuration, FirstStartWritesTheGoldenFileAndFolders)
{
    FreshProfile profile;
    ASSERT_TRUE(InitConfiguration());
    ASSERT_NE(gsettings, nullptr);
    EXPECT_EQ(ginipath, profile.data + "/Lorvane5.ini");

    for (const char* sub : {"audio", "project", "export", "temp", "recording", "crash_logs", "playlists"})
        EXPECT_TRUE(QFileInfo(profile.documents + "/" + sub).isDir()) << sub;
    EXPECT_TRUE(QFileInfo(profile.data).isDir());

    QByteArray golden = readAll(lvtest::SourceDir() + "/tests/app/golden/Lorvane5.ini");
    ASSERT_FALSE(golden.isEmpty());
    golden.replace("@DOCUMENTS@", profile.documents.toUtf8());
    const QByteArray written = readAll(ginipath);
    // The settings object rewrites the file in its own form after the first
    // change; compare what createDefaultConfig writes, on its own.
    const QString fresh = profile.home + "/fresh.ini";
    ASSERT_TRUE(createDefaultConfig(fresh));
    EXPECT_EQ(readAll(fresh).toStdString(), golden.toStdString());
    EXPECT_FALSE(written.isEmpty());

    // Through the settings object the file reads back as the program expects.
    EXPECT_EQ(gsettings->value("Lorvane 5/AudioFilePath").toString(), profile.documents + "/audio");
    EXPECT_EQ(gsettings->value("Lorvane 5/RecordingFilePath").toString(), profile.documents + "/recording");
    EXPECT_EQ(gsettings->value("Lorvane 5/custom_zoom_values").toString(), "0.1 0.5 1 5 10 50");
    EXPECT_EQ(gsettings->value("EQProCategories/CategoriesPicked").toString(), "111111111111111111");
    const QString preset0 = gsettings->value("EQProPresets/Preset0").toString();
    EXPECT_TRUE(preset0.startsWith("1 1 \"Flat\" 0 0 0.00 0.00")) << preset0.toStdString();
    // "Rock Piano -": 67 fields, the name's two blanks split it further.
    EXPECT_EQ(gsettings->value("EQProPresets/Preset70").toString().split(' ').size(), 69);
}

TEST(Configuration, ExistingFileIsKeptAndRecordingFolderFilledIn)
{
    FreshProfile profile;
    QDir().mkpath(profile.data);
    {
        QFile f(profile.data + "/Lorvane5.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Lorvane%205]\nautoplayonopen=0\n");
    }
    ASSERT_TRUE(InitConfiguration());
    EXPECT_EQ(gsettings->value("Lorvane 5/autoplayonopen").toInt(), 0);
    EXPECT_FALSE(gsettings->contains("Lorvane 5/AudioFilePath"));  // never overwritten with defaults
    EXPECT_EQ(gsettings->value("Lorvane 5/RecordingFilePath").toString(), profile.data + "/recording");
    // Written to the file at once.
    EXPECT_TRUE(readAll(ginipath).contains("RecordingFilePath="));
}

TEST(Configuration, FailsCleanlyWhenTheFileCannotBeMade)
{
    FreshProfile profile;
    // The data folder's parent is a plain file: nothing can be made there.
    QFile blocker(profile.home + "/.local");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(InitConfiguration());
    EXPECT_EQ(gsettings, nullptr);
}

TEST(Configuration, FolderSettings)
{
    FreshProfile profile;
    ASSERT_TRUE(InitConfiguration());
    struct Case {
        const char* kind;
        QVariant setting;  // invalid: key removed
        QString expected;
    };
    const QString docs = profile.documents;
    const Case cases[] = {
        {"Audio", QVariant(), docs + "/audio"},
        {"Playlist", QString(""), docs + "/playlists"},
        {"Sniffer", QVariant(), docs + "/sniffer"},
        {"Export", QString("/music/out/"), "/music/out"},
        {"Project", QString("D:\\songs\\"), "D:\\songs"},
        {"Temp", QString("C:/"), "C:/"},
        {"Unknown", QVariant(), docs},  // "<docs>/" loses its trailing slash
    };
    for (const Case& c : cases) {
        const QString key = QString("Lorvane 5/%1FilePath").arg(c.kind);
        if (c.setting.isValid()) gsettings->setValue(key, c.setting);
        else gsettings->remove(key);
        EXPECT_EQ(GetFolderSetting(c.kind), c.expected) << c.kind;
    }
}
