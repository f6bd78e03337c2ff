// Looking for the helper programs.
#include "helperprograms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "configuration.h"
#include "generalfuncs.h"

// Also the program name looked up on the search path when none lies beside the program folder.
const char* const kNotationPackage = "musescore3";

namespace {
bool IsProgram(const QString& path)
{
    const QFileInfo info(path);
    // A directory or a file without execute permission does not count.
    return info.isFile() && info.isExecutable();
}
}  // namespace

QString KeyFinderExpectedPath() { return QCoreApplication::applicationDirPath() + "/keyfinder"; }

QString KeyFinderProgramPath()
{
    const QString found = FindHelperProgram("keyfinder");
    // FindHelperProgram's answer is checked again, so anything that is not an executable file
    // gives "".
    return IsProgram(found) ? found : QString();
}

QString NotationExpectedPath()
{
    QDir programFolder(QCoreApplication::applicationDirPath());
    // The parent of the program folder: for a program in <dir>/bin the expected path is
    // <dir>/MuseScore/bin/MuseScore.
    programFolder.cdUp();
    return programFolder.absolutePath() + "/MuseScore/bin/MuseScore";
}

QString NotationProgramPath()
{
    const QString beside = NotationExpectedPath();
    if (IsProgram(beside)) return beside;
    // QStandardPaths::findExecutable returns "" when it finds nothing.
    return QStandardPaths::findExecutable(kNotationPackage);
}

bool MissingProgramAlertWanted(const QString& dontShowKey)
{
    // Without stored settings the alert is always wanted.
    return !gsettings || !gsettings->value(dontShowKey, false).toBool();
}

void ShowMissingProgramAlert(QWidget* owner, const QString& name, const QString& programPath,
                             const QString& dontShowKey)
{
    bool dontShow = false;
    ShowMessageBoxWithCheck(owner, kProgramTitle, "Couldn't find " + name + " App: \"" + programPath + "\"",
                            QMessageBox::Ok, "Don't show this message again", &dontShow);
    // Without settings the tick cannot be stored, so the alert shows again next time.
    if (dontShow && gsettings) gsettings->setValue(dontShowKey, true);
}
