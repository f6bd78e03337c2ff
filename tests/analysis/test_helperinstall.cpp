// The helper-program installer against a stand-in of the desktop's package
// installer: a PackageKit session service on a private session bus (the test
// runs under a dbus-daemon of its own), registered by the test on a
// connection of its own and served on a thread of its own, that records what
// it is asked. The offers as the user meets them, in the real window too.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMutex>
#include <QThread>

#include <functional>
#include <memory>

#include "configuration.h"
#include "mainwindow.h"
#include "menutext.h"
#include "postinstall.h"
#include "stretchplayer.h"
#include "testsupport.h"

namespace {

const char* const kService = "org.freedesktop.PackageKit";
const char* const kObject = "/org/freedesktop/PackageKit";
const char* const kModify2 = "org.freedesktop.PackageKit.Modify2";
const char* const kModify = "org.freedesktop.PackageKit.Modify";

bool WaitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

struct Asked {
    QString interface, member;
    QList<QVariant> arguments;
};

// What the stand-in installer knows and how it answers the calls it knows:
// at once, when released, or with an error of the given name (as the bus
// gives it where the installer never came up, or as the installer does).
enum class Knows { BothInterfaces, OnlyModify, Neither };
enum class Answer { AtOnce, Held, Error };

class InstallerObject : public QDBusVirtualObject {
public:
    InstallerObject(Knows knows, Answer answer, QString error) : knows(knows), answer(answer), error(std::move(error))
    {
    }

    QString introspect(const QString&) const override
    {
        QString xml;
        if (knows == Knows::BothInterfaces)
            xml += QString("<interface name=\"%1\"><method name=\"InstallPackageNames\"><arg type=\"as\" direction=\"in\"/>"
                           "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                           "<arg type=\"a{sv}\" direction=\"in\"/></method></interface>")
                       .arg(kModify2);
        if (knows != Knows::Neither)
            xml += QString("<interface name=\"%1\"><method name=\"InstallPackageNames\"><arg type=\"u\" direction=\"in\"/>"
                           "<arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method></interface>")
                       .arg(kModify);
        return xml;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        {
            QMutexLocker lock(&mutex);
            asked.push_back({message.interface(), message.member(), message.arguments()});
        }
        const bool known = message.member() == "InstallPackageNames" &&
                           ((message.interface() == kModify2 && knows == Knows::BothInterfaces) ||
                            (message.interface() == kModify && knows != Knows::Neither));
        if (!known) {
            connection.send(message.createErrorReply(QDBusError::UnknownInterface, "no such interface here"));
            return true;
        }
        if (answer == Answer::Held) {
            QMutexLocker lock(&mutex);
            held.push_back(message);
        } else if (answer == Answer::Error) {
            connection.send(message.createErrorReply(error, "the stand-in answers " + error));
        } else {
            connection.send(message.createReply());
        }
        return true;
    }

    std::vector<Asked> calls() const
    {
        QMutexLocker lock(&mutex);
        return asked;
    }
    int heldCount() const
    {
        QMutexLocker lock(&mutex);
        return int(held.size());
    }
    void release(const QDBusConnection& connection)
    {
        QMutexLocker lock(&mutex);
        for (const QDBusMessage& m : held) connection.send(m.createReply());
        held.clear();
    }

private:
    const Knows knows;
    const Answer answer;
    const QString error;
    mutable QMutex mutex;
    std::vector<Asked> asked;
    std::vector<QDBusMessage> held;
};

// The service on the private bus, for the life of the object.
class StandInInstaller {
public:
    StandInInstaller(Knows knows, Answer answer = Answer::AtOnce, const QString& error = QString())
        : connection(QDBusConnection::connectToBus(QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                                   "standin-installer")),
          object(new InstallerObject(knows, answer, error))
    {
        thread.start();
        object->moveToThread(&thread);
        registered = connection.isConnected() &&
                     connection.registerVirtualObject(kObject, object.get(), QDBusConnection::SingleNode) &&
                     connection.registerService(kService);
    }
    ~StandInInstaller()
    {
        object->release(connection);
        connection.unregisterService(kService);
        connection.unregisterObject(kObject);
        QDBusConnection::disconnectFromBus("standin-installer");
        thread.quit();
        thread.wait();
    }
    bool registered = false;
    QDBusConnection connection;
    QThread thread;
    std::unique_ptr<InstallerObject> object;
};

// Only this folder and the system's on the search path: no notation program
// and no key finder of the build.
class NoHelperPrograms {
public:
    NoHelperPrograms() : saved(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(lvtest::MakeTempDir("bin")) + ":/usr/bin:/bin");
    }
    ~NoHelperPrograms() { qputenv("PATH", saved); }

private:
    const QByteArray saved;
};

QString StateFile()
{
    QFile f(PostInstall::stateFilePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("(none)");
}

void WriteStateFile(const QByteArray& text)
{
    QFile f(PostInstall::stateFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

MessageService::Responder Answering(QMessageBox::StandardButton toOffers)
{
    return [toOffers](const MessageRequest& r) {
        MessageAnswer a = MessageService::automaticAnswer(r);
        if (r.buttons & QMessageBox::No) a.button = toOffers;
        return a;
    };
}

// The log line that ends each call to the installer, once its answer has
// been dealt with.
const char* const kAnswered = "The package installer answered";

class HelperInstall : public ::testing::Test {
protected:
    lvtest::MessageCounter answers{kAnswered};
    void SetUp() override
    {
        // Never the desktop's own bus: that would install for real.
        if (qgetenv("LV_PRIVATE_SESSION_BUS") != "1")
            GTEST_SKIP() << "needs the private session bus that ctest starts (dbus-run-session)";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no private session bus";
        ASSERT_TRUE(InitConfiguration());
    }
    NoHelperPrograms path;
};

// The offer of the notation program: its title, its two texts, Yes and No
// with Yes the default.
void ExpectNotationOffer(const MessageRequest& r)
{
    EXPECT_EQ(r.title, "Muse Score");
    EXPECT_EQ(r.text, "MuseScore is free open source scoring program that has been modified to work with Lorvane.");
    EXPECT_EQ(r.informativeText,
              "If you'd like to use within Lorvane, please click the YES button below and we'll install it.");
    EXPECT_EQ(r.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(r.defaultButton, QMessageBox::Yes);
}

// The box that gives the command to run where no installer took the request.
void ExpectCommandBox(const MessageRequest& r)
{
    EXPECT_EQ(r.title, "Muse Score");
    EXPECT_TRUE(r.text.contains("package installer")) << r.text.toStdString();
    EXPECT_TRUE(r.text.endsWith("sudo apt-get install musescore3")) << r.text.toStdString();
}

}  // namespace

// Sheet music asked for without the notation program: the offer; Yes asks
// the installer for the distribution's package (its newer interface where
// it answers, else the older one) and leaves the rest to the user there;
// where no installer answers, a box gives the command.
TEST_F(HelperInstall, YesAsksTheDesktopsInstallerForTheNotationProgram)
{
    const struct {
        const char* name;
        bool service;  // the stand-in is on the bus
        Knows knows;
        Answer answer;
        QMessageBox::StandardButton reply;
        QStringList interfacesAsked;  // in order
        bool commandBox;              // the box with the command to run
        const char* state;            // the state file afterwards
    } rows[] = {
        {"Yes", true, Knows::BothInterfaces, Answer::AtOnce, QMessageBox::Yes, {kModify2}, false, "1~0~1"},
        {"No", true, Knows::BothInterfaces, Answer::AtOnce, QMessageBox::No, {}, false, "1~0~0"},
        {"Yes, older installer", true, Knows::OnlyModify, Answer::AtOnce, QMessageBox::Yes, {kModify2, kModify},
         false, "1~0~1"},
        {"Yes, no installer", false, Knows::BothInterfaces, Answer::AtOnce, QMessageBox::Yes, {}, true, "1~0~0"},
        {"Yes, an installer that knows neither call", true, Knows::Neither, Answer::AtOnce, QMessageBox::Yes,
         {kModify2, kModify}, true, "1~0~0"},
    };
    QWidget owner;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteStateFile("1~0~0");
        std::unique_ptr<StandInInstaller> installer;
        if (row.service) {
            installer = std::make_unique<StandInInstaller>(row.knows, row.answer);
            ASSERT_TRUE(installer->registered);
        }
        lvtest::MessageRecorder messages(Answering(row.reply));
        answers.reset();
        PostInstall post(&owner);
        EXPECT_FALSE(post.isMuseScoreAvailable());  // not this time, whatever the answer
        ASSERT_GE(messages.requests().size(), 1u);
        ExpectNotationOffer(messages.requests()[0]);

        // The installer's answers (to each call made) have been dealt with.
        ASSERT_TRUE(WaitFor([&] { return answers.count() == row.interfacesAsked.size(); }));
        const size_t boxes = row.commandBox ? 2 : 1;
        ASSERT_EQ(messages.requests().size(), boxes);
        if (row.commandBox) ExpectCommandBox(messages.requests()[1]);
        if (installer) {
            const std::vector<Asked> calls = installer->object->calls();
            QStringList interfaces;
            for (const Asked& c : calls) interfaces << c.interface;
            EXPECT_EQ(interfaces, row.interfacesAsked);
            for (const Asked& c : calls) {
                EXPECT_EQ(c.member, "InstallPackageNames");
                if (c.interface == kModify2) {
                    ASSERT_EQ(c.arguments.size(), 4);
                    EXPECT_EQ(c.arguments[0].toStringList(), QStringList{"musescore3"});
                    EXPECT_EQ(c.arguments[2].toString(), "lorvane5.desktop");
                } else {
                    ASSERT_EQ(c.arguments.size(), 3);
                    EXPECT_EQ(c.arguments[1].toStringList(), QStringList{"musescore3"});
                }
            }
        }
        EXPECT_EQ(StateFile(), row.state);
        EXPECT_EQ(post.flag(PostInstall::NotationInstalled), QString(row.state).endsWith('1'));
    }
}

// A request that fails. Where the desktop's installer never came up (it can
// be started but did not start in time, its start failed, it went away
// without an answer, it was gone, the bus's policy denied the request), a
// box gives the command to run and the
// notation program does not count as installed, as with no installer at
// all, so the next Music Doc > MuseScore offers it again. What the installer
// itself answers (the user cancelled, no such package) it has shown the user
// there, and nothing more is said. The older installer's call alike.
TEST_F(HelperInstall, AFailedRequestGivesTheCommandWhereTheInstallerNeverCameUp)
{
    const struct {
        Knows knows;
        const char* error;
        bool commandBox;
    } rows[] = {
        {Knows::BothInterfaces, "org.freedesktop.DBus.Error.TimedOut", true},
        {Knows::BothInterfaces, "org.freedesktop.DBus.Error.NoReply", true},
        {Knows::BothInterfaces, "org.freedesktop.DBus.Error.ServiceUnknown", true},
        {Knows::BothInterfaces, "org.freedesktop.DBus.Error.NameHasNoOwner", true},
        {Knows::BothInterfaces, "org.freedesktop.DBus.Error.Spawn.ChildExited", true},
        {Knows::BothInterfaces, "org.freedesktop.DBus.Error.Spawn.ExecFailed", true},
        {Knows::BothInterfaces, "org.freedesktop.systemd1.NoSuchUnit", true},
        {Knows::BothInterfaces, "org.freedesktop.DBus.Error.AccessDenied", true},
        {Knows::BothInterfaces, "org.freedesktop.PackageKit.Modify.Cancelled", false},
        {Knows::BothInterfaces, "org.freedesktop.PackageKit.Modify.NoPackagesFound", false},
        {Knows::OnlyModify, "org.freedesktop.DBus.Error.TimedOut", true},
        {Knows::OnlyModify, "org.freedesktop.PackageKit.Modify.Cancelled", false},
    };
    QWidget owner;
    // Each row on its own: a row that fails does not keep the others from being tried.
    const auto tryRow = [this, &owner](const auto& row) {
        WriteStateFile("1~0~0");
        StandInInstaller installer(row.knows, Answer::Error, row.error);
        ASSERT_TRUE(installer.registered);
        lvtest::MessageRecorder messages(Answering(QMessageBox::Yes));
        answers.reset();
        PostInstall post(&owner);
        EXPECT_FALSE(post.isMuseScoreAvailable());
        const int calls = row.knows == Knows::OnlyModify ? 2 : 1;
        ASSERT_TRUE(WaitFor([&] { return answers.count() == calls; }));
        ASSERT_EQ(messages.requests().size(), row.commandBox ? 2u : 1u);
        ExpectNotationOffer(messages.requests()[0]);
        if (row.commandBox) {
            ExpectCommandBox(messages.requests()[1]);
            EXPECT_TRUE(messages.requests()[1].text.contains("the stand-in answers " + QString(row.error)))
                << messages.requests()[1].text.toStdString();
        }
        EXPECT_EQ(StateFile(), row.commandBox ? "1~0~0" : "1~0~1");
        EXPECT_EQ(post.flag(PostInstall::NotationInstalled), !row.commandBox);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.error) + (row.knows == Knows::OnlyModify ? ", older installer" : ""));
        tryRow(row);
    }
}

// The request is sent and the program goes on: the installer answers when
// the install is over, and nothing waits for that.
TEST_F(HelperInstall, TheProgramDoesNotWaitForTheInstall)
{
    WriteStateFile("1~0~0");
    StandInInstaller installer(Knows::BothInterfaces, Answer::Held);
    ASSERT_TRUE(installer.registered);
    lvtest::MessageRecorder messages(Answering(QMessageBox::Yes));
    answers.reset();
    QWidget owner;
    PostInstall post(&owner);
    post.offerInstallation(PostInstall::NotationProgram);  // returns while the installer holds its answer
    EXPECT_TRUE(post.flag(PostInstall::NotationInstalled));
    ASSERT_TRUE(WaitFor([&] { return installer.object->heldCount() == 1; }));
    EXPECT_EQ(answers.count(), 0);
    installer.object->release(installer.connection);
    ASSERT_TRUE(WaitFor([&] { return answers.count() == 1; }));
    EXPECT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(StateFile(), "1~0~1");

    // The next start corrects the flag from the disk: nothing was installed.
    PostInstall next(&owner);
    EXPECT_EQ(StateFile(), "1~0~0");
}

// The key finder comes with Lorvane 5: the first start offers it when it is
// missing, a Yes says where it belongs and how to get it back, and nothing is
// asked of the package installer. After a No the state file holds 1~0~0.
TEST_F(HelperInstall, TheKeyFinderIsOfferedAndAYesSaysHowToGetItBack)
{
    StandInInstaller installer(Knows::BothInterfaces);
    ASSERT_TRUE(installer.registered);
    QWidget owner;
    for (const QMessageBox::StandardButton reply : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(reply == QMessageBox::Yes ? "Yes" : "No");
        QFile::remove(PostInstall::stateFilePath());
        lvtest::MessageRecorder messages(Answering(reply));
        PostInstall post(&owner);
        post.firstRunCheck();
        ASSERT_EQ(messages.requests().size(), reply == QMessageBox::Yes ? 2u : 1u);
        const MessageRequest& offer = messages.requests()[0];
        EXPECT_EQ(offer.title, "Key Determination");
        EXPECT_EQ(offer.text,
                  "Lorvane has the ability to determine the key of a song. To enable this capability we must install "
                  "an open-source utility that has been modified to work with Lorvane. If you'd like Lorvane to "
                  "detect key you must install this program.");
        EXPECT_EQ(offer.informativeText, "Do you want to install this utility now?");
        EXPECT_EQ(offer.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(offer.defaultButton, QMessageBox::Yes);
        if (reply == QMessageBox::Yes) {
            const QString said = messages.requests()[1].text;
            EXPECT_TRUE(said.contains(QCoreApplication::applicationDirPath() + "/keyfinder")) << said.toStdString();
            EXPECT_TRUE(said.contains("Install Lorvane 5 again")) << said.toStdString();
        }
        EXPECT_EQ(StateFile(), "1~0~0");
        EXPECT_FALSE(post.isKeyFinderInstalled());

        // The second start asks nothing.
        messages.clear();
        PostInstall second(&owner);
        second.firstRunCheck();
        EXPECT_TRUE(messages.requests().empty());
    }
    EXPECT_TRUE(installer.object->calls().empty());
}

// In the real window: Music Doc > MuseScore with no notation program offers
// it and a Yes asks the installer; no notation program starts this time.
// Help > Install Key Determination offers the key finder.
TEST_F(HelperInstall, TheWindowsMenusReachTheOffers)
{
    StandInInstaller installer(Knows::BothInterfaces);
    ASSERT_TRUE(installer.registered);
    WriteStateFile("1~0~0");
    const QString dir = lvtest::MakeTempDir("song");
    const QString song = dir + "/song.wav";
    ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "4", "sine", "440", "vol", "0.5"}));
    gsettings->setValue("Lorvane 5/chordDetectionOn", 0);
    MainWindow w;
    ASSERT_FALSE(w.constructionFailed());
    w.finishStartup();
    lvtest::MessageRecorder messages(Answering(QMessageBox::Yes));
    ASSERT_TRUE(w.openFileByType(song));
    ASSERT_TRUE(w.getEngine()->IsOpen());
    messages.clear();

    QAction* sheetMusic = nullptr;
    for (QAction* a : w.findChildren<QAction*>())
        if (lvtest::MenuText(a) == "MuseScore") sheetMusic = a;
    ASSERT_NE(sheetMusic, nullptr);
    ASSERT_TRUE(sheetMusic->isEnabled());
    sheetMusic->trigger();
    ASSERT_TRUE(WaitFor([&] { return installer.object->calls().size() == 1; }));
    ASSERT_EQ(messages.requests().size(), 1u);
    ExpectNotationOffer(messages.requests()[0]);
    EXPECT_EQ(installer.object->calls()[0].arguments[0].toStringList(), QStringList{"musescore3"});
    EXPECT_EQ(StateFile(), "1~0~1");

    messages.clear();
    QMenu* help = w.buildHelpMenu();
    QAction* install = nullptr;
    for (QAction* a : help->actions())
        if (lvtest::MenuText(a) == "Install Key Determination") install = a;
    ASSERT_NE(install, nullptr);
    install->trigger();
    ASSERT_EQ(messages.requests().size(), 2u);
    EXPECT_EQ(messages.requests()[0].title, "Key Determination");
    EXPECT_EQ(messages.requests()[0].informativeText, "Do you want to install this utility now?");
    EXPECT_TRUE(messages.requests()[1].text.contains("Install Lorvane 5 again"));
    EXPECT_EQ(installer.object->calls().size(), 1u);
}

// Without any session bus (a console login, a bare window manager): a Yes
// says that the installer could not be reached and gives the command. The
// test runs apart from the others, with the bus address pointing nowhere.
TEST(HelperInstallNoBus, AYesSaysWhatToRunInstead)
{
    if (qgetenv("LV_NO_SESSION_BUS") != "1") GTEST_SKIP() << "runs in the ctest entry without a session bus";
    ASSERT_FALSE(QDBusConnection::sessionBus().isConnected());
    NoHelperPrograms path;
    ASSERT_TRUE(InitConfiguration());
    WriteStateFile("1~0~0");
    lvtest::MessageRecorder messages(Answering(QMessageBox::Yes));
    QWidget owner;
    PostInstall post(&owner);
    EXPECT_FALSE(post.isMuseScoreAvailable());
    ASSERT_EQ(messages.requests().size(), 2u);
    ExpectNotationOffer(messages.requests()[0]);
    EXPECT_TRUE(messages.requests()[1].text.endsWith("sudo apt-get install musescore3"));
    EXPECT_EQ(StateFile(), "1~0~0");
}
