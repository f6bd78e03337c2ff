/*
 * Tests folder settings and, when one fails, swaps in a usable folder for this run. FolderUsable
 * checks one path, UseUsableFolder tries the setting then two fallbacks and records the outcome,
 * and FolderFallbackText words that record for the user.
 */
#include "folderfallback.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "configuration.h"
#include "logging.h"

bool FolderUsable(const QString& folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || QDir(folder).isRoot()) return false;
    if (!QDir().mkpath(folder)) return false;
    // Being able to open a new file in the folder proves it can be written; QTemporaryFile removes
    // the probe when it goes out of scope.
    QTemporaryFile probe(folder + "/.lorvane-probe-XXXXXX");
    return probe.open();
}

FolderFallback UseUsableFolder(const QString& kind)
{
    FolderFallback result;
    if (FolderUsable(GetFolderSetting(kind))) return result;
    result.kind = kind;
    result.setting = gsettings ? gsettings->value("Lorvane 5/" + kind + "FilePath").toString() : QString();
    // Tried in order: the kind's default folder, then a lower-cased subfolder of the data folder,
    // e.g. "<data>/temp" for "Temp".
    const QString candidates[] = {DefaultFolderOfKind(kind),
                                  GetStandardFolder(kDataFolder) + "/" + kind.toLower()};
    for (const QString& folder : candidates) {
        if (!FolderUsable(folder)) continue;
        result.used = folder;
        SetFolderForThisRun(kind, result.setting, folder);
        break;
    }
    // If neither candidate works, used stays empty and no folder is set for the run, but the error
    // is still logged.
    LV_ERRORV("Folder setting not usable: " + kind, result.setting + " -> " + result.used);
    return result;
}

QString FolderFallbackText(const FolderFallback& fallback)
{
    return QStringLiteral("The %1 folder setting could not be used:\n\n   %2\n\n"
                          "This run uses this folder instead:\n\n   %3\n\n"
                          "Please choose a folder that exists and can be written in the Options dialog.")
        .arg(fallback.kind, fallback.setting.isEmpty() ? QStringLiteral("(empty)") : fallback.setting,
             fallback.used);
}
