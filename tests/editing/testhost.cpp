/*
 * Builds the test song: sox synthesizes a fading sine, two tones when stereo, as a 44.1 kHz WAV in
 * a fresh folder whose name is not plain ASCII. The engine's decoder then opens it, and
 * GetAudioPeakData scans its peaks. The returned buffers are copied into the host's left and right
 * vectors and released with free, and the length is set only once every step has succeeded.
 */
#include "testhost.h"

#include <cstdlib>

#include "audiofuncs.h"
#include "lvaudio.h"
#include "testsupport.h"

bool TestHost::MakeSong(double seconds, int channelCount)
{
    const QString dir = lvtest::MakeTempDir("song ñ");
    path = dir + "/song.wav";
    channels = channelCount;
    // A falling level makes every part of the waveform look different.
    const QStringList synth = channels == 2
        ? QStringList{"synth", QString::number(seconds), "sine", "220", "sine", "330", "fade", "t", "0",
                      QString::number(seconds), QString::number(seconds)}
        : QStringList{"synth", QString::number(seconds), "sine", "220", "fade", "t", "0",
                      QString::number(seconds), QString::number(seconds)};
    if (!lvtest::MakeSox(path, synth, 44100, channels)) return false;
    lvaudio::Handle decoder = lvaudio::OpenDecoder(path);
    if (!decoder) return false;
    qint16* l = nullptr;
    qint16* r = nullptr;
    int count = 0;
    const bool ok = GetAudioPeakData(decoder, channels, 44100, &l, &r, &count, nullptr);
    // The decoder is freed before the scan result is checked, so a failed scan still releases the
    // handle.
    lvaudio::Free(decoder);
    if (!ok) return false;
    left.assign(l, l + count);
    // A mono scan leaves r null, so right stays empty and editingPeaks(1) returns null.
    if (r) right.assign(r, r + count);
    std::free(l);
    std::free(r);
    length = seconds;
    return true;
}
