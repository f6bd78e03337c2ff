// The 44-byte header of a 16-bit PCM WAV file, as the rip and the recorder
// write it (before the data, and again with the sizes once they are known).
#pragma once

#include <QByteArray>
#include <QtGlobal>

QByteArray PcmWavHeader(int channels, int rate, quint32 dataBytes);
