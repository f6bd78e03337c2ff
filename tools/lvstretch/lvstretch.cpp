// lvstretch: stretches a WAV file through the time-stretch library.
//
//   lvstretch [--lambda 200..206] [--quality 300..303] [--tempo PERCENT]
//             [--pitch SEMITONES] [--formant RATIO] INPUT.wav OUTPUT.wav
//
// The output has the input's rate and channels, 32-bit float samples, and the
// input's length divided by the tempo played. Layout T (206) plays tempos from
// 25 to 200 % and pitches within 12 semitones: a value outside is played at
// the nearest of them, and lvstretch says so on the standard error stream.
// The output is written beside OUTPUT and renamed into place when complete;
// OUTPUT may not be the input file itself.
#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "stretch.h"

namespace {

// Carries what ReadCallback needs across calls: the open input file, its channel count, and a
// scratch buffer that libsndfile fills with interleaved frames.
struct Input {
    SNDFILE* file = nullptr;
    int channels = 0;
    std::vector<float> interleaved;
};

// Reads up to frames frames from the input and splits them into one array per channel in channels.
// It returns 0 at end of file or on a read error. Otherwise it returns got × channels × 4, so 100
// stereo frames give 800.
int ReadCallback(float** channels, int frames, void* user)
{
    Input* in = static_cast<Input*>(user);
    // The scratch buffer only grows, so it is reallocated only when a request is larger than any
    // before it.
    if (static_cast<int>(in->interleaved.size()) < frames * in->channels)
        in->interleaved.resize(static_cast<size_t>(frames) * in->channels);
    sf_count_t got = sf_readf_float(in->file, in->interleaved.data(), frames);
    if (got <= 0) return 0;
    for (sf_count_t i = 0; i < got; ++i)
        for (int c = 0; c < in->channels; ++c) channels[c][i] = in->interleaved[i * in->channels + c];
    return static_cast<int>(got) * in->channels * 4;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: lvstretch [--lambda 200..206] [--quality 300..303] [--tempo PERCENT]\n"
                 "                 [--pitch SEMITONES] [--formant RATIO] INPUT.wav OUTPUT.wav\n");
    return 2;
}

// Accepts the number only if strtod consumes the whole text and the result is finite. "1.5x", an
// empty string and "inf" are all rejected.
bool ParseNumber(const char* text, double* value)
{
    char* end = nullptr;
    *value = std::strtod(text, &end);
    return end && end != text && *end == '\0' && std::isfinite(*value);
}

// Used to reject fractional codes: 203.0 passes and 203.5 fails.
bool Whole(double v) { return std::trunc(v) == v; }

bool InRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

// True when both names reach one file (through links as well).
bool SameFile(const std::string& a, const std::string& b)
{
    // When either file does not exist yet (the usual case for OUTPUT), equivalent reports an
    // error. The pair then counts as different.
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

int main(int argc, char** argv)
{
    // The defaults leave the sound unchanged: tempo 100 %, no pitch shift and formant ratio 1.
    double lambda = kStretchLambdaP, quality = kStretchQualityBest, tempo = 100.0, pitch = 0.0, formant = 1.0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        double* target = nullptr;
        if (a == "--lambda") target = &lambda;
        else if (a == "--quality") target = &quality;
        else if (a == "--tempo") target = &tempo;
        else if (a == "--pitch") target = &pitch;
        else if (a == "--formant") target = &formant;
        else if (a.size() > 1 && a[0] == '-') return Usage();
        else {
            files.push_back(a);
            continue;
        }
        // Each option consumes the next argument as its value. A missing or malformed value ends
        // in the usage message with exit code 2.
        if (i + 1 >= argc || !ParseNumber(argv[++i], target)) return Usage();
    }
    if (files.size() != 2 || !InRange(tempo, 10.0, 400.0) || !InRange(pitch, -24.0, 24.0)) return Usage();
    if (!Whole(lambda) || !InRange(lambda, kStretchLambdaP, kStretchLambdaT)) return Usage();
    if (!Whole(quality) || !InRange(quality, kStretchQualityPreview, kStretchQualityBest)) return Usage();
    if (!InRange(formant, 0.1, 10.0)) return Usage();
    // Refused because the output is written over OUTPUT by rename. Accepting the input here would
    // replace the very file being read.
    if (SameFile(files[0], files[1])) {
        std::fprintf(stderr, "lvstretch: %s is the input file; choose another output\n", files[1].c_str());
        return 1;
    }

    Input in;
    SF_INFO info{};
    in.file = sf_open(files[0].c_str(), SFM_READ, &info);
    if (!in.file) {
        std::fprintf(stderr, "lvstretch: cannot open %s: %s\n", files[0].c_str(), sf_strerror(nullptr));
        return 1;
    }
    in.channels = info.channels;
    // The library pulls input through ReadCallback with &in as its user pointer. A null result
    // means it cannot handle this channel count or rate.
    StretchInstance* st = StretchCreate(static_cast<int>(lambda), static_cast<int>(quality), info.channels,
                                        static_cast<float>(info.samplerate), ReadCallback, &in);
    if (!st) {
        std::fprintf(stderr, "lvstretch: unsupported format (%d channels, %d Hz)\n", info.channels, info.samplerate);
        sf_close(in.file);
        return 1;
    }
    // Semitones become a frequency ratio: +12 gives 2.0 and −7 gives about 0.667.
    StretchSetPropertyValue(kStretchPropertyPitchRatio, std::pow(2.0, pitch / 12.0), st);
    // The time ratio is the length factor. Tempo 50 % gives 2.0, so the output lasts twice as
    // long.
    StretchSetPropertyValue(kStretchPropertyTimeRatio, 100.0 / tempo, st);
    StretchSetPropertyValue(kStretchPropertyFormantRatio, formant, st);
    // The layout may play other ratios than those asked for: say which.
    const double playedTempo = 100.0 / StretchGetPropertyValue(kStretchPropertyAppliedTimeRatio, st);
    const double playedPitch = 12.0 * std::log2(StretchGetPropertyValue(kStretchPropertyAppliedPitchRatio, st));
    // The 1e-6 tolerance keeps floating-point round-off from triggering the message.
    if (std::fabs(playedTempo - tempo) > 1e-6)
        std::fprintf(stderr,
                     "lvstretch: layout T plays tempos from 25 to 200 %%: %g %% is played instead of %g %%; the "
                     "output is %g times the input's length\n",
                     playedTempo, tempo, 100.0 / playedTempo);
    if (std::fabs(playedPitch - pitch) > 1e-6)
        std::fprintf(stderr,
                     "lvstretch: layout T shifts the pitch by 12 semitones at most: %g is played instead of %g\n",
                     playedPitch, pitch);

    SF_INFO outInfo{};
    outInfo.samplerate = info.samplerate;
    outInfo.channels = info.channels;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // The partial file sits beside OUTPUT so the final rename stays within one folder. The process
    // id keeps simultaneous runs from sharing a name.
    const std::string partial = files[1] + ".partial-" + std::to_string(getpid());
    SNDFILE* out = sf_open(partial.c_str(), SFM_WRITE, &outInfo);
    if (!out) {
        std::fprintf(stderr, "lvstretch: cannot write %s: %s\n", files[1].c_str(), sf_strerror(nullptr));
        StretchRelease(st);
        sf_close(in.file);
        return 1;
    }
    const int block = 16384;
    std::vector<std::vector<float>> planar(info.channels, std::vector<float>(block));
    std::vector<float*> ptr(info.channels);
    for (int c = 0; c < info.channels; ++c) ptr[c] = planar[c].data();
    std::vector<float> interleaved(static_cast<size_t>(block) * info.channels);
    int rc = 0;
    for (;;) {
        // Each call fills up to block frames per channel into the planar buffers. A count of zero
        // or less ends the stream.
        int n = StretchProcess(ptr.data(), block, st);
        if (n <= 0) break;
        // libsndfile writes interleaved frames, so the planar output is merged back into one
        // buffer.
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < info.channels; ++c) interleaved[i * info.channels + c] = planar[c][i];
        if (sf_writef_float(out, interleaved.data(), n) != n) {
            std::fprintf(stderr, "lvstretch: write failed: %s\n", sf_strerror(out));
            rc = 1;
            break;
        }
    }
    // The instance reads through in.file, so it is released before the input is closed.
    StretchRelease(st);
    // A failing close counts as a failed write, because the data may not all be on disk.
    if (sf_close(out) != 0) rc = 1;
    sf_close(in.file);
    if (rc == 0 && std::rename(partial.c_str(), files[1].c_str()) != 0) {
        std::fprintf(stderr, "lvstretch: cannot write %s: %s\n", files[1].c_str(), std::strerror(errno));
        rc = 1;
    }
    // On any failure the partial file is deleted, leaving OUTPUT either complete or as it was.
    if (rc != 0) std::remove(partial.c_str());
    return rc;
}
