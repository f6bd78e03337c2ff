/*
 * Wraps a libsndfile handle with its SF_INFO and a frame position advanced by reads, writes and
 * seeks. Every open begins with close, so a previous handle is released and the position and
 * failure flag are reset. Reads compare what they got with the frame count in the header to tell a
 * failure from the end.
 */
#include "soundfile.h"

#include <QFile>

SNDFILE* OpenSoundFile(const QString& path, int mode, SF_INFO* info)
{
    return sf_open(QFile::encodeName(path).constData(), mode, info);
}

bool CSoundFile::openRead(const QString& path)
{
    close();
    info_ = SF_INFO{};
    file_ = OpenSoundFile(path, SFM_READ, &info_);
    // A file that opens with no channels is closed, so the open reports failure.
    if (file_ && info_.channels < 1) close();
    return file_ != nullptr;
}

bool CSoundFile::openWrite(const QString& path, int sampleRate, int channels, int format)
{
    close();
    info_ = SF_INFO{};
    info_.samplerate = sampleRate;
    info_.channels = channels;
    info_.format = format;
    // info_ already holds the requested values when a bad rate or channel count is refused.
    if (sampleRate <= 0 || channels <= 0) return false;
    file_ = OpenSoundFile(path, SFM_WRITE, &info_);
    if (file_) sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return file_ != nullptr;
}

void CSoundFile::close()
{
    if (file_) sf_close(file_);
    file_ = nullptr;
    position_ = 0;
    failed_ = false;
}

qint64 CSoundFile::checkRead(qint64 requested, sf_count_t got)
{
    if (got < 0) got = 0;
    // Example: header 1000 frames, position 900, request 200, got 100: position 1000, not failed;
    // got 50 would leave 950 and set failed.
    position_ += got;
    // A short read before the end the header announced is a failed read.
    if (got < requested && position_ < info_.frames) failed_ = true;
    return got;
}

qint64 CSoundFile::read(double* buffer, qint64 n)
{
    // Once failed, reads return 0 until close or a new open; seek leaves the flag as it is.
    if (!file_ || failed_ || n <= 0) return 0;
    return checkRead(n, sf_readf_double(file_, buffer, n));
}

qint64 CSoundFile::read(float* buffer, qint64 n)
{
    if (!file_ || failed_ || n <= 0) return 0;
    return checkRead(n, sf_readf_float(file_, buffer, n));
}

bool CSoundFile::write(const double* buffer, qint64 n)
{
    if (!file_) return false;
    if (n <= 0) return true;
    const sf_count_t written = sf_writef_double(file_, buffer, n);
    if (written > 0) position_ += written;
    return written == n;
}

bool CSoundFile::write(const float* buffer, qint64 n)
{
    if (!file_) return false;
    if (n <= 0) return true;
    const sf_count_t written = sf_writef_float(file_, buffer, n);
    if (written > 0) position_ += written;
    return written == n;
}

bool CSoundFile::seek(qint64 frame)
{
    if (!file_ || frame < 0) return false;
    const sf_count_t at = sf_seek(file_, frame, SEEK_SET);
    if (at < 0) return false;
    position_ = at;
    return true;
}
