// Decoding an open stream into a 16-bit PCM WAV file, one second per block,
// on whatever thread calls it (the open road runs it on a worker). The WAV
// format's 32-bit lengths limit such a file to 4 GiB: a song whose working
// copy would be larger is refused before anything is written.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

#include "lvaudio.h"

enum class PcmWavResult { Done, Cancelled, DecodeFailed, CreateFailed, WriteFailed, TooLarge };

// Bytes of a 16-bit PCM WAV holding `frames` frames of `channels` channels;
// the largest int64 when that many bytes cannot be counted.
std::int64_t PcmWavBytes(std::int64_t frames, int channels);
// The largest WAV file: its RIFF length field holds 32 bits.
constexpr std::int64_t kMaxWavBytes = 0xFFFFFFFFLL;

// Writes the stream from its position to its end into a new file at path.
// `progress` gets the frames written so far after each block and returns
// false to stop (the result is then Cancelled). On any result but Done the
// partial file is left for the caller to delete.  A stream of which nothing
// decodes gives DecodeFailed.
PcmWavResult WriteStreamAsPcmWav(lvaudio::Handle stream, const QString& path,
                                 const std::function<bool(std::int64_t frames)>& progress);
