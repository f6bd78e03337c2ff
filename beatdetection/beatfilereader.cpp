// Reading a WAV file into the detector, block by block.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "beatdetector.h"
#include "beatwavfile.h"

namespace {

// The RMS level of the file's mono mix, in 16-bit sample units (0 when it
// cannot be read or is silent).
double SongLevel(const std::string& path)
{
    CWAVFile file;
    if (!file.GetInfo(path) || file.blockAlign() == 0 || file.channels() == 0) return 0.0;
    // Bits per sample come from the frame size: a 16-bit stereo file has blockAlign 4, so 4*8/2 =
    // 16.
    const int bits = int(file.blockAlign() * 8 / file.channels());
    std::vector<uint8_t> block(4608);
    CStreamBuffer mono;
    double sum = 0.0;
    uint64_t count = 0;
    for (;;) {
        const uint32_t got = file.Read(block.data(), uint32_t(block.size()));
        if (got == 0) break;
        // mono holds only this block's samples, while sum and count run over the whole file;
        // blocks of a width other than 8 or 16 bits add nothing, so such a file measures 0.
        mono.clear();
        mono.appendPcmMono(bits, int(file.channels()), got / file.blockAlign(), block.data());
        for (size_t i = 0; i < mono.count(); ++i) sum += mono.data()[i] * mono.data()[i];
        count += mono.count();
    }
    return count ? std::sqrt(sum / double(count)) : 0.0;
}

}  // namespace

BeatDetector::Result BeatDetector::analyseFile(const std::string& path, const std::function<bool()>& stop,
                                               const Progress& progress)
{
    Result result;
    CWAVFile file;
    if (!file.GetInfo(path) || file.channels() > 2 || file.bitsPerSample() > 16 || file.blockAlign() == 0) {
        result.error = Failed;
        return result;
    }
    // reset() sets the level gain to 1, so it must come before setLevelGain; a silent or
    // unreadable song keeps gain 1.
    reset(file.sampleRate());
    const double level = SongLevel(path);
    // The gain is held to 0.25..4, 12 dB either way: a song at RMS 1150 gets 2300/1150 = 2.
    if (level > 0.0) setLevelGain(std::clamp(kReferenceLevel / level, 0.25, 4.0));
    // Data under one 1152-byte unit returns with finished false and no error.
    const uint32_t units = file.dataSize() / 1152;
    if (units == 0) return result;

    constexpr uint32_t kBlock = 4608;
    std::vector<uint8_t> block(kBlock);
    int lastPercent = -1;
    while (file.bytesRead() < file.dataSize()) {
        if (stop && stop()) return result;
        std::memset(block.data(), 0, kBlock);
        const uint32_t got = file.Read(block.data(), kBlock);
        if (got == 0) break;
        process(block.data(), got, file.sampleRate(), file.blockAlign(), file.channels());
        // Counted in 64 bits, since bytesRead*100 would overflow 32 bits past about 42 MB of data.
        const int percent = int(uint64_t(file.bytesRead()) * 100 / file.dataSize());
        if (progress && percent != lastPercent) progress(percent);
        lastPercent = percent;
    }
    // bytesRead never passes dataSize, so this cannot wrap; with 1000 units and 940 read, 60 are
    // unread, which is 6%, and the run fails.
    const uint32_t unread = units - file.bytesRead() / 1152;
    if (uint64_t(unread) * 100 / units >= 5) {
        result.error = Failed;
        return result;
    }
    result.finished = true;
    result.estimate = estimateBpm();
    // Only a positive estimate is passed on to the level choice, with the three onset series and
    // their rate.
    if (result.estimate > 0.0)
        result.level = ChooseTempoLevel(result.estimate, {&onsets_, &lowOnsets_, &highOnsets_, onsetRate()});
    return result;
}
