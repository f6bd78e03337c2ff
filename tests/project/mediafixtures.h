// The media files of the project tests, made once per test process by
// make_media_fixtures.sh.
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Readable QString values in test failure messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
inline std::ostream& operator<<(std::ostream& os, const QStringList& l)
{
    return os << l.join(", ").toStdString();
}

namespace projecttest {
// The folder holding the fixtures (made on first use).
QString MediaFolder();
QString Media(const QString& name);
// Frames ffmpeg itself decodes from a file (-1 when it fails).
long long FfmpegFrames(const QString& path, int channels);
// Frames and channels of a WAV as the audio layer reads it.
long long WavFrames(const QString& path, int* channels = nullptr, int* rate = nullptr);
// Sets up configuration (Temp and Project folders) and the audio device once.
void InitProgramOnce();
}  // namespace projecttest
