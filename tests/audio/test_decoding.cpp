// Decode streams: every supported format against ffmpeg's own decode,
// failures, sample-exact seeking, MIDI, the converter and the DSP chain
// inside reads.
#include "audiotesthelpers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>

using namespace lvaudio;
using audiotest::DecodeAll;
using audiotest::Ffmpeg;
using audiotest::FfmpegDecode;

namespace {

// One row of kFormats: the fixture, the source type, the sample format GetInfo must report, and
// how far the decode may stray from ffmpeg's.
struct FormatCase {
    const char* name;       // file name
    SourceType type;
    int originalBits;       // expected; -1: not checked
    bool originalFloat;
    // A tolerance of 0.0 demands the same floats as ffmpeg, sample for sample.
    float tolerance;        // largest difference to ffmpeg's decode
};

// Set once by SetUpTestSuite and shared by every test in this file.
QString g_dir;

class Decoding : public ::testing::Test {
public:
    // Builds every fixture from one 1.5 s two-tone signal. These are WAVs of several widths and
    // rates, a three-channel WAV, lossless and lossy conversions of pcm16.wav, a video clip whose
    // audio -shortest trims to the shorter input, a copy with a non-ASCII name, and a file of
    // bytes no decoder accepts. An ASSERT failing here stops the building of the rest.
    static void SetUpTestSuite()
    {
        g_dir = lvtest::MakeTempDir("decode");
        const QString d = g_dir + "/";
        const QStringList tone{"synth", "1.5", "sine", "440", "sine", "660", "gain", "-3"};
        ASSERT_TRUE(lvtest::MakeSox(d + "pcm16.wav", tone, 44100, 2, 16));
        ASSERT_TRUE(lvtest::MakeSox(d + "pcm8.wav", tone, 22050, 1, 8));
        ASSERT_TRUE(lvtest::MakeSox(d + "pcm24.wav", tone, 48000, 2, 24));
        ASSERT_TRUE(lvtest::MakeSox(d + "pcm32.wav", tone, 44100, 2, 32));
        ASSERT_TRUE(lvtest::Run("sox", {d + "pcm16.wav", "-e", "floating-point", "-b", "32", d + "float.wav"})
                        .exitCode == 0);
        ASSERT_TRUE(lvtest::MakeSox(d + "three.wav", tone, 44100, 3, 16));
        ASSERT_TRUE(lvtest::Run("sox", {d + "pcm16.wav", d + "song.aiff"}).exitCode == 0);
        ASSERT_TRUE(lvtest::Run("sox", {d + "pcm24.wav", d + "song.flac"}).exitCode == 0);
        ASSERT_TRUE(Ffmpeg({"-i", d + "pcm16.wav", "-c:a", "libvorbis", d + "song.ogg"}));
        ASSERT_TRUE(Ffmpeg({"-i", d + "pcm16.wav", "-c:a", "libmp3lame", "-b:a", "128k", d + "song.mp3"}));
        ASSERT_TRUE(Ffmpeg({"-i", d + "pcm16.wav", "-c:a", "aac", d + "song.aac"}));
        ASSERT_TRUE(Ffmpeg({"-i", d + "pcm16.wav", "-c:a", "aac", d + "song.m4a"}));
        ASSERT_TRUE(Ffmpeg({"-i", d + "pcm16.wav", "-c:a", "ac3", d + "song.ac3"}));
        ASSERT_TRUE(Ffmpeg({"-i", d + "pcm16.wav", "-c:a", "wmav2", d + "song.wma"}));
        ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-i", d + "pcm16.wav", "-shortest",
                            "-c:v", "mpeg4", "-c:a", "aac", d + "clip.mp4"}));
        // A name with letters outside ASCII.
        ASSERT_TRUE(QFile::copy(d + "pcm16.wav", d + "Mötley Ça.wav"));
        QFile garbage(d + "garbage.mp3");
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        QByteArray bytes;
        // The bytes come from a fixed formula, so the garbage is the same on every run.
        for (int i = 0; i < 50000; ++i) bytes.append(char((i * 7919 + (i >> 3) * 31) & 0xFF));
        garbage.write(bytes);
    }
};

// Lossy formats report 0 original bits. Ogg and mp3 may differ from ffmpeg by up to 1e-3, while
// the formats decoded as SourceType::Media must match exactly.
const FormatCase kFormats[] = {
    {"pcm16.wav", SourceType::Wav, 16, false, 0.0f},
    {"pcm8.wav", SourceType::Wav, 8, false, 0.0f},
    {"pcm24.wav", SourceType::Wav, 24, false, 0.0f},
    {"pcm32.wav", SourceType::Wav, 32, false, 1e-7f},
    {"float.wav", SourceType::Wav, 32, true, 0.0f},
    {"three.wav", SourceType::Wav, 16, false, 0.0f},
    {"Mötley Ça.wav", SourceType::Wav, 16, false, 0.0f},
    {"song.aiff", SourceType::Aiff, 16, false, 0.0f},
    {"song.flac", SourceType::Flac, 24, false, 0.0f},
    {"song.ogg", SourceType::Ogg, 0, false, 1e-3f},
    {"song.mp3", SourceType::Mp3, 0, false, 1e-3f},
    {"song.aac", SourceType::Media, 0, false, 0.0f},
    {"song.m4a", SourceType::Media, 0, false, 0.0f},
    {"song.ac3", SourceType::Media, 0, false, 0.0f},
    {"song.wma", SourceType::Media, 0, false, 0.0f},
    {"clip.mp4", SourceType::Media, 0, false, 0.0f},
};

TEST_F(Decoding, EveryFormatDecodesLikeTheReferenceDecoder)
{
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        const QString path = g_dir + "/" + QString::fromUtf8(c.name);
        Handle h = OpenDecoder(path);
        ASSERT_NE(h, 0u) << ErrorText(LastError());
        ChannelInfo info;
        ASSERT_TRUE(GetInfo(h, &info));
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.originalBits, c.originalBits);
        EXPECT_EQ(info.originalFloat, c.originalFloat);
        EXPECT_EQ(info.path, path);
        const std::vector<float> reference = FfmpegDecode(path);
        ASSERT_FALSE(reference.empty());
        ASSERT_GT(info.channels, 0);
        // ffmpeg's interleaved sample count divided by the channel count: 132300 stereo samples,
        // for example, would make 66150 frames.
        EXPECT_EQ(Length(h), std::int64_t(reference.size() / info.channels)) << "length is exact";
        EXPECT_EQ(GetState(h), Playing);
        const std::vector<float> ours = DecodeAll(h, info.channels);
        ASSERT_EQ(ours.size(), reference.size());
        float worst = 0.0f;
        for (std::size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::fabs(ours[i] - reference[i]));
        EXPECT_LE(worst, c.tolerance);
        // After a full decode the position sits at the end and the stream is stopped. A further
        // Read then gives 0 frames with ErrEnded rather than -1.
        EXPECT_EQ(Position(h), Length(h));
        EXPECT_EQ(GetState(h), Stopped) << "a decode stream at its end is stopped";
        float frame[8];
        EXPECT_EQ(Read(h, frame, 1), 0);
        EXPECT_EQ(LastError(), ErrEnded);
        EXPECT_TRUE(Free(h));
    }
}

TEST_F(Decoding, ChannelInfoOfTheFixtures)
{
    struct {
        const char* name;
        int rate, channels;
    } cases[] = {{"pcm8.wav", 22050, 1}, {"pcm24.wav", 48000, 2}, {"three.wav", 44100, 3}, {"song.wma", 44100, 2}};
    for (const auto& c : cases) {
        Handle h = OpenDecoder(g_dir + "/" + c.name);
        ChannelInfo info;
        ASSERT_TRUE(GetInfo(h, &info)) << c.name;
        EXPECT_EQ(info.rate, c.rate) << c.name;
        EXPECT_EQ(info.channels, c.channels) << c.name;
        Free(h);
    }
    Handle wma = OpenDecoder(g_dir + "/song.wma");
    ChannelInfo info;
    GetInfo(wma, &info);
    // The codec name reported is the same string that was passed to ffmpeg when the fixture was
    // made.
    EXPECT_EQ(info.codec, "wmav2");
    Free(wma);
}

TEST_F(Decoding, SixteenBitReadsGiveBackSixteenBitSources)
{
    const QString path = g_dir + "/pcm16.wav";
    lvtest::ProcessResult r =
        lvtest::Run("ffmpeg", {"-nostdin", "-loglevel", "error", "-i", path, "-f", "s16le", "-"});
    std::vector<std::int16_t> reference(std::size_t(r.out.size()) / 2);
    std::memcpy(reference.data(), r.out.constData(), reference.size() * 2);
    ASSERT_FALSE(reference.empty());
    Handle h = OpenDecoder(path);
    // 100 spare samples (50 stereo frames) past the end check that the read stops at the real end
    // and reports only the frames it filled.
    std::vector<std::int16_t> ours(reference.size() + 100);
    ASSERT_EQ(ReadInt16(h, ours.data(), std::int64_t(ours.size() / 2)), std::int64_t(reference.size() / 2));
    ours.resize(reference.size());
    EXPECT_EQ(ours, reference);
    Free(h);
}

TEST_F(Decoding, UnreadableFilesFailWithTheirCode)
{
    struct {
        QString path;
        int error;
    } cases[] = {
        {g_dir + "/garbage.mp3", ErrFileFormat},
        {g_dir + "/missing.wav", ErrFileOpen},
        {g_dir, ErrFileOpen},  // a folder
    };
    // garbage.mp3 opens but is no audio, so its code is ErrFileFormat. A missing file or a folder
    // fails earlier, with ErrFileOpen.
    for (const auto& c : cases) {
        EXPECT_EQ(OpenDecoder(c.path), 0u) << c.path.toStdString();
        EXPECT_EQ(LastError(), c.error) << c.path.toStdString();
    }
}

TEST_F(Decoding, ATruncatedFileEndsItsStream)
{
    for (const char* name : {"song.mp3", "song.aac", "pcm16.wav"}) {
        SCOPED_TRACE(name);
        QFile whole(g_dir + "/" + name);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        const QString cut = g_dir + "/cut_" + name;
        QFile half(cut);
        ASSERT_TRUE(half.open(QIODevice::WriteOnly));
        // Keeps half of each file, so the stream ends in the middle of its data.
        half.write(bytes.left(bytes.size() / 2));
        half.close();
        Handle h = OpenDecoder(cut);
        ASSERT_NE(h, 0u) << ErrorText(LastError());
        ChannelInfo info;
        GetInfo(h, &info);
        std::vector<float> block(std::size_t(4096) * info.channels);
        int reads = 0;
        // The cap of 1000 reads of 4096 frames (over 4 million frames, far beyond 1.5 s) keeps a
        // stream that never stops from hanging the test.
        while (GetState(h) == Playing && reads < 1000) {
            Read(h, block.data(), 4096);
            ++reads;
        }
        EXPECT_EQ(GetState(h), Stopped) << "a loop that reads while the stream plays ends";
        // Something must have decoded before the cut.
        EXPECT_GT(Position(h), 0);
        Free(h);
    }
}

// Garbage in the middle of a song or a cut-off end: the stream goes on past
// damaged frames to the end of what decodes, as the converter program does,
// and its length ends up as what was read.
TEST_F(Decoding, DamagedFilesDecodeAsFarAsTheConverterDecodesThem)
{
    const QString dir = lvtest::MakeTempDir("damaged") + "/";
    // 20 s of a chord with a slow tremolo, so that every second differs.
    const QStringList tone{"-f", "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*440*t)*(1+0.5*sin(2*PI*0.7*t))|"
                                                "0.3*sin(2*PI*660*t):s=44100:d=20"};
    ASSERT_TRUE(Ffmpeg(tone + QStringList{"-c:a", "libmp3lame", "-b:a", "128k", dir + "song.mp3"}));
    ASSERT_TRUE(Ffmpeg(tone + QStringList{"-c:a", "libvorbis", dir + "song.ogg"}));
    struct Case {
        const char* name;
        const char* source;
        int garbageBytes;  // written over the middle; 0: the file is cut in half instead
        // The samples are the converter's: false where libsndfile itself reads
        // on past the damage, having skipped it otherwise than FFmpeg does.
        bool converterSamples;
    } cases[] = {
        {"garbage1536.mp3", "song.mp3", 1536, true},
        {"garbage3072.mp3", "song.mp3", 3072, true},
        {"cut.mp3", "song.mp3", 0, true},
        {"garbage3072.ogg", "song.ogg", 3072, false},
        {"cut.ogg", "song.ogg", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir + c.source, path = dir + c.name;
        const qint64 half = QFileInfo(source).size() / 2;
        // Garbage overwrites `garbageBytes` bytes from the file's midpoint on; a value of 0 cuts
        // the file at that point instead.
        if (c.garbageBytes > 0) {
            ASSERT_TRUE(QFile::copy(source, path));
            ASSERT_TRUE(lvtest::DamageFile(path, half, c.garbageBytes));
        } else {
            ASSERT_TRUE(lvtest::CutFile(source, path, half));
        }
        const std::vector<float> reference = FfmpegDecode(path);
        const std::int64_t referenceFrames = std::int64_t(reference.size() / 2);
        // More than 5 s from ffmpeg shows that the damage did not end the reference decode early.
        ASSERT_GT(referenceFrames, 5 * 44100);

        Handle h = OpenDecoder(path);
        ASSERT_NE(h, 0u) << ErrorText(LastError());
        const std::int64_t said = Length(h);
        EXPECT_GT(said, 0);
        // 21 s is beyond the 20 s the song lasts, so this bound fails only on a length reported
        // past any real decode.
        EXPECT_LT(said, std::int64_t(21 * 44100)) << "a length that no decode reaches";
        const std::vector<float> ours = DecodeAll(h, 2);
        const std::int64_t frames = std::int64_t(ours.size() / 2);
        // The frame counts must agree to within 0.05 s, which is 2205 frames at 44100 Hz.
        EXPECT_NEAR(double(frames), double(referenceFrames), 0.05 * 44100) << "the rest of the song is kept";
        EXPECT_EQ(Length(h), frames) << "the length is what decoded";
        EXPECT_EQ(Position(h), frames);
        EXPECT_EQ(GetState(h), Stopped);
        // The last second sounds as in the converter's decode (sample for
        // sample where both decoders skipped the same).
        ASSERT_GE(frames, 44100);
        double energy = 0, ourEnergy = 0, difference = 0;
        // Starts at the last 44100 frames both decodes share, counted in interleaved samples. With
        // 800000 frames on each side, for example, this is sample (800000 - 44100) * 2 = 1511800.
        const std::size_t from = std::size_t(std::min(frames, referenceFrames) - 44100) * 2;
        for (std::size_t i = from; i < from + 2 * 44100; ++i) {
            energy += double(reference[i]) * reference[i];
            ourEnergy += double(ours[i]) * ours[i];
            difference += double(ours[i] - reference[i]) * (ours[i] - reference[i]);
        }
        // The right channel alone, 0.3 sin, has a mean square of 0.045, about 1985 over its 44100
        // samples. The check therefore fails only when the end is close to silent.
        EXPECT_GT(energy, 100.0) << "the reference sounds to its end";
        EXPECT_NEAR(ourEnergy / energy, 1.0, 0.2) << "ours too";
        // A difference under 1e-4 of the energy means the two decodes line up sample for sample,
        // not only in loudness.
        if (c.converterSamples) EXPECT_LT(difference, 1e-4 * energy) << "our last second is the converter's";
        // Seeking back before the damage and forward past it reads the same samples.
        for (std::int64_t k : {frames - 30000, std::int64_t(44100), frames - 50000}) {
            // k = 44100 lies well before the midpoint damage and the other two lie after it. The
            // order therefore jumps past the damage, back before it, then forward again.
            ASSERT_TRUE(Seek(h, k)) << k;
            std::vector<float> slice(2000);
            ASSERT_EQ(Read(h, slice.data(), 1000), 1000) << k;
            for (std::size_t i = 0; i < slice.size(); ++i)
                ASSERT_NEAR(slice[i], ours[std::size_t(k) * 2 + i], 1e-6) << "frame " << k << " sample " << i;
        }
        Free(h);
    }
}

TEST_F(Decoding, SeekThenReadEqualsTheSameSliceOfAFullDecode)
{
    for (const char* name : {"pcm16.wav", "song.flac", "song.ogg", "song.mp3", "song.m4a", "song.ac3", "song.wma"}) {
        SCOPED_TRACE(name);
        Handle h = OpenDecoder(g_dir + "/" + name);
        ChannelInfo info;
        ASSERT_TRUE(GetInfo(h, &info));
        const int ch = info.channels;
        const std::vector<float> full = DecodeAll(h, ch);
        // 777 comes after Length - 1000, so the last seek goes backwards.
        for (std::int64_t k : {std::int64_t(0), std::int64_t(12345), std::int64_t(50001), Length(h) - 1000,
                               std::int64_t(777)}) {  // the last one goes back
            ASSERT_TRUE(Seek(h, k)) << k;
            EXPECT_EQ(Position(h), k);
            std::vector<float> slice(std::size_t(1000) * ch);
            ASSERT_EQ(Read(h, slice.data(), 1000), 1000) << k;
            // The equality is exact: a seek must land on the very sample, not near it.
            for (std::size_t i = 0; i < slice.size(); ++i)
                ASSERT_EQ(slice[i], full[std::size_t(k) * ch + i]) << "frame " << k << " sample " << i;
        }
        // Seeking to Length itself is allowed and lands at the end; one frame past it fails with
        // ErrPosition.
        EXPECT_TRUE(Seek(h, Length(h)));
        EXPECT_FALSE(Seek(h, Length(h) + 1));
        EXPECT_EQ(LastError(), ErrPosition);
        Free(h);
    }
}

TEST_F(Decoding, MidiIsRenderedWithTheSoundFont)
{
    const QString midi = g_dir + "/tune.mid";
    ASSERT_TRUE(audiotest::WriteMidi(midi, 4));  // four quarter notes at 120 bpm: 2 s
    Handle h = OpenDecoder(midi);
    ASSERT_NE(h, 0u) << ErrorText(LastError());
    ChannelInfo info;
    GetInfo(h, &info);
    EXPECT_EQ(info.type, SourceType::Midi);
    EXPECT_EQ(info.rate, 44100);
    EXPECT_EQ(info.channels, 2);
    // The last event (2 s) plus the release, which holds all that FluidSynth's
    // own rendering of the file lets sound after it.
    EXPECT_NEAR(double(Length(h)), (2.0 + kMidiReleaseSeconds) * 44100, 0.05 * 44100);
    const QString rendered = g_dir + "/tune_fluidsynth.wav";
    // FluidSynth renders the same file with the layer's default sound font. Its output must not
    // run longer than ours, which shows that the release kept covers everything it lets sound.
    ASSERT_EQ(lvtest::Run("fluidsynth", {"-ni", "-F", rendered, "-r", "44100", DefaultSoundFont(), midi}).exitCode, 0);
    Handle reference = OpenDecoder(rendered);
    EXPECT_LE(Length(reference), Length(h));
    Free(reference);
    std::vector<float> all = DecodeAll(h, 2);
    float peak = 0.0f;
    for (float v : all) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01f) << "the notes sound";
    // 22050 frames is 0.5 s, which is float 44100 of the interleaved decode. The 200 floats
    // compared are the 100 frames read.
    EXPECT_TRUE(Seek(h, 22050));
    std::vector<float> slice(200);
    Read(h, slice.data(), 100);
    EXPECT_TRUE(std::equal(slice.begin(), slice.end(), all.begin() + 44100));
    Free(h);
    // A second open renders the file again from scratch and must give identical floats.
    h = OpenDecoder(midi);
    EXPECT_EQ(audiotest::DecodeAll(h, 2), all) << "every rendering is the same";
    Free(h);

    OpenOptions options;
    options.midiRate = 22050;
    h = OpenDecoder(midi, options);
    GetInfo(h, &info);
    EXPECT_EQ(info.rate, 22050);
    Free(h);

    // With a sound font that does not exist, OpenDecoder fails with ErrFileOpen even though the
    // MIDI file itself is there.
    options.soundFont = g_dir + "/no.sf2";
    EXPECT_EQ(OpenDecoder(midi, options), 0u);
    EXPECT_EQ(LastError(), ErrFileOpen);
}

TEST_F(Decoding, ConverterChangesRateAndChannels)
{
    Handle source = OpenDecoder(g_dir + "/pcm8.wav");  // 22050 Hz mono
    const std::int64_t sourceLength = Length(source);
    // OpenConverter takes over `source`, so that handle is invalid afterwards, as the next two
    // checks show.
    Handle h = OpenConverter(source, 44100, 2);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(Length(source), -1) << "the converter owns its source";
    EXPECT_EQ(LastError(), ErrHandle);
    ChannelInfo info;
    GetInfo(h, &info);
    EXPECT_EQ(info.rate, 44100);
    EXPECT_EQ(info.channels, 2);
    // Doubling the rate from 22050 to 44100 Hz doubles the frame count.
    EXPECT_EQ(Length(h), sourceLength * 2);
    std::vector<float> all = DecodeAll(h, 2);
    ASSERT_EQ(all.size(), std::size_t(Length(h)) * 2);
    // Mono went to both sides; a 440 Hz tone stays a 440 Hz tone.
    int crossings = 0;
    // Left must equal right in every frame. Zero crossings are counted over one second, frames
    // 22050 to 66149.
    for (std::size_t i = 0; i + 1 < all.size() / 2; ++i) {
        ASSERT_EQ(all[2 * i], all[2 * i + 1]);
        // A 440 Hz tone alone crosses zero 880 times a second, so a count above 800 shows that the
        // rate change kept the pitch and did not halve it.
        if (i >= 44100 / 2 && i < 44100 / 2 + 44100 && (all[2 * i] < 0) != (all[2 * i + 2] < 0)) ++crossings;
    }
    // The fixture is 440 Hz + 660 Hz mixed down; its zero crossings come from both.
    EXPECT_GT(crossings, 800);

    // three.wav is 1.5 s at 44100 Hz, which is 66150 frames. Mixing three channels down to one at
    // the same rate keeps that length.
    Handle stereo = OpenConverter(OpenDecoder(g_dir + "/three.wav"), 44100, 1);
    EXPECT_EQ(Length(stereo), 66150);
    Free(stereo);
    Free(h);
}

TEST_F(Decoding, DspChainRunsInsideReadsInPriorityOrder)
{
    Handle h = OpenDecoder(g_dir + "/pcm16.wav");
    std::vector<float> plain(2000);
    ASSERT_EQ(Read(h, plain.data(), 1000), 1000);
    // `plain` was read with an empty chain; the rewind makes the next read start at the same
    // frame.
    Seek(h, 0);
    // x * 2 + 1 only when the higher priority runs first.
    DspHandle twice = AddDsp(h, [](float* s, int n, int ch) { for (int i = 0; i < n * ch; ++i) s[i] *= 2.0f; }, 5);
    // Priority 5 runs before priority 1, which gives 2x + 1; the other order would give 2x + 2.
    DspHandle plusOne = AddDsp(h, [](float* s, int n, int ch) { for (int i = 0; i < n * ch; ++i) s[i] += 1.0f; }, 1);
    ASSERT_NE(twice, 0u);
    std::vector<float> processed(2000);
    ASSERT_EQ(Read(h, processed.data(), 1000), 1000);
    for (int i = 0; i < 2000; ++i) ASSERT_FLOAT_EQ(processed[i], plain[i] * 2.0f + 1.0f);
    EXPECT_TRUE(RemoveDsp(h, twice));
    // Removing the same DSP a second time fails.
    EXPECT_FALSE(RemoveDsp(h, twice));
    Seek(h, 0);
    std::int16_t pcm[2000];
    ASSERT_EQ(ReadInt16(h, pcm, 1000), 1000);
    // Only the +1.0 stage is left here. Expecting 32767 means ReadInt16 ran it too and clipped the
    // result rather than wrapping it.
    EXPECT_EQ(pcm[0], 32767) << "16-bit reads run the chain and clip";
    EXPECT_TRUE(RemoveDsp(h, plusOne));
    Free(h);
}

TEST_F(Decoding, StaleHandlesFailHarmlessly)
{
    Handle first = OpenDecoder(g_dir + "/pcm16.wav");
    ASSERT_TRUE(Free(first));
    Handle second = OpenDecoder(g_dir + "/pcm8.wav");
    // Handles carry a generation, so a freed handle does not equal the one given out next, even
    // when the slot is the same.
    ASSERT_NE(second, first) << "a reused slot has a new generation";
    float buffer[16];
    EXPECT_EQ(Read(first, buffer, 4), -1);
    EXPECT_EQ(LastError(), ErrHandle);
    EXPECT_FALSE(Seek(first, 0));
    EXPECT_FALSE(Free(first));
    EXPECT_EQ(Position(second), 0) << "the stale handle did not touch the new stream";
    // Handle 0 gives ErrHandle like a freed handle.
    EXPECT_EQ(Read(0, buffer, 4), -1);
    EXPECT_EQ(LastError(), ErrHandle);
    EXPECT_EQ(GetState(0xDEAD0001u), -1);
    // The stream type is checked before the null buffer and zero count, so the error is
    // ErrNotAvail rather than ErrHandle.
    EXPECT_EQ(PushWrite(second, nullptr, 0), -1) << "not a push stream";
    EXPECT_EQ(LastError(), ErrNotAvail);
    Free(second);
}

TEST_F(Decoding, ProbingNeedsNoDevice)
{
    // The test depends on the output device not being initialized when it starts.
    ASSERT_FALSE(GetDeviceInfo().initialized);
    Handle h = OpenDecoder(g_dir + "/song.mp3");
    EXPECT_NE(h, 0u);
    EXPECT_GT(Length(h), 0);
    Free(h);
    // Players and push streams need the output device, so without it both fail with ErrInit.
    EXPECT_EQ(OpenPlayer(g_dir + "/song.mp3"), 0u) << "playing does need one";
    EXPECT_EQ(LastError(), ErrInit);
    EXPECT_EQ(CreatePushStream(44100, 2), 0u);
    EXPECT_EQ(LastError(), ErrInit);
}

}  // namespace
