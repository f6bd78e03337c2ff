// Making the reduced analysis copies in one pass over the song.
#include "analysiscopies.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "reducedreader.h"
#include "workingrate.h"

namespace {

// Closes the libsndfile handle when it goes out of scope, which finishes the WAV file on every way
// out of the copy loop.
struct SndFile {
    SNDFILE* file = nullptr;
    ~SndFile()
    {
        if (file) sf_close(file);
    }
};

bool OpenOutput(SndFile& out, const std::string& path, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    out.file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!out.file) return false;
    // With clipping on, float samples beyond ±1 are clipped when written as 16-bit PCM instead of
    // wrapping around.
    sf_command(out.file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

bool Write(SndFile& out, const std::vector<float>& samples)
{
    // True only when every frame was written; an empty block writes none and counts as written.
    return sf_writef_float(out.file, samples.data(), sf_count_t(samples.size())) == sf_count_t(samples.size());
}

}  // namespace

AnalysisCopyRates AnalysisRatesFor(int sampleRate)
{
    // The rates are the same for every song; sampleRate does not change them.
    AnalysisCopyRates rates;
    (void)sampleRate;
    rates.keyRate = kKeyCopyRate;
    rates.bpmRate = kBpmCopyRate;
    return rates;
}

AnalysisCopyResult MakeAnalysisCopies(const std::string& source, const std::string& keyCopy,
                                      const std::string& bpmCopy, const std::function<bool()>& stop,
                                      const std::function<void(int)>& progress)
{
    CReducedReader in;
    // Opening the source fails before either copy is created, so there is nothing to remove.
    if (!in.open(source)) return AnalysisCopyResult::Failed;
    AnalysisCopyResult result = AnalysisCopyResult::Made;
    {
        // Both outputs close at the end of this block, before a stopped or failed run removes them
        // below.
        SndFile keyOut, bpmOut;
        chordrec::WorkingRateConverter toKey(in.sourceRate(), kKeyCopyRate), toBpm(in.sourceRate(), kBpmCopyRate);
        if (!toKey.error().empty() || !toBpm.error().empty() || !OpenOutput(keyOut, keyCopy, kKeyCopyRate) ||
            !OpenOutput(bpmOut, bpmCopy, kBpmCopyRate)) {
            result = AnalysisCopyResult::Failed;
        } else {
            std::vector<float> reduced, key, bpm;
            int lastPercent = -1;
            for (;;) {
                if (stop && stop()) {
                    result = AnalysisCopyResult::Stopped;
                    break;
                }
                reduced.clear();
                key.clear();
                bpm.clear();
                // more is false once the last block has been read; that block still goes through
                // both converters with the end flag set, so they flush what they hold.
                const bool more = in.next(reduced);
                static const float nothing = 0.0f;  // the converter wants an input even when it only flushes
                const std::vector<float>& mono = in.lastMonoBlock();
                const float* samples = mono.empty() ? &nothing : mono.data();
                // Any failed conversion or short write ends the loop as Failed, and the copies are
                // then removed.
                if (!toKey.convert(samples, long(mono.size()), !more, key) ||
                    !toBpm.convert(samples, long(mono.size()), !more, bpm) || !Write(keyOut, key) || !Write(bpmOut, bpm)) {
                    result = AnalysisCopyResult::Failed;
                    break;
                }
                if (!more) break;
                // progress is called only when the percentage changes, not for every block.
                if (progress && in.percentRead() != lastPercent) progress(in.percentRead());
                lastPercent = in.percentRead();
            }
        }
    }
    if (result != AnalysisCopyResult::Made) {
        // Removing a copy that was never opened just fails, and its result is ignored, so both
        // names are always tried.
        std::remove(keyCopy.c_str());
        std::remove(bpmCopy.c_str());
    }
    return result;
}
