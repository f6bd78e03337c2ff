#include "workfiles.h"

#include "configuration.h"
#include "generalfuncs.h"
#include "runninginstances.h"

CWorkFiles::~CWorkFiles() { versions.Clear(); }

QString CWorkFiles::StartVersions(const QString& folder) { return versions.Start(folder); }

void CWorkFiles::AdoptVersions(CWorkFileVersions& started)
{
    versions.Clear();
    versions = started;
    started = CWorkFileVersions();
}

QString CWorkFiles::NewVersionFilePath() { return versions.NewVersionFilePath(); }

void CWorkFiles::DeleteUnnamedVersions(const QSet<QString>& named)
{
    for (int n = 0; n <= versions.GetHighest(); ++n) {
        const QString path = versions.FilePath(n);
        if (!path.isEmpty() && path != workFilePath && !named.contains(path)) DeleteWorkFile(path);
    }
}

void CWorkFiles::Clear(bool purgeTempFolder)
{
    if (!purgeTempFolder || CountOtherLiveInstances(GetFolderSetting("Temp")) > 0) {
        sourcePath.SetPath(QString());
        audioPath.SetPath(QString());
        versions.Clear();
        return;
    }
    // The last running window: this window's own series first, then whatever
    // else the program recorded as made in the Temp folder (series of windows
    // that crashed, analysis copies).
    versions.Clear();
    ClearTempFolder({"Untitled.wav", "temp.lpl"});
}
