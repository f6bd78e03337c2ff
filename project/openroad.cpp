/*
 * Picks the reader for a path from the lower-case suffix of its file name alone; a name without
 * one is Unsupported.
 */
#include "openroad.h"

#include "filepath.h"

#include <QFileInfo>

OpenRoad OpenRoadOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty()) return OpenRoad::Unsupported;
    if (suffix == "lvp") return OpenRoad::Project;
    if (suffix == "plj") return OpenRoad::PortableProject;
    // A made-up name carrying only the suffix, so no other part of the path sways the media check.
    const CFilePath typed("file." + suffix);
    return typed.IsAudioFile() || typed.IsVideoFile() ? OpenRoad::Media : OpenRoad::Unsupported;
}
