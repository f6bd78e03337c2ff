// The programs built beside the main program (LV_PROGRAMS in
// cmake/LvHelpers.cmake, those that are part of this build): each lies in
// lorvane5's own folder, where the main program starts them from; the target
// that tools/run.sh builds (lv_programs) makes every one of them. The first start's road
// without the window: the demo maker writes the demo song, and the key finder
// beside the main program finds its key, C.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "testsupport.h"

namespace {

QStringList Programs() { return QString(LV_PROGRAMS).split(',', Qt::SkipEmptyParts); }

QString ProgramFolder() { return QFileInfo(LV_MAIN_PROGRAM).absolutePath(); }

}  // namespace

TEST(Programs, EachIsBuiltBesideTheMainProgram)
{
    ASSERT_FALSE(Programs().isEmpty());
    EXPECT_TRUE(QFileInfo(LV_MAIN_PROGRAM).isExecutable());
    for (const QString& name : Programs()) {
        const QFileInfo program(ProgramFolder() + "/" + name);
        EXPECT_TRUE(program.isFile() && program.isExecutable()) << program.filePath().toStdString();
    }
}

// The files that building a ninja target makes, through the phony targets between.
QStringList NinjaFiles(const QString& target, int depth = 4)
{
    const lvtest::ProcessResult query =
        lvtest::Run(LV_MAKE_PROGRAM, {"-C", lvtest::BinaryDir(), "-t", "query", target});
    if (query.exitCode != 0) return {};
    const QList<QByteArray> lines = query.out.split('\n');
    if (lines.size() < 2 || lines[1].trimmed() != "input: phony") return {target};
    QStringList files;
    for (int i = 2; i < lines.size() && lines[i].startsWith("    ") && depth > 0; ++i)
        files << NinjaFiles(QString::fromUtf8(lines[i].trimmed()), depth - 1);
    return files;
}

TEST(Programs, TheTargetThatRunShBuildsMakesThemAll)
{
    QFile runSh(lvtest::SourceDir() + "/tools/run.sh");
    ASSERT_TRUE(runSh.open(QIODevice::ReadOnly));
    const QByteArray script = runSh.readAll();
    EXPECT_TRUE(script.contains("\ncmake --build build --target lv_programs\n")) << script.toStdString();

    if (QString(LV_GENERATOR) != "Ninja") GTEST_SKIP() << "asks ninja what lv_programs makes";
    const QStringList files = NinjaFiles("lv_programs");
    const QDir build(lvtest::BinaryDir());
    for (const QString& name : Programs() + QStringList{"lorvane5"}) {
        const QString file = build.relativeFilePath(ProgramFolder() + "/" + name);
        EXPECT_TRUE(files.contains(file)) << file.toStdString() << " is not among\n"
                                          << files.join('\n').toStdString();
    }
}

TEST(Programs, TheDemoSongAndItsKeyFromTheProgramFolder)
{
    if (!Programs().contains("lvmakedemo") || !Programs().contains("keyfinder"))
        GTEST_SKIP() << "the demo maker or the key finder is not part of this build";
    const QString dir = lvtest::MakeTempDir("programs");
    const QString demo = dir + "/Lorvane demo song.wav";
    const lvtest::ProcessResult made = lvtest::Run(ProgramFolder() + "/lvmakedemo", {demo}, 120000);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    ASSERT_TRUE(QFileInfo(demo).size() > 1000000);
    const lvtest::ProcessResult key = lvtest::Run(ProgramFolder() + "/keyfinder", {"--audio_file", demo}, 120000);
    EXPECT_EQ(key.exitCode, 0) << key.err.toStdString();
    EXPECT_EQ(key.out.trimmed(), "keyfinder - detectedKey:C");
}
