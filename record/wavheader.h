// The 44-byte header of a 16-bit PCM WAV file, as the rip and the recorder
// write it (before the data, and again with the sizes once they are known).
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

QByteArray PcmWavHeader(int channels, int rate, quint32 dataBytes);

// A take whose recording ended abnormally (the program was killed) keeps the
// header written at its start, whose sizes say 0: when the file at path has
// exactly that header and holds sample bytes, its sizes are written for the
// whole frames it holds. True when the header was mended.
bool MendUnfinishedTakeHeader(const QString& path);
