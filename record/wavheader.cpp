/*
 * Builds the 44-byte header of a 16-bit PCM WAV and, for a take cut off before its sizes were
 * rewritten, works those sizes out from the file's length.
 */
#include "wavheader.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

QByteArray PcmWavHeader(int channels, int rate, quint32 dataBytes)
{
    QByteArray h(44, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, h.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, h.data() + at); };
    memcpy(h.data(), "RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data.
    put32(4, dataBytes + 36);
    memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, quint16(channels));
    put32(24, quint32(rate));
    // Bytes per second at 2 bytes per sample: stereo at 44100 Hz gives 176400, and a frame is 4
    // bytes.
    put32(28, quint32(rate * channels * 2));
    put16(32, quint16(channels * 2));
    put16(34, 16);
    memcpy(h.data() + 36, "data", 4);
    put32(40, dataBytes);
    return h;
}

bool MendUnfinishedTakeHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(44);
    const qint64 size = file.size();
    file.close();
    if (head.size() != 44 || size <= 44) return false;
    const int channels = qFromLittleEndian<quint16>(head.constData() + 22);
    const int rate = int(qFromLittleEndian<quint32>(head.constData() + 24));
    // Only a header byte-for-byte equal to a freshly built zero-size one is mended, so a file
    // whose sizes were already written is left alone.
    if (channels < 1 || channels > 2 || rate < 1 || head != PcmWavHeader(channels, rate, 0)) return false;
    // The header of a take that never stopped: sizes from what the file holds,
    // in whole frames.
    const quint64 written = std::min<quint64>(quint64(size) - 44, 0xFFFFFFFFull - 36);
    // A trailing partial frame is dropped: stereo with 1003 data bytes gives 1000, and data
    // shorter than one frame gives 0, which is refused.
    const quint32 data = quint32(written - written % quint64(channels * 2));
    if (data == 0) return false;
    if (!file.open(QIODevice::ReadWrite)) return false;
    const QByteArray mended = PcmWavHeader(channels, rate, data);
    return file.write(mended) == mended.size() && file.flush();
}
