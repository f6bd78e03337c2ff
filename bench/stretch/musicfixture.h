// A recorded-music-like fixture for the quality harness: a multi-instrument
// MIDI song with drums (piano chords, bass, strings, a lead, kick, snare and
// hi-hat) rendered by FluidSynth with the General MIDI sound font, then
// mastered loud: normalised and pushed into a soft limiter so that its peaks
// sit at full scale, as on a commercial record.
#pragma once

#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchsignals.h"

extern char** environ;

namespace musicfixture {

// A standard MIDI file of one track (format 0), 480 ticks per quarter.
class MidiWriter {
public:
    void Event(uint32_t tick, uint8_t status, uint8_t a, uint8_t b)
    {
        events_.push_back({tick, status, a, b});
    }
    void Note(uint32_t tick, uint32_t length, int channel, int key, int velocity)
    {
        Event(tick, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity));
        Event(tick + length, static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0);
    }
    bool Write(const std::string& path) const
    {
        std::vector<Ev> ev = events_;
        std::stable_sort(ev.begin(), ev.end(), [](const Ev& x, const Ev& y) { return x.tick < y.tick; });
        std::vector<uint8_t> track;
        uint32_t last = 0;
        for (const Ev& e : ev) {
            VarLen(track, e.tick - last);
            last = e.tick;
            track.insert(track.end(), {e.status, e.a});
            if ((e.status & 0xF0) != 0xC0) track.push_back(e.b);
        }
        track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        const uint8_t header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
        const uint32_t n = static_cast<uint32_t>(track.size());
        const uint8_t size[] = {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                                static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
        bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
                  std::fwrite(size, 1, 4, f) == 4 && std::fwrite(track.data(), 1, n, f) == n;
        return std::fclose(f) == 0 && ok;
    }

private:
    struct Ev {
        uint32_t tick;
        uint8_t status, a, b;
    };
    static void VarLen(std::vector<uint8_t>& out, uint32_t v)
    {
        uint8_t bytes[5];
        int k = 0;
        bytes[k++] = v & 0x7F;
        while (v >>= 7) bytes[k++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
        while (k) out.push_back(bytes[--k]);
    }
    std::vector<Ev> events_;
};

// Eight bars at 112 BPM: chords on piano and strings, a bass line, a lead
// melody and a rock beat with eighth-note hi-hats.
inline MidiWriter Song(int bars)
{
    MidiWriter m;
    const uint32_t q = 480;
    m.Event(0, 0xC0, 0, 0);    // piano
    m.Event(0, 0xC1, 33, 0);   // finger bass
    m.Event(0, 0xC2, 48, 0);   // strings
    m.Event(0, 0xC3, 81, 0);   // saw lead
    const int roots[4] = {48, 45, 41, 43};  // C, Am, F, G
    const int lead[8] = {72, 74, 76, 79, 76, 74, 72, 67};
    for (int bar = 0; bar < bars; ++bar) {
        const uint32_t t0 = bar * 4 * q;
        const int r = roots[bar % 4];
        const bool minor = bar % 4 == 1;
        for (int beat = 0; beat < 4; ++beat) {
            const uint32_t t = t0 + beat * q;
            for (int k : {0, minor ? 3 : 4, 7, 12}) m.Note(t, q - 40, 0, r + 12 + k, 80 + 10 * (beat == 0));
            m.Note(t, q / 2, 1, r - 12, 100);
            m.Note(t + q / 2, q / 2 - 20, 1, r - 12 + 7, 90);
            m.Note(t, q / 2, 9, beat % 2 ? 38 : 36, 120);  // snare on 2 and 4, kick on 1 and 3
            m.Note(t, q / 4, 9, 42, 90);
            m.Note(t + q / 2, q / 4, 9, 42, 70);
            m.Note(t + q / 2, q / 3, 3, lead[(bar * 4 + beat) % 8], 85);
        }
        m.Note(t0, 4 * q - 10, 2, r + 24, 60);
        m.Note(t0, 4 * q - 10, 2, r + 24 + (minor ? 3 : 4), 60);
    }
    return m;
}

inline bool RunProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The rendered and mastered song (stereo at `rate`), or empty when FluidSynth
// or the sound font is missing.
inline benchsignals::Planar RenderedSong(int bars, double rate, const std::string& soundFont)
{
    char dir[] = "/tmp/lvstretchquality-XXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string mid = std::string(dir) + "/song.mid", wav = std::string(dir) + "/song.wav";
    benchsignals::Planar out;
    if (Song(bars).Write(mid) &&
        RunProgram({"fluidsynth", "-ni", "-q", "-g", "0.8", "-r", std::to_string(static_cast<int>(rate)), "-F", wav,
                    soundFont, mid})) {
        SF_INFO info{};
        SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
        if (f && info.channels == 2) {
            std::vector<float> inter(static_cast<size_t>(info.frames) * 2);
            sf_readf_float(f, inter.data(), info.frames);
            out.assign(2, std::vector<float>(static_cast<size_t>(info.frames)));
            for (sf_count_t i = 0; i < info.frames; ++i) out[0][i] = inter[2 * i], out[1][i] = inter[2 * i + 1];
        }
        if (f) sf_close(f);
    }
    std::remove(mid.c_str());
    std::remove(wav.c_str());
    rmdir(dir);
    // Mastered loud: normalised, then a soft limiter whose ceiling is full scale.
    float peak = 0;
    for (auto& c : out)
        for (float v : c) peak = std::max(peak, std::fabs(v));
    if (peak <= 0) return {};
    const double drive = 1.5, norm = std::tanh(drive);
    for (auto& c : out)
        for (float& v : c) v = static_cast<float>(std::tanh(drive * v / peak) / norm);
    return out;
}

}  // namespace musicfixture
