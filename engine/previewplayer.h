// A one-stream player for short previews: plays an audio file unchanged on the
// output device (file dialog, CD rip dialog, record dialog).
#pragma once

#include "lvaudio.h"

#include <QString>

class SimpleStreamPlayer {
public:
    SimpleStreamPlayer() = default;
    ~SimpleStreamPlayer();
    SimpleStreamPlayer(const SimpleStreamPlayer&) = delete;
    SimpleStreamPlayer& operator=(const SimpleStreamPlayer&) = delete;

    // 0 when the file opened, -1 when not. Any previous stream is stopped and
    // freed first, so after a failed Open the player has no stream.
    int Open(QString path);
    // The same for track `track` (1-based) of a CD drive or CUE/BIN image.
    int OpenCdTrack(const QString& source, int track);
    int Play();  // 0, or -1 without a stream or when the layer refuses
    bool IsPlaying() const;
    void Stop();   // stops and rewinds: the next Play starts from the beginning
    void Close();  // stops and frees the stream

    QString GetPath() const { return path; }

private:
    lvaudio::Handle stream = 0;
    QString path;
};
