// Making the reduced analysis copies in one pass over the song.
#include "analysiscopies.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "decimator.h"

namespace {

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
    sf_command(out.file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

bool Write(SndFile& out, const std::vector<float>& samples)
{
    return sf_writef_float(out.file, samples.data(), sf_count_t(samples.size())) == sf_count_t(samples.size());
}

}  // namespace

AnalysisCopyRates AnalysisRatesFor(int sampleRate)
{
    AnalysisCopyRates rates;
    const int factor = std::max(1, sampleRate / 11025);
    rates.keyRate = sampleRate / factor;
    rates.bpmRate = rates.keyRate / 2;
    return rates;
}

AnalysisCopyResult MakeAnalysisCopies(const std::string& source, const std::string& keyCopy,
                                      const std::string& bpmCopy, const std::function<bool()>& stop,
                                      const std::function<void(int)>& progress)
{
    SF_INFO info{};
    SndFile in;
    in.file = sf_open(source.c_str(), SFM_READ, &info);
    if (!in.file || info.channels < 1 || info.samplerate < 2000) return AnalysisCopyResult::Failed;
    const int factor = std::max(1, info.samplerate / 11025);
    const AnalysisCopyRates rates = AnalysisRatesFor(info.samplerate);
    AnalysisCopyResult result = AnalysisCopyResult::Made;
    {
        SndFile keyOut, bpmOut;
        if (!OpenOutput(keyOut, keyCopy, rates.keyRate) || !OpenOutput(bpmOut, bpmCopy, rates.bpmRate)) {
            result = AnalysisCopyResult::Failed;
        } else {
            CDecimator toKey(factor), toBpm(2);
            const sf_count_t block = 16384;
            std::vector<float> frames(size_t(block) * size_t(info.channels));
            std::vector<float> mono(static_cast<size_t>(block)), key, bpm;
            sf_count_t done = 0;
            int lastPercent = -1;
            for (;;) {
                if (stop && stop()) {
                    result = AnalysisCopyResult::Stopped;
                    break;
                }
                const sf_count_t got = sf_readf_float(in.file, frames.data(), block);
                if (got <= 0) break;
                for (sf_count_t f = 0; f < got; ++f) {
                    float sum = 0.0f;
                    for (int c = 0; c < info.channels; ++c) sum += frames[size_t(f * info.channels + c)];
                    mono[size_t(f)] = sum / float(info.channels);
                }
                key.clear();
                bpm.clear();
                toKey.process(mono.data(), size_t(got), key);
                toBpm.process(key.data(), key.size(), bpm);
                if (!Write(keyOut, key) || !Write(bpmOut, bpm)) {
                    result = AnalysisCopyResult::Failed;
                    break;
                }
                done += got;
                const int percent = info.frames > 0 ? int(done * 100 / info.frames) : 0;
                if (progress && percent != lastPercent) progress(percent);
                lastPercent = percent;
            }
        }
    }
    if (result != AnalysisCopyResult::Made) {
        std::remove(keyCopy.c_str());
        std::remove(bpmCopy.c_str());
    }
    return result;
}
