// The configuration file "Lorvane5.ini", its first-start defaults and the
// program's folders.
#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

// The program's one settings object. Every write is synced to the file at
// once, so another instance or a crash never loses a changed option.
class CSettings : public QSettings {
public:
    explicit CSettings(const QString& path);
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // The file holds these keys with the values this object has: read back
    // by a reader of its own, since a settings object goes on reporting its
    // first failed write (a full disk) after later ones succeeded.
    bool keysOnDisk(const QStringList& keys) const;
};

extern CSettings* gsettings;  // null until InitConfiguration succeeded
extern QString ginipath;      // <data folder>/Lorvane5.ini

// Makes the folders and opens the settings object. A configuration file that
// cannot be read is moved aside and replaced by a default one (see
// configurationcheck.h); false only when no configuration file can be made.
bool InitConfiguration();
// After InitConfiguration: what the user must be told once about the
// configuration file (empty when all was well).
QString ConfigurationNotice();
bool createDefaultConfig(const QString& path);
void CreateAppDataFolder();
void CreateDocumentFolders();

enum StandardFolderKind { kDocumentsFolder = 1, kDataFolder = 17 };
// kind 1: <documents>/Lorvane 5; kind 17: the per-user application data folder.
void GetStandardFolder(QString& out, int kind);
QString GetStandardFolder(int kind);
// "Audio", "Project", "Export", "Sniffer", "Temp", "CrashLog", "Recording", "Playlist".
QString GetFolderSetting(const QString& kind);
// The documents-folder default of a folder kind.
QString DefaultFolderOfKind(const QString& kind);
// For this run, GetFolderSetting(kind) answers `folder` while the setting
// still holds `setting` (a setting that could not be used).
void SetFolderForThisRun(const QString& kind, const QString& setting, const QString& folder);

// Only for tests: forget the settings object (the next InitConfiguration makes a new one).
void ResetConfigurationForTests();
