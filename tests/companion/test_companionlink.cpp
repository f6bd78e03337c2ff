// The companion program link over the real local socket, against the
// stand-in companion: the chord sheet's lines and columns, the chord-list
// file and its notice, activate, undo and redo asked by the companion, the
// companion's own chord sheet taken over, and messages that are ignored.
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>

#include "chordprojectline.h"
#include "companionserver.h"
#include "menutext.h"
#include "windowfixture.h"
#include "wavectrl.h"

using lvwin::window;

namespace {

// Connects to the stand-in companion's control socket once it listens.
void ConnectToStandIn(QLocalSocket& control)
{
    lvwin::waitFor([&control] {
        control.connectToServer(qEnvironmentVariable("LV_STANDIN_CONTROL"));
        control.waitForConnected(50);
        return control.state() == QLocalSocket::ConnectedState;
    });
}

// What the companion received, read through the stand-in, until it holds `expected`.
QByteArray ReceiveUntil(QLocalSocket& control, const QByteArray& expected)
{
    QByteArray got;
    lvwin::waitFor([&] {
        got += control.readAll();
        return got.contains(expected);
    });
    return got;
}

class CompanionLinkTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        // The server's socket and the stand-in's control socket live in a folder of this test's own.
        const QString sockets = lvtest::MakeTempDir("s");
        qputenv("TMPDIR", QFile::encodeName(sockets));
        qputenv("LV_STANDIN_CONTROL", QFile::encodeName(sockets + "/control"));
        lvwin::openWindow("c\xc3\xb6mpanion", 20);
    }
    static void TearDownTestSuite() { lvwin::closeWindow(); }

protected:
    // Sends through the stand-in and waits until `done` holds; a message that
    // must change nothing gets a moment to (not) be acted on.
    static void send(QLocalSocket& control, const QByteArray& message, const std::function<bool()>& done = {})
    {
        control.write(message);
        control.flush();
        if (done)
            lvwin::waitFor(done);
        else
            lvwin::pump(300);
    }
    static QString songChords()
    {
        QStringList out;
        for (const ChordEntry& c : window().getChordList()) out << c.name() + "@" + QString::number(c.time());
        return out.join(' ');
    }
    static QString chordListFile()
    {
        QFile f(MainWindow::getKelvoRinChordListPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

}  // namespace

TEST_F(CompanionLinkTest, ChordSheetLinesAndColumns)
{
    const QStringList lines =
        MainWindow::chordsToKelvoRinText({ChordEntry(0.0, "Am"), ChordEntry(12.5, "G"), ChordEntry(123.4567, "C")});
    EXPECT_EQ(lines.mid(0, 4), QStringList({"kelvo_rin_text 50 50 60 12 0 Arial 12 ff000000 0",
                                            "kelvo_rin_text 120 50 60 12 Am Arial 12 ff000000 0",
                                            "kelvo_rin_text 50 70 60 12 12.5 Arial 12 ff000000 0",
                                            "kelvo_rin_text 120 70 60 12 G Arial 12 ff000000 0"}));
    EXPECT_TRUE(lines[4].startsWith("kelvo_rin_text 50 90 60 12 123.457 "));
    QList<ChordEntry> many;
    for (int i = 0; i < 90; ++i) many << ChordEntry(i, "C");
    const QStringList columns = MainWindow::chordsToKelvoRinText(many);
    struct Row { int chord; const char* place; };
    const Row rows[] = {{40, "50 850"}, {41, "200 50"}, {80, "200 830"}, {81, "350 50"}};
    for (const Row& r : rows)
        EXPECT_TRUE(columns[2 * r.chord].startsWith(QString("kelvo_rin_text ") + r.place + " ")) << r.chord;
}

TEST_F(CompanionLinkTest, TheCompanionTalksToTheProgramOverTheSocket)
{
    for (int i = 0; i < 1200 && !window().isChordListReady(); ++i) lvwin::pump(100);
    // A known chord list, as a project would bring it.
    QStringList text = window().getProjectData().split('\n').filter(QRegularExpression("^(?!chords_list)"));
    window().restoreProject(text.join('\n') + "\n" + ChordsProjectLine({ChordEntry(0, "Am"), ChordEntry(12.5, "G")}));
    const QStringList sheet = MainWindow::chordsToKelvoRinText(window().getChordList());

    // Another local user's server on the old shared name in the temporary
    // folder gets nothing: the link listens in this user's runtime folder.
    QLocalServer squatter;
    QLocalServer::removeServer(QDir::tempPath() + "/lorvaneqt");
    ASSERT_TRUE(squatter.listen(QDir::tempPath() + "/lorvaneqt"));
    window().onMenu_kelvoRin();
    EXPECT_EQ(CompanionServerPath(), QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/lorvaneqt");
    EXPECT_TRUE(QFileInfo::exists(CompanionServerPath()));
    QLocalSocket control;
    ConnectToStandIn(control);
    ASSERT_EQ(control.state(), QLocalSocket::ConnectedState);
    EXPECT_TRUE(ReceiveUntil(control, "lv2kelvorin state:chordlist").contains("lv2kelvorin state:chordlist"));
    EXPECT_FALSE(squatter.hasPendingConnections()) << "the companion was sent to the program's own socket";
    EXPECT_EQ(chordListFile(), sheet.join('|') + "\n");

    // Chosen again while it runs.
    window().onMenu_kelvoRin();
    const QByteArray again = ReceiveUntil(control, "lv2kelvorin state:chordlist");
    EXPECT_TRUE(again.startsWith("lv2kelvorin state:activate")) << again.constData();

    // Undo and redo asked by the companion; a message with a line feed after it is ignored.
    std::unique_ptr<QMenu> menu(window().buildChordLaneMenu(13));
    menu->findChild<QAction*>("fill_blank_action")->trigger();
    ASSERT_EQ(songChords(), "Am@0 N@12.5");
    EXPECT_EQ(ReceiveUntil(control, "chordlist"), "lv2kelvorin state:chordlist");  // after each chord change
    send(control, "kelvorin2lv command:undo\n");
    EXPECT_EQ(songChords(), "Am@0 N@12.5");
    send(control, "kelvorin2lv command:undo", [] { return songChords() == "Am@0 G@12.5"; });
    EXPECT_EQ(songChords(), "Am@0 G@12.5");
    EXPECT_EQ(ReceiveUntil(control, "\n"), ("lv2kelvorin " + sheet.join('|') + "\n").toUtf8());
    send(control, "kelvorin2lv command:redo", [] { return songChords() == "Am@0 N@12.5"; });
    EXPECT_EQ(songChords(), "Am@0 N@12.5");
    ReceiveUntil(control, "\n");
    send(control, "kelvorin2lv command:redo");
    EXPECT_EQ(ReceiveUntil(control, "nothingtoredo"), "lv2kelvorin state:nothingtoredo");
    send(control, "kelvorin2lv command:raise");
    send(control, "somebody else command:undo");
    EXPECT_EQ(songChords(), "Am@0 N@12.5");

    // The companion's own sheet taken over as one undo step.
    const int steps = window().recordedChanges().size();
    {
        QFile f(MainWindow::getKelvoRinChordListPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kelvo_rin_text 1 2 3 4 X Arial 12 ff000000 0\nkelvo_rin_text 5 6 7 8 Y Arial 12 ff000000 0\n\n");
    }
    send(control, "kelvorin2lv command:chordlist", [] { return window().getCompanionLines().size() == 2; });
    EXPECT_EQ(window().getCompanionLines(), QStringList({"kelvo_rin_text 1 2 3 4 X Arial 12 ff000000 0",
                                                         "kelvo_rin_text 5 6 7 8 Y Arial 12 ff000000 0"}));
    EXPECT_FALSE(QFile::exists(MainWindow::getKelvoRinChordListPath()));
    EXPECT_EQ(window().recordedChanges().size(), steps + 1);
    EXPECT_TRUE(window().getProjectData().contains("kelvo_rin_text 5 6 7 8 Y"));

    // The companion ends: its sheet and the link are gone.
    send(control, "standin:exit");
    lvwin::waitFor([] { return window().getCompanionLines().isEmpty(); });
    EXPECT_TRUE(window().getCompanionLines().isEmpty());
    EXPECT_EQ(window().getCompanionSocket(), nullptr);
}

namespace {

// The window of a session without a runtime folder (XDG_RUNTIME_DIR unset,
// as after "su" or in a bare X session).
class CompanionLinkWithoutRuntimeFolder : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        saved = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        const QString sockets = lvtest::MakeTempDir("n");
        qputenv("LV_STANDIN_CONTROL", QFile::encodeName(sockets + "/control"));
        warnings = std::make_unique<lvtest::MessageCounter>("XDG_RUNTIME_DIR");
        lvwin::openWindow("n\xc3\xb6runtime", 20);
    }
    static void TearDownTestSuite()
    {
        lvwin::closeWindow();
        warnings.reset();
        qputenv("XDG_RUNTIME_DIR", saved);
    }

protected:
    static inline QByteArray saved;
    static inline std::unique_ptr<lvtest::MessageCounter> warnings;  // Qt's about the runtime folder
};

}  // namespace

// Music Doc > Kelvo Rin listens in the user's data folder, not in /tmp, and
// the companion, which asks for the plain name, finds it there; nothing is
// said about a missing runtime folder.
TEST_F(CompanionLinkWithoutRuntimeFolder, TheLinkListensInTheDataFolder)
{
    QAction* kelvoRin = nullptr;
    for (QAction* a : window().findChildren<QAction*>())
        if (lvtest::MenuText(a) == "Kelvo Rin") kelvoRin = a;
    ASSERT_NE(kelvoRin, nullptr);
    kelvoRin->trigger();
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    EXPECT_EQ(CompanionServerPath().toStdString(), (dataFolder + "/lorvaneqt").toStdString());
    EXPECT_TRUE(QFileInfo::exists(dataFolder + "/lorvaneqt"));
    QLocalSocket control;
    ConnectToStandIn(control);
    ASSERT_EQ(control.state(), QLocalSocket::ConnectedState);
    EXPECT_TRUE(ReceiveUntil(control, "lv2kelvorin state:chordlist").contains("lv2kelvorin state:chordlist"))
        << "the companion reached the program through the socket";
    EXPECT_EQ(warnings->count(), 0) << "nothing said about the runtime folder";
    control.write("standin:exit");
    control.flush();
    lvwin::waitFor([] { return window().getCompanionSocket() == nullptr; });
}
