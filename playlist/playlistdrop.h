// The files dropped on the playlist panel: the panel sends their URLs as a
// JSON array (in drop order) or as an object whose keys are the positions.
#pragma once

#include <QString>
#include <QStringList>

// The local paths of the dropped URLs in drop order (an object's values by
// the numeric order of their keys); nothing for other texts.
QStringList DroppedPlaylistPaths(const QString& json);
