#include "previewplayer.h"

SimpleStreamPlayer::~SimpleStreamPlayer() { Close(); }

int SimpleStreamPlayer::Open(QString newPath)
{
    Close();
    // The layer chooses the decoder by the file's content and suffix (WMA and
    // other media through FFmpeg, MIDI through the sound font).
    const lvaudio::Handle opened = lvaudio::OpenPlayer(newPath);
    if (!opened) return -1;
    stream = opened;
    path = newPath;
    return 0;
}

int SimpleStreamPlayer::OpenCdTrack(const QString& source, int track)
{
    Close();
    const lvaudio::Handle opened = lvaudio::OpenCdTrackPlayer(source, track);
    if (!opened) return -1;
    stream = opened;
    path = QString("%1#%2").arg(source).arg(track);
    return 0;
}

int SimpleStreamPlayer::Play()
{
    if (!stream) return -1;
    return lvaudio::Play(stream, false) ? 0 : -1;
}

bool SimpleStreamPlayer::IsPlaying() const { return stream && lvaudio::GetState(stream) == lvaudio::Playing; }

void SimpleStreamPlayer::Stop()
{
    if (!stream) return;
    lvaudio::Stop(stream);
    lvaudio::Seek(stream, 0);
}

void SimpleStreamPlayer::Close()
{
    if (!stream) return;
    Stop();
    lvaudio::Free(stream);
    stream = 0;
}
