// The updater against a real HTTP server on 127.0.0.1: the version check, the
// download, verification, replacement and rollback of the main program, the
// faulty servers, and replacements that meet something in their way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSettings>

#include "signing.h"
#include "testsupport.h"
#include "updaterfixture.h"

namespace {

// Each test gets a fresh TestUpdateServer, and SetUp stops the test at once when that server is
// not running, so no test talks to a dead address.
class UpdaterRoad : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.running()); }
    TestUpdateServer server;
};

// Check, Yes, Apply: the road to an installed update in a window run.
void updateTo(UpdaterRun& run)
{
    // The ASSERTs here return only from updateTo and not from the calling test, so a caller keeps
    // running after a failed step and its later checks then report the fault. In a window run,
    // act("check") starts the check, and each answer moves the run to the next dialog: new, then
    // downloaded, then done.
    run.act("check");
    ASSERT_EQ(run.waitDialog(), "new");
    run.answer("yes");
    ASSERT_EQ(run.waitDialog(), "downloaded") << run.errorText().toStdString();
    run.answer("apply");
    ASSERT_EQ(run.waitDialog(), "done") << run.errorText().toStdString();
}

}  // namespace

TEST_F(UpdaterRoad, CheckGivesNewOrLast)
{
    // Each row holds the installed version, the body served as version.txt, and the dialog
    // expected. Fields compare one by one, so 5.10.2 beats 5.9.99 (10 > 9) even though "5.10"
    // sorts below "5.9" as text.
    struct Row { QString installed; QByteArray served; QString verdict; };
    const Row rows[] = {
        {"5.3.0", "5.3.1\n", "new"},
        {"5.3.0", "5.3.0", "last"},
        {"5.3.1", "5.3.0", "last"},
        {"5.9.99", "5.10.2", "new"},
        {"", "0.0.10", "new"},     // no settings file yet: 0.0.9 is assumed
        {"", "0.0.9", "last"},
        {"5.3.0", "5.3.1\r\n", "new"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.served.toStdString());
        // Only the first argument changes per row. It is the text served as version.txt, and it
        // may carry a trailing LF or CRLF that the check must trim.
        server.publish(QString::fromLatin1(row.served), "5.3.1", "5.3.1");
        // Every row runs twice. A silent run starts its check by itself, and only a window run
        // needs the check button pressed.
        for (bool silent : {false, true}) {
            UpdaterRun run(row.installed);
            run.start(server.base("ok"), silent);
            if (!silent) run.act("check");
            EXPECT_EQ(run.waitDialog(), row.verdict);
            // A silent run shows the verdict over a hidden window.
            EXPECT_EQ(run.windowVisible(), !silent);
            // The new dialog offers yes and no, while the last dialog offers only close, so the
            // button chosen depends on the verdict.
            run.answer(row.verdict == "new" ? "no" : "close");
            // A silent run is over when Backend::ended has set endedCode. A window run is over
            // when it is back on the user layer. endedCode stays -1 until ended fires.
            run.pumpUntil([&] { return silent ? run.endedCode == 0 : run.layer() == "user"; });
            // A silent run ends with its dialog; a window run goes back to its buttons.
            EXPECT_EQ(run.endedCode, silent ? 0 : -1);
            if (!silent) EXPECT_EQ(run.layer(), "user");
        }
    }
}

TEST_F(UpdaterRoad, UpdateThenRollBack)
{
    // The CRLF tail checks that trimming holds all the way through a real install, not only in the
    // parser.
    server.publish("5.3.1\r\n", "5.3.1", "5.3.1");
    UpdaterRun run("5.3.0");
    run.start(server.base("ok"), false);
    updateTo(run);
    // runProgram runs a file and returns what it prints. The served programs print their own
    // version, so this shows which build sits under each name.
    EXPECT_EQ(runProgram(run.exe()), "5.3.1");
    EXPECT_EQ(runProgram(run.exe() + ".old"), "5.3.0");
    // After the swap the folder holds exactly the program and its backup. No staged copy or other
    // leftover may remain.
    EXPECT_EQ(run.folderEntries(), QStringList({"lorvane5", "lorvane5.old"}));
    EXPECT_EQ(run.setting("current"), "5.3.1");
    EXPECT_EQ(run.setting("prev"), "5.3.0");
    // The download stays in the data folder, in a folder named by the clean version.
    EXPECT_TRUE(QFile::exists(run.data + "/5.3.1/lorvane5"));
    run.answer("close");
    EXPECT_EQ(run.layer(), "user");

    // Rollback moves the backup back into place, and the recorded current and prev versions trade
    // places.
    run.act("undo");
    EXPECT_EQ(run.waitDialog(), "done_undo");
    EXPECT_EQ(runProgram(run.exe()), "5.3.0");
    EXPECT_EQ(run.setting("current"), "5.3.0");
    EXPECT_EQ(run.setting("prev"), "5.3.1");
    run.answer("close");

    // No backup left: a second rollback fails with code 1 and changes nothing.
    run.act("undo");
    // error3 is the dialog for a failed rollback.
    EXPECT_EQ(run.waitDialog(), "error3");
    EXPECT_TRUE(run.dialogText().endsWith("code: #001")) << run.dialogText().toStdString();
    EXPECT_EQ(runProgram(run.exe()), "5.3.0");
    run.answer("close");

    // The next check offers the update again, and it installs over the staged file.
    updateTo(run);
    EXPECT_EQ(runProgram(run.exe()), "5.3.1");
    // Rollback had left the replaced build aside, and it is gone again after this second install.
    EXPECT_EQ(run.folderEntries(), QStringList({"lorvane5", "lorvane5.old"}));
}

TEST_F(UpdaterRoad, RollBackWhatEverIsInTheProgramFolder)
{
    server.publish("5.3.1", "5.3.1", "5.3.1");
    // A row gives the dialog expected after undo, its error code (empty on success), the version
    // the program prints afterwards, and the recorded current version.
    struct Row { QString note; QString dialog; QString code; QString program; QString current; };
    const Row rows[] = {
        {"program missing", "done_undo", "", "5.3.0", "5.3.0"},
        {"a folder that holds a file where the program goes aside", "error3", "2", "5.3.1", "5.3.1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note.toStdString());
        UpdaterRun run("5.3.0");
        run.start(server.base("ok"), false);
        updateTo(run);
        run.answer("close");
        // With no program left, rollback still brings the backup back. The other row puts a
        // non-empty folder at lorvane5.new, where the program is moved aside, and that blocks the
        // swap with code 2.
        if (row.code.isEmpty()) QFile::remove(run.exe());
        else QDir().mkpath(run.folder + "/lorvane5.new/inside");
        run.act("undo");
        EXPECT_EQ(run.waitDialog(), row.dialog);
        EXPECT_EQ(run.errorText(), row.code);
        EXPECT_EQ(runProgram(run.exe()), row.program);
        EXPECT_EQ(run.setting("current"), row.current);
        // A failed rollback keeps the backup for another try.
        if (!row.code.isEmpty()) EXPECT_EQ(runProgram(run.exe() + ".old"), "5.3.0");
        run.answer("close");
        EXPECT_EQ(run.layer(), "user");
    }
}

// A silent run shows every dialog over a hidden window. It does not end after the download, only
// when its last dialog closes, and then with code 0.
TEST_F(UpdaterRoad, SilentRoadToAnUpdate)
{
    server.publish("5.3.1", "5.3.1", "5.3.1");
    UpdaterRun run("5.3.0");
    run.start(server.base("ok"), true);
    ASSERT_EQ(run.waitDialog(), "new");
    run.answer("yes");
    ASSERT_EQ(run.waitDialog(), "downloaded") << run.errorText().toStdString();
    EXPECT_FALSE(run.windowVisible());
    EXPECT_EQ(run.endedCode, -1);
    run.answer("apply");
    ASSERT_EQ(run.waitDialog(), "done");
    EXPECT_EQ(runProgram(run.exe()), "5.3.1");
    run.answer("close");
    EXPECT_EQ(run.endedCode, 0);
}

// Cancelling after the download ends a silent run with code 0 and returns a window run to its
// buttons. Either way the installed program is untouched and no backup is made.
TEST_F(UpdaterRoad, CancellingTheDownloadedDialog)
{
    server.publish("5.3.1", "5.3.1", "5.3.1");
    for (bool silent : {true, false}) {
        UpdaterRun run("5.3.0");
        run.start(server.base("ok"), silent);
        if (!silent) run.act("check");
        ASSERT_EQ(run.waitDialog(), "new");
        run.answer("yes");
        ASSERT_EQ(run.waitDialog(), "downloaded");
        run.answer("cancel");
        EXPECT_EQ(run.endedCode, silent ? 0 : -1);
        if (!silent) EXPECT_EQ(run.layer(), "user");
        EXPECT_EQ(runProgram(run.exe()), "5.3.0");
        EXPECT_EQ(run.folderEntries(), QStringList({"lorvane5"}));
    }
}

TEST_F(UpdaterRoad, FaultyServersEndInTheErrorDialog)
{
    // This key pair differs from the test key, so anything it signs must fail verification.
    const UpdateKeyPair stranger = makeUpdateKeyPair();
    // mode picks the server's behaviour through base(mode). versionText is published as
    // version.txt. detail is a piece the error text must contain. An empty detail matches any
    // text, so those rows only check that an error appears.
    struct Row { QString mode; QByteArray versionText; int signature; QString detail; };
    enum { Good, OtherKey, OtherFile, Short };
    const Row rows[] = {
        {"version.txt-404", "5.3.1", Good, "404"},
        {"version.txt-500", "5.3.1", Good, "500"},
        {"version.txt-redirect", "5.3.1", Good, ""},
        {"version.txt-truncate", "5.3.1", Good, ""},
        {"version.txt-nolength", "5.3.1", Good, "how long"},
        {"version.txt-drip", "5.3.1", Good, ""},
        {"version.txt-hang", "5.3.1", Good, ""},
        {"ok", "1.2.3/../../x", Good, "version"},
        {"ok", "5.3.\r\n1", Good, "version"},
        {"sig-404", "5.3.1", Good, "404"},
        {"prog-404", "5.3.1", Good, "404"},
        {"prog-500", "5.3.1", Good, "500"},
        {"prog-redirect", "5.3.1", Good, ""},
        {"prog-truncate", "5.3.1", Good, ""},
        {"prog-nolength", "5.3.1", Good, "how long"},
        {"prog-drip", "5.3.1", Good, ""},
        {"prog-huge", "5.3.1", Good, "too large"},
        {"prog-hang", "5.3.1", Good, ""},
        {"ok", "5.3.1", OtherKey, "signature"},
        {"ok", "5.3.1", OtherFile, "signature"},
        {"ok", "5.3.1", Short, "signature"},
    };
    for (const Row& row : rows) {
        // Percent-encoding keeps the CR, LF and slashes of a version text readable in the trace.
        SCOPED_TRACE((row.mode + " " + QString::fromLatin1(row.versionText.toPercentEncoding())).toStdString());
        // The first publish writes the program file, so that it exists before a row signs it. The
        // second publish replaces the signature when the row's kind is not Good.
        server.publish("5.3.1", "5.3.1", "5.3.1");
        QByteArray signature;
        const QString program = server.root() + "/updates/5.3.1/lorvane5";
        if (row.signature == OtherKey) signature = signUpdateFile(program, "5.3.1", stranger.secretKey);
        if (row.signature == OtherFile) {
            QFile other(server.root() + "/other");
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            // The other file prints a different version. Its correct signature therefore belongs
            // to different bytes than the program served.
            other.write(programPrinting("6.6.6"));
            other.close();
            signature = signUpdateFile(other.fileName(), "5.3.1", testSecretKey());
        }
        // Four bytes are far too short to be a signature.
        if (row.signature == Short) signature = "0123";
        server.publish(QString::fromLatin1(row.versionText), "5.3.1", "5.3.1",
                       row.signature == Good ? nullptr : &signature);

        UpdaterRun run("5.3.0");
        // Drip and hang servers never finish. The shorter timeouts make the run fail within the
        // test.
        if (row.mode.endsWith("drip") || row.mode.endsWith("hang")) run.timeoutMs = run.downloadTimeoutMs = 3000;
        run.start(server.base(row.mode), false);
        run.act("check");
        // Some faults surface at the check and others only after "yes" starts the download, so
        // both roads end up at one dialog.
        QString kind = run.waitDialog();
        if (kind == "new") {
            run.answer("yes");
            kind = run.waitDialog();
        }
        EXPECT_EQ(kind, "error");
        EXPECT_TRUE(run.errorText().contains(row.detail, Qt::CaseInsensitive)) << run.errorText().toStdString();
        EXPECT_TRUE(run.dialogText().contains("<a href=\"https://www.lorvane.com/download\">"));
        // Nothing replaced, nothing half-downloaded left, the old program still runs.
        EXPECT_EQ(run.folderEntries(), QStringList({"lorvane5"}));
        EXPECT_EQ(runProgram(run.exe()), "5.3.0");
        EXPECT_FALSE(QFile::exists(run.data + "/5.3.1/lorvane5.part"));
        EXPECT_FALSE(QFile::exists(run.data + "/5.3.1/lorvane5"));
        EXPECT_EQ(run.setting("current"), "5.3.0");
        // For the "1.2.3/../../x" row, no file named x may appear in the data folder. That shows
        // the version text was never used as a path.
        EXPECT_TRUE(QDir(run.data).entryList({"x"}).isEmpty());
        run.answer("close");
        EXPECT_EQ(run.layer(), "user");
    }
}

TEST_F(UpdaterRoad, ReplacementMeetsSomethingInItsWay)
{
    server.publish("5.3.1", "5.3.1", "5.3.1");
    // A row gives the name blocked by a folder, whether the program file is kept, and the error
    // code expected from Apply.
    struct Row { QString inTheWay; bool exeIsThere; QString code; };
    const Row rows[] = {
        {"", false, "1"},                 // no program to replace
        {"lorvane5", false, "1"},         // a folder where the program should be
        {"lorvane5.new", true, "4"},      // a folder that holds a file, where the staged copy goes
        {"lorvane5.old", true, "2"},      // a folder that holds a file, where the backup goes
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.inTheWay.toStdString() + " code " + row.code.toStdString());
        UpdaterRun run("5.3.0");
        // With the program removed, the "lorvane5" row then makes a folder in its place, and the
        // empty row leaves nothing there at all. Both give code 1.
        if (!row.exeIsThere) QFile::remove(run.exe());
        if (!row.inTheWay.isEmpty()) {
            // The inner folder makes each blocker a non-empty folder rather than a file.
            QDir().mkpath(run.folder + "/" + row.inTheWay + "/inside");
        }
        run.start(server.base("ok"), false);
        run.act("check");
        ASSERT_EQ(run.waitDialog(), "new");
        run.answer("yes");
        ASSERT_EQ(run.waitDialog(), "downloaded");
        run.answer("apply");
        EXPECT_EQ(run.waitDialog(), "error2");
        EXPECT_EQ(run.errorText(), row.code);
        // The failure dialog sends the user to the program folder and ends with the zero-padded
        // code, for example "code: #004". It must contain no drive-letter path such as "C:/".
        EXPECT_TRUE(run.dialogText().contains("Please go here: " + run.folder + "/"));
        EXPECT_TRUE(run.dialogText().endsWith("code: #00" + row.code));
        EXPECT_FALSE(run.dialogText().contains("C:/"));
        EXPECT_EQ(run.setting("current"), "5.3.0");
        if (row.exeIsThere) EXPECT_EQ(runProgram(run.exe()), "5.3.0");
        run.answer("close");
        EXPECT_EQ(run.layer(), "user");
    }
}

TEST_F(UpdaterRoad, ASecondUpdaterRefusesToRun)
{
    UpdaterRun run("5.3.0");
    run.start(server.base("ok"), false);
    ASSERT_TRUE(run.backend->started());
    // In-process: a second updater on the same data folder does not start.
    Backend second(qApp, {"lvupdater", ""}, run.options(server.base("ok")));
    EXPECT_FALSE(second.started());

    // The program itself, with its data folder below XDG_DATA_HOME.
    const QString xdg = lvtest::MakeTempDir("xdg");
    QDir().mkpath(xdg + "/lvupdater");
    // The lock is taken at the path the real program uses under XDG_DATA_HOME. The program is then
    // started with at most 60000 ms to exit.
    QLockFile lock(xdg + "/lvupdater/lvupdater.lock");
    ASSERT_TRUE(lock.tryLock(0));
    const lvtest::ProcessResult r = lvtest::Run(LV_TEST_UPDATER, {"--silence"}, 60000,
                                                {"XDG_DATA_HOME=" + xdg, "LVUPDATER_SERVER=" + server.base("ok")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Another LV Updater is running")) << r.err.toStdString();
}

TEST_F(UpdaterRoad, WithoutServerOrKeyUpdatesAreNotSetUp)
{
    server.publish("5.3.1", "5.3.1", "5.3.1");
    struct Row { QString note; bool server; bool key; };
    const Row rows[] = {{"no server", false, true}, {"no key", true, false}, {"neither", false, false}};
    for (const Row& row : rows) {
        for (bool silent : {false, true}) {
            SCOPED_TRACE((row.note + (silent ? " silent" : " window")).toStdString());
            UpdaterRun run("5.3.0");
            // An empty server address, a cleared public key, or both leave updates unset.
            BackendOptions options = run.options(row.server ? server.base("ok") : QString());
            if (!row.key) options.publicKey.clear();
            // The backend is built by hand, not through start, so that the changed options reach
            // it. That is why the ended signal must be connected here.
            run.backend = std::make_unique<Backend>(qApp, QStringList{"lvupdater", silent ? "--silence" : ""}, options);
            QObject::connect(run.backend.get(), &Backend::ended, [&run](int code) { run.endedCode = code; });
            if (!silent) run.act("check");
            // Said plainly, without asking any server.
            ASSERT_EQ(run.waitDialog(), "notsetup");
            EXPECT_TRUE(run.dialogText().startsWith("Updates are not set up in this build.")) << run.dialogText().toStdString();
            EXPECT_EQ(run.windowVisible(), !silent);
            run.answer("close");
            // A silent run that cannot update ends with 1. A window run stays open.
            EXPECT_EQ(run.endedCode, silent ? 1 : -1);
            if (!silent) EXPECT_EQ(run.layer(), "user");
            // No version folder in the data folder and no new file beside the program show that no
            // download began.
            EXPECT_FALSE(QFile::exists(run.data + "/5.3.1"));
            EXPECT_EQ(run.folderEntries(), QStringList({"lorvane5"}));
        }
    }
}

TEST_F(UpdaterRoad, HowARunEnds)
{
    // A silent run that meets an error ends, with a failure code, when its dialog closes.
    UpdaterRun silent("5.3.0");
    silent.start(server.base("version.txt-404"), true);
    ASSERT_EQ(silent.waitDialog(), "error");
    EXPECT_FALSE(silent.windowVisible());
    EXPECT_EQ(silent.endedCode, -1);
    silent.answer("close");
    // The failure code comes only once the dialog closes, not when the error appears.
    EXPECT_EQ(silent.endedCode, 1);

    // A window run ends with its window, not with a dialog.
    UpdaterRun window("5.3.0");
    window.start(server.base("version.txt-404"), false);
    window.act("check");
    ASSERT_EQ(window.waitDialog(), "error");
    window.answer("close");
    EXPECT_EQ(window.endedCode, -1);
    // Closing the window ends a window run with code 0, even after an error dialog.
    QMetaObject::invokeMethod(window.backend->window(), "close");
    window.pumpUntil([&window] { return window.endedCode == 0; });
    EXPECT_EQ(window.endedCode, 0);
}

// The signature covers the version with the program: an older signed build
// offered under a higher version is refused, and so is any version at or
// below the installed program's own (whatever the settings record).
TEST_F(UpdaterRoad, VersionsAreSignedAndNeverGoBack)
{
    // installed is the version the program prints. recorded is what the settings hold, with empty
    // meaning no settings. offered is served as version.txt, and signedAs is the version inside
    // the signature.
    struct Row { QString note; QString installed; QString recorded; QString offered; QString signedAs; QString dialog; };
    const Row rows[] = {
        {"old build relabelled", "5.3.0", "5.3.0", "9.9.9", "5.2.0", "error"},
        {"settings lost, older build offered", "5.3.0", "", "5.2.0", "5.2.0", "last"},
        {"settings behind the program", "5.3.2", "5.3.0", "5.3.1", "5.3.1", "last"},
        {"same as the program", "5.3.1", "5.3.0", "5.3.1", "5.3.1", "last"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note.toStdString());
        // This first publish creates the program file. It is then signed for signedAs and
        // published again with that signature.
        server.publish(row.offered, row.offered, row.signedAs);   // the program prints the version it was built as
        const QString program = server.root() + "/updates/" + row.offered + "/lorvane5";
        const QByteArray signature = signUpdateFile(program, row.signedAs, testSecretKey());
        server.publish(row.offered, row.offered, row.signedAs, &signature);
        UpdaterRun run(row.installed);
        // The settings are rewritten only when they should differ from the program. The "settings
        // behind" row records 5.3.0 while the program prints 5.3.2, so the offered 5.3.1 is still
        // "last".
        if (row.recorded != row.installed) {
            QFile::remove(run.data + "/lvupdater.ini");
            if (!row.recorded.isEmpty()) QSettings(run.data + "/lvupdater.ini", QSettings::IniFormat).setValue("current", row.recorded);
        }
        run.start(server.base("ok"), false);
        run.act("check");
        QString kind = run.waitDialog();
        if (kind == "new") {
            run.answer("yes");
            kind = run.waitDialog();
        }
        EXPECT_EQ(kind, row.dialog) << run.errorText().toStdString();
        // Only the relabelled row errs, and its text names the offered version that failed
        // verification.
        if (kind == "error") EXPECT_TRUE(run.errorText().contains("version 9.9.9")) << run.errorText().toStdString();
        EXPECT_EQ(runProgram(run.exe()), row.installed);
        EXPECT_EQ(run.folderEntries(), QStringList({"lorvane5"}));
        run.answer("close");
    }
}

// Between the download and Apply the program in place became newer (another
// install): Apply refuses to put the older download over it.
TEST_F(UpdaterRoad, ApplyRefusesWhatIsNoLongerNewer)
{
    server.publish("5.3.1", "5.3.1", "5.3.1");
    UpdaterRun run("5.3.0");
    run.start(server.base("ok"), false);
    run.act("check");
    ASSERT_EQ(run.waitDialog(), "new");
    run.answer("yes");
    ASSERT_EQ(run.waitDialog(), "downloaded");
    // After the download, the installed program is swapped for a newer-printing 5.4.0 before
    // Apply.
    ASSERT_TRUE(QFile::remove(run.exe()));
    ASSERT_TRUE(writeProgram(run.exe(), "5.4.0"));
    run.answer("apply");
    EXPECT_EQ(run.waitDialog(), "error");
    EXPECT_TRUE(run.errorText().contains("not newer than the installed Lorvane 5 (5.4.0)")) << run.errorText().toStdString();
    EXPECT_EQ(runProgram(run.exe()), "5.4.0");
    EXPECT_EQ(run.folderEntries(), QStringList({"lorvane5"}));
}

// A program that does not tell its version, already the very file offered:
// installing it again records the version and leaves the backup alone.
TEST_F(UpdaterRoad, ReinstallOfTheSameProgramKeepsTheBackup)
{
    // A script that prints nothing, so the updater cannot read a version from it.
    const QByteArray silentProgram = "#!/bin/sh\nexit 0\n";
    QDir().mkpath(server.root() + "/updates/5.3.1");
    QFile published(server.root() + "/updates/5.3.1/lorvane5");
    ASSERT_TRUE(published.open(QIODevice::WriteOnly));
    published.write(silentProgram);
    published.close();
    const QByteArray signature = signUpdateFile(published.fileName(), "5.3.1", testSecretKey());
    QFile sig(published.fileName() + ".sig");
    ASSERT_TRUE(sig.open(QIODevice::WriteOnly));
    sig.write(signature);
    sig.close();
    QFile version(server.root() + "/updates/version.txt");
    ASSERT_TRUE(version.open(QIODevice::WriteOnly));
    version.write("5.3.1");
    version.close();

    UpdaterRun run("5.3.0");
    ASSERT_TRUE(QFile::remove(run.exe()));
    // The installed program gets the very bytes that are served, and the owner execute bit makes
    // it runnable.
    ASSERT_TRUE(QFile::copy(published.fileName(), run.exe()));
    QFile::setPermissions(run.exe(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // An older backup printing 5.2.9 is recorded as prev. After the reinstall both must still be
    // there.
    ASSERT_TRUE(writeProgram(run.exe() + ".old", "5.2.9"));
    QSettings(run.data + "/lvupdater.ini", QSettings::IniFormat).setValue("prev", "5.2.9");
    run.start(server.base("ok"), false);
    updateTo(run);
    EXPECT_EQ(runProgram(run.exe() + ".old"), "5.2.9");
    EXPECT_EQ(run.setting("current"), "5.3.1");
    EXPECT_EQ(run.setting("prev"), "5.2.9");
    EXPECT_EQ(run.folderEntries(), QStringList({"lorvane5", "lorvane5.old"}));
}
