// A libsndfile handle that closes itself, with whole-frame block reads and
// writes that tell a read failure from the end of the file.
#pragma once

#include <QString>
#include <QtGlobal>

#include <sndfile.h>

// Opens a sound file by its (UTF-8) path; mode SFM_READ (16) or SFM_WRITE (32).
// For writing, info holds the sample rate, channel count and format.
SNDFILE* OpenSoundFile(const QString& path, int mode, SF_INFO* info);

class CSoundFile {
public:
    CSoundFile() = default;
    ~CSoundFile() { close(); }
    CSoundFile(const CSoundFile&) = delete;
    CSoundFile& operator=(const CSoundFile&) = delete;

    bool openRead(const QString& path);
    // Creates a file with the given rate, channels and libsndfile format.
    // Integer formats clip samples outside [-1, 1] instead of wrapping them.
    bool openWrite(const QString& path, int sampleRate, int channels, int format);
    void close();

    bool isOpen() const { return file_ != nullptr; }
    const SF_INFO& info() const { return info_; }
    int channels() const { return info_.channels; }
    int sampleRate() const { return info_.samplerate; }
    qint64 frames() const { return info_.frames; }
    qint64 position() const { return position_; }
    // True once a read returned less than the file still held.
    bool failed() const { return failed_; }

    // Reads up to n frames; returns the frames read (0 at the end or after a
    // failure, which failed() then reports).
    qint64 read(double* buffer, qint64 n);
    qint64 read(float* buffer, qint64 n);
    // Writes n frames; false when fewer were written.
    bool write(const double* buffer, qint64 n);
    bool write(const float* buffer, qint64 n);
    bool seek(qint64 frame);

private:
    qint64 checkRead(qint64 requested, sf_count_t got);

    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
    qint64 position_ = 0;
    bool failed_ = false;
};
