// Folder settings that cannot be used at start. A folder setting that is
// relative, a root folder, missing and impossible to make (a detached drive),
// or not writable is replaced for this run by its default folder, or by one
// in the data folder when the default cannot be used either (a read-only
// documents folder). The setting itself stays as the user wrote it, so the
// Options dialog shows it for mending.
#pragma once

#include <QString>

// True when files can be made in folder (it is made when missing).
bool FolderUsable(const QString& folder);

struct FolderFallback {
    QString kind;     // "Temp", ...; empty when the setting was usable
    QString setting;  // the folder as the setting holds it
    QString used;     // the folder used for this run instead
};

// Checks the folder setting of kind and, when it cannot be used, makes
// GetFolderSetting(kind) answer a usable folder until the setting changes.
FolderFallback UseUsableFolder(const QString& kind);

// The message that tells the user which setting could not be used.
QString FolderFallbackText(const FolderFallback& fallback);
