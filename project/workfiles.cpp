#include "workfiles.h"

#include "configuration.h"
#include "generalfuncs.h"
#include "runninginstances.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// The device and inode of the file at path (a link counts as itself); false when there is none.
bool identityOf(const QString& path, quint64& device, quint64& inode)
{
    struct stat st;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    device = quint64(st.st_dev);
    inode = quint64(st.st_ino);
    return true;
}

}  // namespace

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

void CWorkFiles::MarkAudioFileOurs()
{
    ourAudio = MarkedFile();
    if (identityOf(audioPath.GetPath(), ourAudio.device, ourAudio.inode)) ourAudio.path = audioPath.GetPath();
}

bool CWorkFiles::AudioFileIsOurs() const
{
    quint64 device = 0, inode = 0;
    return !ourAudio.path.isEmpty() && ourAudio.path == audioPath.GetPath() &&
           identityOf(ourAudio.path, device, inode) && device == ourAudio.device && inode == ourAudio.inode;
}

void CWorkFiles::Clear(bool purgeTempFolder)
{
    ourAudio = MarkedFile();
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
