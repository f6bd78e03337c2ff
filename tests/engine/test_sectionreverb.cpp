// Reverb rendered into a section of a file made by sox: outside the section
// every sample is the source's, inside a short burst rings on for about the
// reverb time but never past the section's end, the file keeps its format and
// length, and a stop request leaves a cancelled result.
#include "editprogress.h"
#include "sectionreverb.h"
#include "soundfile.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Audio {
    SF_INFO info{};
    std::vector<double> samples;
};

Audio readAudio(const QString& path)
{
    Audio a;
    CSoundFile file;
    if (!file.openRead(path)) return a;
    a.info = file.info();
    a.samples.resize(size_t(file.frames() * file.channels()));
    file.read(a.samples.data(), file.frames());
    return a;
}

class StopAt : public CEditProgress {
public:
    explicit StopAt(int percent) : percent(percent) {}
    bool editProgress(int done) override { return done < percent; }
    int percent;
};

}  // namespace

TEST(SectionReverb, TailStaysInsideTheSectionAndTheRestIsUntouched)
{
    const QString dir = lvtest::MakeTempDir("sectionreverb");
    constexpr int kRate = 44100;
    const qint64 first = qint64(0.9 * kRate), end = qint64(1.5 * kRate);
    const qint64 burstEnd = qint64(1.002 * kRate);
    struct Row {
        const char* name;
        int bits;
        float reverbMs;
        double tailAtLeast, tailAtMost;  // seconds after the burst with sound above -80 dB
    } rows[] = {
        {"16-bit, short reverb", 16, 100.0f, 0.02, 0.3},
        {"24-bit, long reverb", 24, 2500.0f, 0.45, 0.5},
        {"32-bit float, long reverb", 32, 2500.0f, 0.45, 0.5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString source = dir + QString("/burst%1.wav").arg(r.bits);
        const QString out = dir + QString("/out%1.wav").arg(r.bits);
        // A 2 ms burst at 1.0 s in 2.5 s of silence.
        ASSERT_TRUE(lvtest::MakeSox(source, {"synth", "0.002", "sine", "1000", "pad", "1.0", "1.498"}, kRate, 2,
                                    r.bits));
        lvaudio::ReverbParameters p;
        p.reverbTimeMs = r.reverbMs;
        p.highFreqRtRatio = 0.5f;
        ASSERT_EQ(ApplyReverbToSection(source, out, first, end, p, nullptr), AudioEditOk);
        const Audio in = readAudio(source), got = readAudio(out);
        EXPECT_EQ(got.info.format, in.info.format);
        EXPECT_EQ(got.info.channels, 2);
        ASSERT_EQ(got.samples.size(), in.samples.size());
        qint64 lastSound = -1;
        for (size_t i = 0; i < got.samples.size(); ++i) {
            const qint64 frame = qint64(i / 2);
            if (frame < first || frame >= end) ASSERT_EQ(got.samples[i], in.samples[i]) << "frame " << frame;
            else if (frame > burstEnd && std::abs(got.samples[i]) > 1e-4) lastSound = frame;
        }
        const double tail = double(lastSound - burstEnd) / kRate;
        EXPECT_GE(tail, r.tailAtLeast);
        EXPECT_LE(tail, r.tailAtMost);
    }

    // Stopped half way: cancelled; the source is untouched.
    const QString source = dir + "/burst16.wav";
    const Audio before = readAudio(source);
    StopAt half(50);
    EXPECT_EQ(ApplyReverbToSection(source, dir + "/stopped.wav", 0, 2 * kRate, {}, &half), AudioEditCancelled);
    EXPECT_EQ(readAudio(source).samples, before.samples);
    EXPECT_EQ(ApplyReverbToSection(dir + "/missing.wav", dir + "/x.wav", 0, 10, {}, nullptr), AudioEditSourceNotOpened);
}
