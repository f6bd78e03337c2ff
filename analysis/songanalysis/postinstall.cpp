// The helper-program state file and the installation offers.
#include "postinstall.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include "atomicfile.h"
#include "configuration.h"
#include "generalfuncs.h"
#include "helperprograms.h"
#include "messageservice.h"
#include "packageinstaller.h"

namespace {
// The program's menu entry, for the installer to name who asks.
const char* const kDesktopId = "lorvane5.desktop";
}  // namespace

// The saved flags are loaded first. The two installed flags are then corrected against where the
// programs are actually found; the file is rewritten only if a flag changes.
PostInstall::PostInstall(QWidget* parentWidget) : parent(parentWidget)
{
    readState();
    checkInstalled(KeyFinder);
    checkInstalled(NotationProgram);
}

QString PostInstall::stateFilePath() { return GetStandardFolder(kDataFolder) + QDir::separator() + "lvrpi.ini"; }

bool PostInstall::flag(Flag which) const
{
    switch (which) {
    case FirstRunDone: return firstRunDone;
    case NotationInstalled: return notationInstalled;
    case KeyFinderInstalled: return keyFinderInstalled;
    }
    // Reached only for a value outside the enum.
    return false;
}

void PostInstall::readState()
{
    QFile file(stateFilePath());
    // A missing or unreadable file leaves every flag false.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    // The file holds three integers joined by '~'. For example, "1~0~1" means the first run is
    // done, the key finder is missing and the notation program is installed. Any other number of
    // parts leaves the flags as they were, and text that is not a number reads as 0, which is
    // false.
    const QStringList parts = QString::fromUtf8(file.readAll()).split('~');
    if (parts.size() != 3) return;
    firstRunDone = parts[0].toInt() > 0;
    keyFinderInstalled = parts[1].toInt() > 0;
    notationInstalled = parts[2].toInt() > 0;
}

void PostInstall::setFlag(Flag which, bool value)
{
    switch (which) {
    case FirstRunDone: firstRunDone = value; break;
    case NotationInstalled: notationInstalled = value; break;
    case KeyFinderInstalled: keyFinderInstalled = value; break;
    }
    // Every change rewrites all three flags. If the file cannot be opened, the change lives only
    // in memory until the program ends.
    AtomicFile file(stateFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return;
    file.write(QString("%1~%2~%3").arg(int(firstRunDone)).arg(int(keyFinderInstalled)).arg(int(notationInstalled)).toUtf8());
    file.commit();
}

void PostInstall::checkInstalled(Program program)
{
    if (program == KeyFinder) {
        const bool exists = !KeyFinderProgramPath().isEmpty();
        // Writing only on a difference keeps each start from rewriting the file when nothing
        // changed.
        if (exists != keyFinderInstalled) setFlag(KeyFinderInstalled, exists);
    } else {
        const bool exists = !NotationProgramPath().isEmpty();
        if (exists != notationInstalled) setFlag(NotationInstalled, exists);
    }
}

void PostInstall::firstRunCheck()
{
    if (firstRunDone) return;
    // The flag is saved before the offer, so the offer comes once whatever the user answers.
    setFlag(FirstRunDone, true);
    if (!keyFinderInstalled) offerInstallation(KeyFinder);
}

void PostInstall::offerInstallation(Program program)
{
    MessageRequest offer;
    offer.buttons = QMessageBox::Yes | QMessageBox::No;
    offer.defaultButton = QMessageBox::Yes;
    if (program == KeyFinder) {
        offer.title = "Key Determination";
        offer.text =
            "Lorvane has the ability to determine the key of a song. To enable this capability we must install an "
            "open-source utility that has been modified to work with Lorvane. If you'd like Lorvane to detect key "
            "you must install this program.";
        offer.informativeText = "Do you want to install this utility now?";
    } else {
        offer.title = "Muse Score";
        offer.text = "MuseScore is free open source scoring program that has been modified to work with Lorvane.";
        offer.informativeText =
            "If you'd like to use within Lorvane, please click the YES button below and we'll install it.";
    }
    // Only a Yes leads to installProgram.
    if (MessageService::ask(nullptr, offer).button == QMessageBox::Yes) installProgram(program);
}

void PostInstall::installProgram(Program program)
{
    if (program == KeyFinder) {
        // It is built and installed with Lorvane 5: there is no package of it to ask for.
        ShowMessageBox(parent, "Key Determination",
                       "The key finder \"keyfinder\" was not found where it belongs:\n\n\t" + KeyFinderExpectedPath() +
                           "\n\nIt is built and installed together with Lorvane 5, beside \"lorvane5\", so there is "
                           "no package to install. Install Lorvane 5 again (or build and install it again) to bring "
                           "it back.");
        // The flag stays false, so key detection stays off until the next start finds the program.
        setFlag(KeyFinderInstalled, false);
        return;
    }
    // The callback handles a failure the installer reports later. It is passed together with
    // answers, which lives exactly as long as this object.
    const PackageRequest sent =
        RequestPackageInstall({kNotationPackage}, kDesktopId, &answers, [this](const QString& why) {
            setFlag(NotationInstalled, false);
            showInstallerUnreachable(why);
        });
    // The flag turns true as soon as the request is sent, before anything is installed, so
    // isMuseScoreAvailable reports true from then on. A later failure reported through the
    // callback sets it back to false. A result other than Sent leaves it false, but only
    // NoInstaller shows a message here.
    setFlag(NotationInstalled, sent == PackageRequest::Sent);
    if (sent == PackageRequest::NoInstaller) showInstallerUnreachable(QString());
}

void PostInstall::showInstallerUnreachable(const QString& why)
{
    // With no reason the sentence ends in "."; otherwise the reason follows, indented on its own
    // line.
    ShowMessageBox(parent, "Muse Score",
                   "MuseScore could not be installed: the desktop's package installer (PackageKit, as in GNOME "
                   "Software or KDE Discover) could not be reached" +
                       (why.isEmpty() ? QString(".") : QString(":\n\n\t" + why)) +
                       "\n\nTo install it, run:\n\n\tsudo apt-get install " + QString(kNotationPackage));
}

bool PostInstall::isMuseScoreAvailable()
{
    // Only a false flag is checked again. A true flag is corrected only by the constructor's check
    // at the next start.
    if (!notationInstalled) checkInstalled(NotationProgram);  // it may have been installed since the start
    if (notationInstalled) return true;
    // Returns false even after a Yes, because the installation does not finish within this call;
    // the caller must ask again later.
    offerInstallation(NotationProgram);
    return false;
}
