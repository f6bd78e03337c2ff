/*
 * Sets up the program's folders and its one settings object on "<data folder>/Lorvane5.ini".
 * InitConfiguration makes the folders, has RepairConfigurationFile check the file, writes a
 * default file when none is there, opens the CSettings and records a notice that
 * ConfigurationNotice hands out afterwards. Folder lookups go through GetFolderSetting, which
 * answers a replacement registered with SetFolderForThisRun as long as the stored setting has not
 * changed since. gsettings, ginipath, the notice and the run folders are shared process-wide
 * state, and ResetConfigurationForTests clears it.
 */
#include "configuration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QTextStream>

#include "configurationcheck.h"
#include "eqpresetdata.h"
#include "generalfuncs.h"
#include "logging.h"

CSettings* gsettings = nullptr;
QString ginipath;

namespace {
QString startNotice;
}  // namespace

QString ConfigurationNotice() { return startNotice; }

CSettings::CSettings(const QString& path) : QSettings(path, QSettings::IniFormat)
{
    // Folder names and song paths hold any letters: the file is UTF-8.
    setIniCodec("UTF-8");
}

void CSettings::setValue(const QString& key, const QVariant& value)
{
    // Each change is written to the file right away by the sync that follows, so a dialog that
    // sets eight keys also syncs eight times.
    QSettings::setValue(key, value);
    sync();
}

void CSettings::remove(const QString& key)
{
    QSettings::remove(key);
    sync();
}

bool CSettings::keysOnDisk(const QStringList& keys) const
{
    // A second reader on the same file reads what is really on disk, not this object's cached
    // values. For example, with "1" held in memory and "0" in the file, the comparison fails and
    // false is returned. A key missing from the file reads as empty text.
    QSettings disk(fileName(), QSettings::IniFormat);
    disk.setIniCodec("UTF-8");
    for (const QString& key : keys)
        if (disk.value(key).toString() != value(key).toString()) return false;
    return disk.status() == QSettings::NoError;
}

namespace {
// Links a kind name, which is the prefix of its "<kind>FilePath" key, to its default subfolder
// under the documents folder.
struct FolderKind {
    const char* kind;
    const char* subfolder;
};
const FolderKind kFolderKinds[] = {
    {"Audio", "audio"},         {"Project", "project"},       {"Export", "export"},
    {"Sniffer", "sniffer"},     {"Temp", "temp"},             {"CrashLog", "crash_logs"},
    {"Recording", "recording"}, {"Playlist", "playlists"},
};
// The subfolders CreateDocumentFolders makes. Unlike kFolderKinds, it has no "sniffer" entry.
const char* const kDocumentSubfolders[] = {"audio", "project", "export", "temp",
                                           "recording", "crash_logs", "playlists"};

QString applicationName()
{
    QString name = QCoreApplication::applicationName();
    // Falls back to a fixed name when the application has not set one, so the documents folder
    // still gets its own subfolder.
    return name.isEmpty() ? QStringLiteral("Lorvane 5") : name;
}
}  // namespace

// Any kind other than kDocumentsFolder is passed straight on as a QStandardPaths location number.
// A missing folder is created, and an empty result is passed on as it is, with no attempt to
// create it.
void GetStandardFolder(QString& out, int kind)
{
    QString folder;
    if (kind == kDocumentsFolder) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/" +
                 applicationName();
    } else {
        folder = QStandardPaths::writableLocation(QStandardPaths::StandardLocation(kind));
    }
    folder.replace('\\', '/');
    if (!folder.isEmpty() && !QDir(folder).exists()) QDir().mkpath(folder);
    out = folder;
}

QString GetStandardFolder(int kind)
{
    QString folder;
    GetStandardFolder(folder, kind);
    return folder;
}

void CreateAppDataFolder()
{
    GetStandardFolder(kDataFolder);
}

void CreateDocumentFolders()
{
    const QString documents = GetStandardFolder(kDocumentsFolder);
    QDir dir(documents);
    for (const char* sub : kDocumentSubfolders) {
        if (!dir.exists(sub)) dir.mkpath(sub);
    }
}

// Writes with a plain QFile rather than an AtomicFile. On failure, the removal below makes sure no
// partial file is left for the next start to read.
bool createDefaultConfig(const QString& path)
{
    LV_DEBUGV("Path", path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
    const QString documents = GetStandardFolder(kDocumentsFolder);
    QTextStream out(&file);
    out.setCodec("UTF-8");
    // QSettings writes the space in a group name as "%20", so this section is the one the "Lorvane
    // 5/..." keys are read from.
    out << "[Lorvane%205]\n";
    for (const FolderKind& f : kFolderKinds)
        out << f.kind << "FilePath=" << documents << "/" << f.subfolder << "\n";
    out << "\n";
    out << "FFMpegExe=ffmpeg\n"
           "FFPlayExe=ffmpeg\n"
           "FAACExe=ffmpeg\n"
           "FFMpegAud=-ab 192k\n";
    out << "\n";
    out << "tempo_default_unit=1\n"
           "tuning_value=440\n"
           "chordDetectionOn=1\n"
           "autoplayonopen=1\n"
           "waveformscroll=0\n"
           "alwaysontop=0\n"
           "custom_tempo_values=20 30 50 75 90\n"
           "custom_zoom_values=0.1 0.5 1 5 10 50\n"
           "performance_transcribe=0\n";
    out << "\n";
    out << "[EQProCategories]\n"
           "CategoriesPicked=111111111111111111\n";
    out << "\n";
    out << "[EQProPresets]\n";
    // One key for each built-in preset: Preset0 up to Preset(kBuiltInEqPresetCount - 1).
    for (int n = 0; n < kBuiltInEqPresetCount; ++n) {
        QString line = FormatEqPresetLine(BuiltInEqPresetRecord(n));
        line.replace(QLatin1String("\""), QLatin1String("\\\""));  // the ini format's escaping
        out << "Preset" << n << "=" << line << "\n";
    }
    out.flush();
    // QTextStream buffers, so a failed write only shows after the flush, either in the stream's
    // status or in the file's error.
    const bool ok = out.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
    file.close();
    if (!ok) {
        QFile::remove(path);  // never leave a half-written configuration behind
        return false;
    }
    return true;
}

namespace {
QString UnreadableNotice(const QString& path, const QString& kept)
{
    return QStringLiteral("The configuration file could not be read:\n\n   %1\n\nIt was kept as:\n\n   %2\n\n"
                          "Lorvane 5 starts with a new configuration holding the default settings.")
        .arg(path, kept);
}

// The settings object on the file, or null when the file cannot be read.
CSettings* OpenSettings(const QString& path)
{
    auto* settings = new CSettings(path);
    if (settings->status() == QSettings::NoError) return settings;
    delete settings;
    return nullptr;
}
}  // namespace

// The folders come first because ginipath lies in the data folder. The repair comes before the
// existence check so that a file moved aside is replaced by a default one.
bool InitConfiguration()
{
    CreateAppDataFolder();
    CreateDocumentFolders();
    const QString dataFolder = GetStandardFolder(kDataFolder);
    ginipath = QStringLiteral("%1/Lorvane5.ini").arg(dataFolder);
    startNotice.clear();
    bool unreadable = false;
    QString kept = RepairConfigurationFile(ginipath, &unreadable);
    // When the file could not be moved aside, no notice is recorded, and the damaged file stays in
    // place for the open below.
    if (unreadable && !kept.isEmpty()) startNotice = UnreadableNotice(ginipath, kept);
    if (!QFile::exists(ginipath)) createDefaultConfig(ginipath);
    if (!QFile::exists(ginipath)) return false;
    gsettings = OpenSettings(ginipath);
    // Opening can still fail on text the checks accept. The file is then moved aside a second
    // time, and only a new default file is opened.
    if (!gsettings) {
        // Text the checks let through that the settings object still refuses.
        kept = MoveConfigurationAside(ginipath);
        if (kept.isEmpty() || !createDefaultConfig(ginipath)) return false;
        startNotice = UnreadableNotice(ginipath, kept);
        gsettings = OpenSettings(ginipath);
        if (!gsettings) return false;
    }
    // Only an empty or missing key gets this default. It lies in the data folder, not the
    // documents folder that createDefaultConfig writes.
    if (gsettings->value("Lorvane 5/RecordingFilePath", QString()).toString().isEmpty())
        gsettings->setValue("Lorvane 5/RecordingFilePath", QStringLiteral("%1/recording").arg(dataFolder));
    return true;
}

namespace {
// setting is the stored value that could not be used, and folder is the one to answer in its
// place.
struct RunFolder {
    QString setting;
    QString folder;
};
QMap<QString, RunFolder>& runFolders()
{
    static QMap<QString, RunFolder> folders;
    return folders;
}
}  // namespace

QString DefaultFolderOfKind(const QString& kind)
{
    QString sub;
    for (const FolderKind& f : kFolderKinds) {
        // An unknown kind leaves sub empty, so the result is "<documents>/" with a trailing slash.
        // "Audio" gives "<documents>/audio".
        if (kind == QLatin1String(f.kind)) sub = QLatin1String(f.subfolder);
    }
    return QStringLiteral("%1/%2").arg(GetStandardFolder(kDocumentsFolder), sub);
}

void SetFolderForThisRun(const QString& kind, const QString& setting, const QString& folder)
{
    runFolders()[kind] = {setting, folder};
}

QString GetFolderSetting(const QString& kind)
{
    QString folder;
    if (gsettings) folder = gsettings->value("Lorvane 5/" + kind + "FilePath", QString()).toString();
    const auto replaced = runFolders().constFind(kind);
    // The replacement holds only while the stored text still equals the value it was registered
    // for. Once the user stores another folder, that stored folder is answered again.
    if (replaced != runFolders().constEnd() && replaced->setting == folder) return replaced->folder;
    if (folder.isEmpty()) folder = DefaultFolderOfKind(kind);
    if (IsDriveRoot(folder)) return folder;
    // Drops one trailing separator, so "/home/u/audio/" becomes "/home/u/audio". Folders that
    // IsDriveRoot accepts were already returned above with theirs.
    if (folder.endsWith('/') || folder.endsWith('\\')) folder.chop(1);
    return folder;
}

void ResetConfigurationForTests()
{
    runFolders().clear();
    delete gsettings;
    gsettings = nullptr;
    ginipath.clear();
}
