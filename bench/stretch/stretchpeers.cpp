/*
 * Runs one planar input through this library, Rubber Band (real-time with the faster or finer
 * engine, or offline) or SoundTouch, and collects the planar output and the calling thread's CPU
 * time in a PeerRun. RunPeer picks the runner from the spec's kind. The library pulls its input
 * through FeedCallback from a shared Feed cursor, while the other engines are pushed fixed blocks
 * and drained after each one. ThreadCpuSeconds reads the thread CPU clock, so time taken by other
 * threads or processes is not counted.
 */
#include "stretchpeers.h"

#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "stretch.h"

namespace {

// Cursor over the input for the library's pull callback; RunLibrary rewinds pos to 0 before each
// restart.
struct Feed {
    const benchsignals::Planar* in;
    size_t pos = 0;
};

int FeedCallback(float** channels, int frames, void* user)
{
    Feed* f = static_cast<Feed*>(user);
    const size_t total = (*f->in)[0].size();
    // Returns 0 once the input is used up, which ends the input stream.
    if (f->pos >= total) return 0;
    const size_t n = std::min<size_t>(frames, total - f->pos);
    // Every channel is read for as many frames as channel 0 holds.
    for (size_t c = 0; c < f->in->size(); ++c) std::copy_n((*f->in)[c].data() + f->pos, n, channels[c]);
    f->pos += n;
    // The count returned is frames times channels times four, the byte size of the floats copied:
    // 1024 stereo frames give 8192.
    return static_cast<int>(n * f->in->size() * 4);
}

PeerRun RunLibrary(const PeerSpec& spec, const benchsignals::Planar& in, double rate, double time, double pitch,
                   double formant)
{
    PeerRun r;
    const int ch = static_cast<int>(in.size());
    Feed feed{&in};
    // The stretcher keeps a pointer to the local feed, so it is released at the end of this
    // function, before feed goes out of scope.
    StretchInstance* st = StretchCreate(spec.lambda, spec.quality, ch, static_cast<float>(rate), FeedCallback, &feed);
    if (!st) return r;
    const int block = 16384;
    benchsignals::Planar buf(ch, std::vector<float>(block));
    std::vector<float*> ptr(ch);
    for (int c = 0; c < ch; ++c) ptr[c] = buf[c].data();
    r.out.assign(ch, {});
    // Taken before the reset, so cpuSeconds includes resetting and setting the ratios.
    const double cpu0 = ThreadCpuSeconds();
    // As a player starts: full reset, ratios, then the first block.
    StretchResetState(1, st);
    StretchSetPropertyValue(kStretchPropertyPitchRatio, pitch, st);
    StretchSetPropertyValue(kStretchPropertyTimeRatio, time, st);
    StretchSetPropertyValue(kStretchPropertyFormantRatio, formant, st);
    auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadCpuSeconds();
    bool first = true;
    for (;;) {
        int n = StretchProcess(ptr.data(), block, st);
        // The first block is timed even when it returns no frames.
        if (first) {
            r.firstBlockMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            r.firstBlockCpuMs = (ThreadCpuSeconds() - c0) * 1000.0;
            first = false;
        }
        // A return of zero or below ends the run.
        if (n <= 0) break;
        for (int c = 0; c < ch; ++c) r.out[c].insert(r.out[c].end(), buf[c].begin(), buf[c].begin() + n);
    }
    r.cpuSeconds = ThreadCpuSeconds() - cpu0;
    // The first block again after resets, as a player starts over: the best of
    // these and the one after construction stands (a shared machine only ever
    // makes it slower).
    for (int again = 0; again < 4; ++again) {
        feed.pos = 0;
        const double c1 = ThreadCpuSeconds();
        StretchResetState(1, st);
        StretchSetPropertyValue(kStretchPropertyPitchRatio, pitch, st);
        StretchSetPropertyValue(kStretchPropertyTimeRatio, time, st);
        StretchSetPropertyValue(kStretchPropertyFormantRatio, formant, st);
        StretchProcess(ptr.data(), block, st);
        // Keeps the lowest first-block CPU time of the five measurements; the wall-clock
        // firstBlockMs is measured only once.
        r.firstBlockCpuMs = std::min(r.firstBlockCpuMs, (ThreadCpuSeconds() - c1) * 1000.0);
    }
    StretchRelease(st);
    r.ok = true;
    return r;
}

// Moves what a Rubber Band stretcher has ready into a run's output.
struct RubberBandDrain {
    // The scratch buffer holds four blocks per channel, and each retrieve asks for at most that
    // many frames.
    RubberBandDrain(RubberBand::RubberBandStretcher& stretcher, int channels, size_t block, PeerRun& run)
        : rb(stretcher), got(channels, std::vector<float>(block * 4)), ptr(channels), r(run)
    {
        for (int c = 0; c < channels; ++c) ptr[c] = got[c].data();
        r.out.assign(channels, {});
    }
    void operator()()
    {
        int avail;
        // available() reports 0 when nothing is ready yet and -1 when the stretcher is finished;
        // both end this loop.
        while ((avail = rb.available()) > 0) {
            size_t n = rb.retrieve(ptr.data(), std::min<size_t>(avail, got[0].size()));
            for (size_t c = 0; c < got.size(); ++c) r.out[c].insert(r.out[c].end(), got[c].begin(), got[c].begin() + n);
        }
    }
    // Processes the whole input in blocks, draining as it goes; after the final
    // block the stretcher keeps delivering until it reports -1.
    void ProcessAll(const benchsignals::Planar& in, size_t block)
    {
        const size_t total = in[0].size();
        std::vector<const float*> inPtr(in.size());
        for (size_t pos = 0; pos < total; pos += block) {
            const size_t n = std::min(block, total - pos);
            for (size_t c = 0; c < in.size(); ++c) inPtr[c] = in[c].data() + pos;
            // The final flag is set on the block that reaches the end of the input.
            rb.process(inPtr.data(), n, pos + n >= total);
            (*this)();
        }
        // At most 1000 drains after the final block, so a stretcher that never reports -1 cannot
        // loop forever.
        for (int idle = 0; rb.available() >= 0 && idle < 1000; ++idle) (*this)();
    }
    RubberBand::RubberBandStretcher& rb;
    benchsignals::Planar got;
    std::vector<float*> ptr;
    PeerRun& r;
};

PeerRun RunRubberBand(bool finer, const benchsignals::Planar& in, double rate, double time, double pitch,
                      double formant)
{
    using RB = RubberBand::RubberBandStretcher;
    PeerRun r;
    const int ch = static_cast<int>(in.size());
    RB::Options opts = RB::OptionProcessRealTime | (finer ? RB::OptionEngineFiner : RB::OptionEngineFaster);
    // Only the preserve flag is passed; the formant ratio's value itself is not given to Rubber
    // Band.
    if (formant != 1.0) opts |= RB::OptionFormantPreserved;
    // Taken before construction, so building the stretcher counts toward its cost.
    const double cpu0 = ThreadCpuSeconds();
    RB rb(static_cast<size_t>(rate), ch, opts, time, pitch);
    const size_t block = 4096;
    rb.setMaxProcessSize(block);
    RubberBandDrain drain(rb, ch, block, r);
    // Real-time mode neither pads nor compensates its delay: as its interface
    // asks, the input starts with the silence it prefers and the output's
    // start delay is skipped, so that output and input line up in time.
    const size_t pad = rb.getPreferredStartPad(), latency = rb.getStartDelay();
    benchsignals::Planar padded(in.size());
    for (size_t c = 0; c < in.size(); ++c) {
        padded[c].assign(pad, 0.0f);
        padded[c].insert(padded[c].end(), in[c].begin(), in[c].end());
    }
    drain.ProcessAll(padded, block);
    r.cpuSeconds = ThreadCpuSeconds() - cpu0;
    // Trimming happens after the CPU time is read, and is clamped to the output's length.
    for (auto& c : r.out) c.erase(c.begin(), c.begin() + std::min(latency, c.size()));
    r.ok = true;
    return r;
}

// The offline mode studies the whole input first and delivers the output
// without a start delay.
PeerRun RunRubberBandOffline(const benchsignals::Planar& in, double rate, double time, double pitch, double formant)
{
    using RB = RubberBand::RubberBandStretcher;
    PeerRun r;
    const int ch = static_cast<int>(in.size());
    RB::Options opts = RB::OptionProcessOffline;
    if (formant != 1.0) opts |= RB::OptionFormantPreserved;
    const double cpu0 = ThreadCpuSeconds();
    RB rb(static_cast<size_t>(rate), ch, opts, time, pitch);
    const size_t block = 4096, total = in[0].size();
    // The whole input is studied before any processing, and the final flag is set on the last
    // chunk.
    rb.setExpectedInputDuration(total);
    rb.setMaxProcessSize(block);
    std::vector<const float*> inPtr(ch);
    for (size_t pos = 0; pos < total; pos += block) {
        const size_t n = std::min(block, total - pos);
        for (int c = 0; c < ch; ++c) inPtr[c] = in[c].data() + pos;
        rb.study(inPtr.data(), n, pos + n >= total);
    }
    RubberBandDrain drain(rb, ch, block, r);
    // The unpadded input is processed, and nothing is trimmed from the output.
    drain.ProcessAll(in, block);
    r.cpuSeconds = ThreadCpuSeconds() - cpu0;
    r.ok = true;
    return r;
}

PeerRun RunSoundTouch(const benchsignals::Planar& in, double rate, double time, double pitch)
{
    PeerRun r;
    const int ch = static_cast<int>(in.size());
    const double cpu0 = ThreadCpuSeconds();
    soundtouch::SoundTouch st;
    st.setSampleRate(static_cast<unsigned>(rate));
    st.setChannels(ch);
    // SoundTouch takes a speed, the inverse of the time ratio: a time ratio of 2.0 gives tempo
    // 0.5. The formant ratio is not used for this engine.
    st.setTempo(1.0 / time);
    st.setPitch(pitch);
    const size_t block = 4096, total = in[0].size();
    // The output buffer holds eight blocks of interleaved frames, matching the most that
    // receiveSamples is asked for.
    std::vector<float> inter(block * ch), outInter(block * ch * 8);
    r.out.assign(ch, {});
    auto drain = [&]() {
        unsigned n;
        while ((n = st.receiveSamples(outInter.data(), static_cast<unsigned>(block * 8))) > 0)
            for (unsigned i = 0; i < n; ++i)
                for (int c = 0; c < ch; ++c) r.out[c].push_back(outInter[i * ch + c]);
    };
    for (size_t pos = 0; pos < total; pos += block) {
        const size_t n = std::min(block, total - pos);
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < ch; ++c) inter[i * ch + c] = in[c][pos + i];
        st.putSamples(inter.data(), static_cast<unsigned>(n));
        drain();
    }
    // The flush, then the drain, collect the samples still held after the last input block.
    st.flush();
    drain();
    r.cpuSeconds = ThreadCpuSeconds() - cpu0;
    r.ok = true;
    return r;
}

}  // namespace

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

std::string PeerSpec::Name() const
{
    static const char* lambdas[] = {"P", "V", "L2", "L3", "L4", "L5", "T"};
    static const char* qualities[] = {"Preview", "Good", "Better", "Best"};
    switch (kind) {
    case RubberBandDefault:
        return "rubberband";
    case RubberBandFiner:
        return "rubberband-finer";
    case RubberBandOffline:
        return "rubberband-offline";
    case SoundTouch:
        return "soundtouch";
    default:
        break;
    }
    // Codes 200 to 206 map to layout letters, and others are printed as numbers: lambda 203 gives
    // "L3", and 210 gives "210".
    std::string l = (lambda >= 200 && lambda <= 206) ? lambdas[lambda - 200] : std::to_string(lambda);
    std::string q = (quality >= 300 && quality <= 303) ? qualities[quality - 300] : std::to_string(quality);
    // For example, lambda 200 with quality 303 gives "lv P Best".
    return "lv " + l + " " + q;
}

PeerRun RunPeer(const PeerSpec& spec, const benchsignals::Planar& in, double rate, double time, double pitch,
                double formant)
{
    switch (spec.kind) {
    case PeerSpec::RubberBandDefault:
        return RunRubberBand(false, in, rate, time, pitch, formant);
    case PeerSpec::RubberBandFiner:
        return RunRubberBand(true, in, rate, time, pitch, formant);
    case PeerSpec::RubberBandOffline:
        return RunRubberBandOffline(in, rate, time, pitch, formant);
    case PeerSpec::SoundTouch:
        return RunSoundTouch(in, rate, time, pitch);
    // The default branch covers PeerSpec::Library and any kind not listed above.
    default:
        return RunLibrary(spec, in, rate, time, pitch, formant);
    }
}
