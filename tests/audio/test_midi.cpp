// The MIDI renderer on hostile and faulty files: a note that is never
// released, a held pedal, a tempo so slow that the song would last for days,
// broken chunks; the timing reader on its own; and flat memory for a long
// song (a child process under an address-space limit).
#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>

#include "audiotesthelpers.h"
#include "midifixtures.h"
#include "miditiming.h"

using namespace lvaudio;
using namespace midifixture;

namespace {

const QByteArray kNoteOn("\x90\x3C\x64", 3);
const QByteArray kNoteOff("\x80\x3C\x40", 3);

struct TimingCase {
    const char* name;
    QByteArray bytes;
    bool readable;
    double lastEventSeconds;
};

QByteArray OneTrack(const QByteArray& events) { return File(0, 480, {events}); }

std::vector<TimingCase> TimingCases()
{
    QByteArray truncated = OneTrack(Event(0, kNoteOn) + Event(480, kNoteOff) + Event(480, kNoteOn) + End());
    truncated.chop(6);  // the chunk says more than the file holds
    return {
        {"one quarter note at 120 BPM", OneTrack(Event(0, kNoteOn) + Event(480, kNoteOff) + End()), true, 0.5},
        {"running status",
         OneTrack(Event(0, kNoteOn) + Event(960, QByteArray("\x3C\x00", 2)) + End()), true, 1.0},
        {"tempo map in its own track",
         File(1, 480, {Tempo(0, 1000000) + Tempo(480, 250000) + End(),
                       Event(0, kNoteOn) + Event(1440, kNoteOff) + End()}),
         true, 1.5},
        {"SMPTE time, 25 fps and 40 ticks per frame",
         File(0, 0xE728, {Event(0, kNoteOn) + Event(2500, kNoteOff) + End()}), true, 2.5},
        {"a truncated track ends before the event it cuts", truncated, true, 0.5},
        {"a data byte without a status ends the track",
         OneTrack(Event(480, QByteArray("\x3C\x40", 2)) + Event(4800, kNoteOff)), true, 0.0},
        {"a delta of five bytes ends the track",
         OneTrack(Event(0, kNoteOn) + QByteArray("\x81\x81\x81\x81\x01", 5) + kNoteOff), true, 0.0},
        {"huge deltas add up without wrapping",
         OneTrack(Event(0x0FFFFFFF, kNoteOn) + Event(0x0FFFFFFF, kNoteOff) + End()), true,
         2.0 * 0x0FFFFFFF / 960.0},
        {"a division of 0", File(0, 0, {Event(0, kNoteOn) + End()}), false, 0},
        {"no track chunk", File(0, 480, {}), false, 0},
        {"a header cut short", QByteArray("MThd\0\0\0\x06\0", 9), false, 0},
        {"not MIDI", QByteArray("RIFF....WAVEfmt "), false, 0},
    };
}

}  // namespace

TEST(MidiTiming, ReadsTheLastEventThroughTheTempoMap)
{
    for (const TimingCase& c : TimingCases()) {
        SCOPED_TRACE(c.name);
        MidiTiming timing;
        const bool ok =
            ReadMidiTiming(reinterpret_cast<const unsigned char*>(c.bytes.constData()), std::size_t(c.bytes.size()), &timing);
        ASSERT_EQ(ok, c.readable);
        if (ok) EXPECT_NEAR(timing.lastEventSeconds, c.lastEventSeconds, 1e-6 * std::max(1.0, c.lastEventSeconds));
    }
}

namespace {

struct RenderCase {
    const char* name;
    QByteArray bytes;
    int error;                // 0: renders
    double lastEventSeconds;  // when it renders
    bool sounds;              // FluidSynth plays its note
};

std::vector<RenderCase> RenderCases()
{
    // 33 bytes: an organ note switched on and never off.
    const QByteArray stuck = OneTrack(Event(0, QByteArray("\xC0\x13", 2)) + Event(0, kNoteOn) + End());
    // 44 bytes: one quarter note lasts 16.8 s, and the note-off comes 2^28 ticks later.
    const QByteArray slow = OneTrack(Tempo(0, 0xFFFFFF) + Event(0, kNoteOn) + Event(0x0FFFFFFF, kNoteOff) + End());
    // The sustain pedal is held down to the end.
    const QByteArray pedal = OneTrack(Event(0, QByteArray("\xB0\x40\x7F", 3)) + Event(0, kNoteOn) +
                                      Event(960, kNoteOff) + End());
    return {
        {"a note never released (33 bytes)", stuck, 0, 0.0, true},
        {"a held sustain pedal", pedal, 0, 1.0, true},
        {"a tempo so slow the song lasts for days (44 bytes)", slow, ErrTooLong, 0, false},
        {"a track that breaks off", OneTrack(Event(0, kNoteOn) + Event(960, QByteArray("\x3C", 1))), 0, 0.0, false},
    };
}

}  // namespace

TEST(MidiRender, EndsAtTheLastEventPlusTheRelease)
{
    const QString dir = lvtest::MakeTempDir("midi");
    ASSERT_EQ(RenderCases()[0].bytes.size(), 33);
    ASSERT_EQ(RenderCases()[2].bytes.size(), 44);
    for (const RenderCase& c : RenderCases()) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/song.mid";
        ASSERT_TRUE(Write(path, c.bytes));
        const Handle h = OpenDecoder(path);
        if (c.error) {
            EXPECT_EQ(h, 0u);
            EXPECT_EQ(LastError(), c.error);
            continue;
        }
        ASSERT_NE(h, 0u) << ErrorText(LastError());
        const double seconds = (c.lastEventSeconds + kMidiReleaseSeconds);
        EXPECT_GE(Length(h), std::int64_t(seconds * 44100));
        EXPECT_LE(Length(h), std::int64_t((seconds + 0.05) * 44100));
        const std::vector<float> all = audiotest::DecodeAll(h, 2);
        EXPECT_EQ(std::int64_t(all.size()), 2 * Length(h));
        Free(h);
        float peak = 0.0f;
        for (std::size_t i = 0; i < std::min<std::size_t>(all.size(), 2 * 22050); ++i)
            peak = std::max(peak, std::fabs(all[i]));
        if (c.sounds) EXPECT_GT(peak, 0.01f) << "the note sounds";
        // Whatever still sounds is cut at the end, without a click.
        for (std::size_t i = all.size() - 2; i < all.size(); ++i) EXPECT_LT(std::fabs(all[i]), 1e-3f);
    }
}

// Qt, FluidSynth and the sound font take about 0.9 GB of address space; the
// song itself gets no room beyond that.
constexpr long long kChildAddressSpaceLimit = 1300000000LL;

TEST(MidiRender, MemoryStaysFlatForALongSong)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit an address-space limit";
#endif
    const QString dir = lvtest::MakeTempDir("midilong");
    const QString child = lvtest::BinaryDir() + "/platform/audio/tests/midirender_child";
    ASSERT_TRUE(QFile::exists(child)) << child.toStdString();
    // Thirty minutes of one held note: as rendered floats it would take 635 MB.
    const QString path = dir + "/long.mid";
    ASSERT_TRUE(Write(path, LongNote(30 * 60)));
    const lvtest::ProcessResult r =
        lvtest::Run("prlimit", {"--as=" + QString::number(kChildAddressSpaceLimit), child, path}, 240000);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(r.crashed);
    EXPECT_TRUE(r.out.startsWith("frames ")) << r.out.toStdString();
}
