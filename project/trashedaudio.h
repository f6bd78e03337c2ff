// What the message about a missing song file says of the Trash: the files
// there that were at its path (a save moves a copy of a song that it
// removes to the Trash, and copy names are free again once a copy went, so
// the Trash can hold several files from one path, of other songs too).
// Where a project names the file, the one that is its audio is told apart
// by the figures the project records of its song (source_figures): the same
// size (a WAV song is copied as it is), or the same length (a song decoded
// into the copy). Those figures are of the file the song came from, which
// the copy of a song from a video, a WMA or MIDI file or a CD does not keep,
// nor that of a song edited after: where no file has them, the message says
// that it cannot tell which one is the project's, with each file's length.
//
// Reads the Trash's notes (trash.h) and the headers of the files found, only
// of regular files (a FIFO or a device there is listed, never opened); no window.
#pragma once

#include <QString>

#include "projecttext.h"

// The paragraphs that follow "The Source file was not found: <path>", empty
// when the Trash holds nothing from that path. `figures`: what the project
// that names the file records of its song, null when the file is no
// project's audio or the project records nothing.
QString TrashedAudioText(const QString& path, const SongSourceFigures* figures);
