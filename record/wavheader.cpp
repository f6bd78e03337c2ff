#include "wavheader.h"

#include <QtEndian>

#include <cstring>

QByteArray PcmWavHeader(int channels, int rate, quint32 dataBytes)
{
    QByteArray h(44, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, h.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, h.data() + at); };
    memcpy(h.data(), "RIFF", 4);
    put32(4, dataBytes + 36);
    memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, quint16(channels));
    put32(24, quint32(rate));
    put32(28, quint32(rate * channels * 2));
    put16(32, quint16(channels * 2));
    put16(34, 16);
    memcpy(h.data() + 36, "data", 4);
    put32(40, dataBytes);
    return h;
}
