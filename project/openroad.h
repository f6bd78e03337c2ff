// Which reader opens a file: decided by the lower-case suffix of the file's
// own name (never by text elsewhere in the path), for the open dialog, the
// command line, drops and the recent-files menu alike.
#pragma once

#include <QString>

enum class OpenRoad { Media, Project, PortableProject, Unsupported };

OpenRoad OpenRoadOf(const QString& path);
