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
};

extern CSettings* gsettings;  // null until InitConfiguration succeeded
extern QString ginipath;      // <data folder>/Lorvane5.ini

bool InitConfiguration();
bool createDefaultConfig(const QString& path);
void CreateAppDataFolder();
void CreateDocumentFolders();

enum StandardFolderKind { kDocumentsFolder = 1, kDataFolder = 17 };
// kind 1: <documents>/Lorvane 5; kind 17: the per-user application data folder.
void GetStandardFolder(QString& out, int kind);
QString GetStandardFolder(int kind);
// "Audio", "Project", "Export", "Sniffer", "Temp", "CrashLog", "Recording", "Playlist".
QString GetFolderSetting(const QString& kind);

// Only for tests: forget the settings object (the next InitConfiguration makes a new one).
void ResetConfigurationForTests();
