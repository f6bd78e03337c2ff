// The export render on sox-made songs: pieces join exactly, plain pieces keep
// the source's bits, stretched pieces have their scaled length and what
// follows them stays aligned, the song's sample format is kept, and failures
// and cancelling leave no file behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "exportplan.h"
#include "exportrender.h"
#include "testsupport.h"

namespace {

constexpr int kRate = 44100;

struct Wav {
    int rate = 0;
    int channels = 0;
    int subtype = 0;
    std::vector<int> samples;  // interleaved, at the top of 32-bit words
    std::int64_t frames() const { return channels ? std::int64_t(samples.size()) / channels : 0; }
};

Wav readWav(const QString& path)
{
    Wav wav;
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f) return wav;
    wav.rate = info.samplerate;
    wav.channels = info.channels;
    wav.subtype = info.format & SF_FORMAT_SUBMASK;
    wav.samples.resize(size_t(info.frames) * size_t(info.channels));
    sf_readf_int(f, wav.samples.data(), info.frames);
    sf_close(f);
    return wav;
}

// Records what the render asks of its host; can cancel at a share of the work.
struct Host : ExportRenderHost {
    QStringList applied;
    int removed = 0;
    double cancelAt = 2.0;
    double last = 0;
    std::function<void()> midway;  // called once, half way through
    void applyExportEffects(lvaudio::Handle, const ExportSection& v) override
    {
        applied << QString("%1/%2/%3/%4").arg(v.tempo).arg(v.pitch).arg(v.vocalReduction).arg(v.eqPreset.name);
    }
    void removeExportEffects(lvaudio::Handle) override { ++removed; }
    bool exportProgress(double done) override
    {
        EXPECT_GE(done, last);
        if (midway && last < 0.5 && done >= 0.5) midway();
        last = done;
        return done < cancelAt;
    }
};

ExportSection loop(double start, double end, int tempo = 10000, int pitch = 0, const char* preset = "Flat")
{
    ExportSection s;
    s.start = start;
    s.end = end;
    s.tempo = tempo;
    s.pitch = pitch;
    s.eqPreset.name = preset;
    s.complete = true;
    return s;
}

class ExportRender : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QString(lvtest::MakeTempDir("export"));
        song = new QString(*dir + "/song.wav");
        // Different material per channel, with some noise so no two blocks are alike.
        ASSERT_TRUE(lvtest::MakeSox(*song, {"synth", "10", "sine", "300", "whitenoise", "remix", "1", "2",
                                            "vol", "0.4"}));
    }
    static void TearDownTestSuite()
    {
        delete song;
        delete dir;
    }
    static QVector<ExportSection> loops()
    {
        // Stored out of time order on purpose.
        return {loop(7, 8, 10000, 0, "All -10db"), loop(2, 3, 8000), loop(5, 6, 10000, 200)};
    }
    static inline QString* dir = nullptr;
    static inline QString* song = nullptr;
};

}  // namespace

TEST(ExportPlan, PiecesTable)
{
    const std::int64_t len = 10 * kRate;
    ExportSection master;
    ExportSection half = loop(3, 4);
    half.complete = false;
    struct Case {
        const char* name;
        int selector;
        QVector<ExportSection> loops;
        QVector<std::int64_t> edges;  // from,to of each piece
    } cases[] = {
        {"no loops", kExportEntireSong, {}, {0, len}},
        {"one loop", kExportEntireSong, {loop(2, 3)}, {0, 2 * kRate, 2 * kRate, 3 * kRate, 3 * kRate, len}},
        {"out of order", kExportAllLoops, {loop(5, 6), loop(1, 2)}, {kRate, 2 * kRate, 5 * kRate, 6 * kRate}},
        {"incomplete left out", kExportEntireSong, {half}, {0, len}},
        {"overlap joins", kExportEntireSong, {loop(1, 3), loop(2, 4)},
         {0, kRate, kRate, 3 * kRate, 3 * kRate, 4 * kRate, 4 * kRate, len}},
        {"loop at the start", kExportEntireSong, {loop(0, 1)}, {0, kRate, kRate, len}},
        {"loop to the end", kExportEntireSong, {loop(9, 12)}, {0, 9 * kRate, 9 * kRate, len}},
        {"one loop by index", 1, {loop(5, 6), loop(1, 2)}, {kRate, 2 * kRate}},
        {"incomplete by index", 0, {half}, {}},
        {"index out of range", 4, {loop(1, 2)}, {}},
        {"all loops, none complete", kExportAllLoops, {half, half}, {}},
    };
    for (const Case& c : cases) {
        const QVector<ExportPiece> plan = BuildExportPlan(c.selector, c.loops, master, len, kRate);
        QVector<std::int64_t> edges;
        for (const ExportPiece& p : plan) edges << p.fromFrame << p.toFrame;
        EXPECT_EQ(edges, c.edges) << c.name;
    }
    EXPECT_EQ(ExportFrameOf(2.5, kRate, len), 110250);
    EXPECT_EQ(ExportFrameOf(-1, kRate, len), 0);
    EXPECT_EQ(ExportFrameOf(NAN, kRate, len), 0);
}

TEST_F(ExportRender, EntireSongJoinsPiecesExactly)
{
    const Wav src = readWav(*song);
    ASSERT_EQ(src.frames(), 10 * kRate);
    const QString out = *dir + "/whole.wav";
    Host host;
    ExportSection master;
    const QVector<ExportPiece> plan = BuildExportPlan(kExportEntireSong, loops(), master, src.frames(), kRate);
    ASSERT_EQ(RenderExport(*song, out, plan, ExportRenderSettings(), &host), ExportRenderResult::Ok);
    const Wav got = readWav(out);
    const std::int64_t stretched = std::llround(kRate * 1.25);
    ASSERT_EQ(got.frames(), 9 * kRate + stretched);
    EXPECT_EQ(got.subtype, SF_FORMAT_PCM_16);
    EXPECT_EQ(got.channels, 2);

    // Plain pieces are the source's own samples, before and after the slowed loop.
    auto same = [&](std::int64_t outFrom, std::int64_t srcFrom, std::int64_t frames) {
        for (std::int64_t i = 0; i < frames * 2; ++i) {
            if (got.samples[size_t(outFrom * 2 + i)] != src.samples[size_t(srcFrom * 2 + i)]) return false;
        }
        return true;
    };
    EXPECT_TRUE(same(0, 0, 2 * kRate));
    EXPECT_TRUE(same(2 * kRate + stretched, 3 * kRate, 2 * kRate));                  // 3-5 s
    EXPECT_TRUE(same(5 * kRate + stretched, 6 * kRate, 4 * kRate));  // 6-10 s (loop 7-8 has only a preset)
    EXPECT_FALSE(same(4 * kRate + stretched, 5 * kRate, kRate));                     // transposed loop differs
    // Values applied per piece in time order, and taken off at the end.
    EXPECT_EQ(host.applied, QStringList({"10000/0/0/Flat", "8000/0/0/Flat", "10000/0/0/Flat", "10000/200/0/Flat",
                                         "10000/0/0/Flat", "10000/0/0/All -10db", "10000/0/0/Flat"}));
    EXPECT_EQ(host.removed, 1);
    EXPECT_DOUBLE_EQ(host.last, 1.0);
}

TEST_F(ExportRender, LoopsVolumeAndPasses)
{
    const Wav src = readWav(*song);
    ExportSection master;
    ExportRenderSettings half;
    half.volume = 0.5f;
    half.passes = 3;
    const QString out = *dir + "/loops.wav";
    ASSERT_EQ(RenderExport(*song, out, BuildExportPlan(kExportAllLoops, loops(), master, src.frames(), kRate), half,
                           nullptr),
              ExportRenderResult::Ok);
    const Wav got = readWav(out);
    const std::int64_t pass = std::llround(kRate * 1.25) + 2 * kRate;
    ASSERT_EQ(got.frames(), 3 * pass);
    // The last loop (7-8 s, plain) at half volume: each sample halved, rounded to even.
    const std::int64_t at = pass - kRate;
    for (std::int64_t i = 0; i < kRate * 2; i += 97) {
        const double x = double(src.samples[size_t(7 * kRate * 2 + i)] >> 16);
        EXPECT_EQ(got.samples[size_t(at * 2 + i)] >> 16, int(std::nearbyint(x * 0.5))) << i;
    }
    // Every pass is the same.
    for (std::int64_t i = 0; i < pass * 2; i += 31)
        ASSERT_EQ(got.samples[size_t(i)], got.samples[size_t(2 * pass * 2 + i)]) << i;

    // One loop alone.
    const QString one = *dir + "/one.wav";
    ASSERT_EQ(RenderExport(*song, one, BuildExportPlan(1, loops(), master, src.frames(), kRate),
                           ExportRenderSettings(), nullptr),
              ExportRenderResult::Ok);
    EXPECT_EQ(readWav(one).frames(), std::llround(kRate * 1.25));
}

TEST_F(ExportRender, KeepsTheSongsSampleFormat)
{
    for (int bits : {24, 32}) {
        const QString deep = *dir + QString("/deep%1.wav").arg(bits);
        ASSERT_TRUE(lvtest::MakeSox(deep, {"synth", "2", "sine", "440", "vol", "0.9"}, 48000, 1, bits));
        const QString out = *dir + QString("/deep%1-out.wav").arg(bits);
        ExportSection master;
        ASSERT_EQ(RenderExport(deep, out, BuildExportPlan(kExportEntireSong, {}, master, 96000, 48000),
                               ExportRenderSettings(), nullptr),
                  ExportRenderResult::Ok);
        const Wav a = readWav(deep), b = readWav(out);
        EXPECT_EQ(b.subtype, a.subtype);
        EXPECT_EQ(b.rate, 48000);
        ASSERT_EQ(b.samples.size(), a.samples.size());
        // 24-bit samples pass the float decode unchanged; 32-bit ones within its precision.
        const double tolerance = bits == 24 ? 0 : 256;
        for (size_t i = 0; i < a.samples.size(); ++i)
            ASSERT_LE(std::fabs(double(a.samples[i]) - double(b.samples[i])), tolerance) << bits << " bits, " << i;
    }
}

TEST_F(ExportRender, FailuresAndCancelLeaveNoFile)
{
    ExportSection master;
    const QVector<ExportPiece> plan = BuildExportPlan(kExportEntireSong, loops(), master, 10 * kRate, kRate);
    const QString out = *dir + "/fail/out.wav";
    QDir().mkpath(*dir + "/fail");
    EXPECT_EQ(RenderExport(*dir + "/missing.wav", out, plan, ExportRenderSettings(), nullptr),
              ExportRenderResult::SourceFailed);
    EXPECT_EQ(RenderExport(*song, *dir + "/nofolder/out.wav", plan, ExportRenderSettings(), nullptr),
              ExportRenderResult::TargetFailed);

    // An existing file stays as it was when the render is cancelled half way.
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old export");
    old.close();
    Host host;
    host.cancelAt = 0.5;
    EXPECT_EQ(RenderExport(*song, out, plan, ExportRenderSettings(), &host), ExportRenderResult::Cancelled);
    EXPECT_EQ(host.removed, 1);
    QFile check(out);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old export"));
    EXPECT_EQ(QDir(*dir + "/fail").entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// What a killed export (or save) left in the export folder goes with the
// next export into it; a temporary file that a running program still
// writes, and files of other names, stay. The render holds its own
// temporary file while it writes it.
TEST_F(ExportRender, AnExportRemovesOnlyTheLeftoversNobodyHolds)
{
    const QString folder = *dir + "/leftovers";
    QDir().mkpath(folder);
    const std::vector<lvtest::LeftoverRow> rows = {
        {".lvexport-a1b2c3d4.wav", false, false}, {".lvexport-d4e5f6a7.wav", true, true},
        {".lvsave-0badf00d.tmp", false, false},   {".lvexport-notes.txt", false, true},
        {"export-a1B2c3.wav", false, true},       {".lvexport-master.wav", false, true},
    };
    auto holders = lvtest::PlaceLeftovers(folder, rows);
    for (const auto& holder : holders) ASSERT_TRUE(holder->holding());
    ExportSection master;
    Host host;
    QStringList writing;
    host.midway = [&] {
        for (const QString& name : QDir(folder).entryList({".lvexport-*"}, QDir::Files | QDir::Hidden))
            if (name != ".lvexport-d4e5f6a7.wav" && name != ".lvexport-notes.txt" && name != ".lvexport-master.wav")
                writing << name;
        ASSERT_EQ(writing.size(), 1) << writing.join(", ").toStdString();
        EXPECT_FALSE(lvtest::LockIsFree(folder + "/" + writing[0])) << "the render's own, held while written";
    };
    const QVector<ExportPiece> plan = BuildExportPlan(kExportEntireSong, {}, master, 10 * kRate, kRate);
    ASSERT_EQ(RenderExport(*song, folder + "/out.wav", plan, ExportRenderSettings(), &host), ExportRenderResult::Ok);
    EXPECT_EQ(writing.size(), 1);
    EXPECT_EQ(lvtest::MisplacedLeftovers(folder, rows).join(", ").toStdString(), "");
    EXPECT_EQ(readWav(folder + "/out.wav").frames(), 10 * kRate);
    EXPECT_EQ(QFileInfo(folder + "/out.wav").permissions() & QFileDevice::ReadOther,
              QFileInfo(*song).permissions() & QFileDevice::ReadOther)
        << "an export has the usual access rights";
    // Once nobody holds it, the next export removes it too.
    holders.clear();
    ASSERT_EQ(RenderExport(*song, folder + "/out.wav", plan, ExportRenderSettings(), nullptr), ExportRenderResult::Ok);
    EXPECT_FALSE(QFileInfo::exists(folder + "/.lvexport-d4e5f6a7.wav"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/.lvexport-notes.txt"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/.lvexport-master.wav"));
}

// A loud song mastered to full scale, exported slower or louder, comes out
// limited, not clipped: no sample reaches full scale, and nothing is lost.
TEST_F(ExportRender, LoudSongsAreLimitedNotClipped)
{
    const QString loud = *dir + "/loud.wav";
    ASSERT_TRUE(lvtest::MakeSox(loud, {"synth", "4", "square", "110", "sine", "660", "remix", "1,2", "1,2",
                                       "gain", "-n", "0"}));
    const Wav src = readWav(loud);
    auto fullScale = [](const Wav& w) {
        long n = 0;
        for (int s : w.samples)
            if ((s >> 16) >= 32767 || (s >> 16) <= -32767) ++n;
        return n;
    };
    ASSERT_GT(fullScale(src), 0);
    struct Case {
        const char* name;
        int tempo;
        float volume;
        std::int64_t frames;
    };
    const Case cases[] = {{"75 %", 7500, 1.0f, src.frames() * 4 / 3}, {"+6 dB", 10000, 2.0f, src.frames()}};
    for (const Case& c : cases) {
        ExportSection master = loop(0, 4, c.tempo);
        ExportRenderSettings settings;
        settings.volume = c.volume;
        const QString out = *dir + "/loud-out.wav";
        ASSERT_EQ(RenderExport(loud, out, BuildExportPlan(kExportEntireSong, {}, master, src.frames(), kRate),
                               settings, nullptr),
                  ExportRenderResult::Ok)
            << c.name;
        const Wav got = readWav(out);
        EXPECT_NEAR(double(got.frames()), double(c.frames), 2.0) << c.name;
        EXPECT_EQ(fullScale(got), 0) << c.name;
    }
}
