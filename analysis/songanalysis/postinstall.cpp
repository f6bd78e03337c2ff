// The helper-program state file and the installation notes.
#include "postinstall.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include "atomicfile.h"
#include "configuration.h"
#include "generalfuncs.h"
#include "helperprograms.h"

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
    return false;
}

void PostInstall::readState()
{
    QFile file(stateFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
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
    AtomicFile file(stateFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return;
    file.write(QString("%1~%2~%3").arg(int(firstRunDone)).arg(int(keyFinderInstalled)).arg(int(notationInstalled)).toUtf8());
    file.commit();
}

void PostInstall::checkInstalled(Program program)
{
    if (program == KeyFinder) {
        const bool exists = !KeyFinderProgramPath().isEmpty();
        if (exists != keyFinderInstalled) setFlag(KeyFinderInstalled, exists);
    } else {
        const bool exists = !NotationProgramPath().isEmpty();
        if (exists != notationInstalled) setFlag(NotationInstalled, exists);
    }
}

void PostInstall::firstRunCheck()
{
    if (firstRunDone) return;
    setFlag(FirstRunDone, true);
    if (!keyFinderInstalled) offerInstallation(KeyFinder);
}

void PostInstall::offerInstallation(Program program)
{
    if (program == KeyFinder) {
        ShowMessageBox(parent, "Key Determination",
                       "Lorvane has the ability to determine the key of a song. To enable this capability it needs "
                       "its key finder program \"keyfinder\", which was not found:\n\n\t" +
                           KeyFinderExpectedPath() +
                           "\n\nThe key finder is built and installed together with Lorvane 5 (it belongs beside "
                           "\"lorvane5\"). Reinstall Lorvane 5, or build and install it again, to enable key "
                           "detection.");
    } else {
        ShowMessageBox(parent, "Muse Score",
                       "MuseScore is a free open source scoring program that Lorvane uses to show the song as "
                       "sheet music. It was not found: neither\n\n\t" +
                           NotationExpectedPath() +
                           "\n\nnor \"musescore3\" on the search path.\n\nTo install it on Debian or Ubuntu, run:"
                           "\n\n\tsudo apt-get install musescore3");
    }
}

bool PostInstall::isMuseScoreAvailable()
{
    checkInstalled(NotationProgram);  // it may have been installed since the start
    if (notationInstalled) return true;
    offerInstallation(NotationProgram);
    return false;
}
