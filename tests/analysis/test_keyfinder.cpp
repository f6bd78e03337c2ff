// The key finder program on rendered songs in every key, plain and in full
// arrangements: it prints exactly one line with the key; unreadable and
// silent input print none.
#include <gtest/gtest.h>

#include <QFile>

#include "arrangement.h"
#include "songmaker.h"
#include "testsupport.h"

namespace {

QString KeyFinder() { return lvtest::BinaryDir() + "/bin/keyfinder"; }

// One parameter: tonic is 0 to 11 as AllKeys makes it, and each tonic is tried both major and
// minor, plain and arranged.
struct KeyCase {
    int tonic;
    bool minor;
    bool arranged;  // a full arrangement (else the plain song of chords, bass and melody)
};

class KeyFinderKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyFinderKeys, PrintsTheSongsKey)
{
    const KeyCase c = GetParam();
    const QString folder = lvtest::MakeTempDir("key");
    QString wav;
    if (c.arranged) {
        // Varied tempi, styles, instruments, with and without drums.
        lvtest::ArrangementSpec spec;
        spec.tonic = c.tonic;
        spec.minor = c.minor;
        // The tempo spreads over the cases: tonic 0 major gives 70, tonic 5 minor gives 70 + 45 +
        // 13 = 128, and tonic 11 minor gives 182.
        spec.bpm = 70 + 9 * c.tonic + (c.minor ? 13 : 0);
        spec.seconds = 30;
        // Drums are left out where tonic % 3 is 1, that is for tonics 1, 4, 7 and 10, so a third
        // of the arrangements have none.
        spec.drums = c.tonic % 3 != 1;
        // Seeds never repeat: majors get 20 to 31 and minors get 60 to 71.
        spec.seed = unsigned(c.tonic + (c.minor ? 60 : 20));
        QString what;
        wav = lvtest::MakeArrangedSong(folder, "song", spec, 44100, &what);
        // The description goes into the test report, so a wrong key can be traced to the
        // arrangement that produced it.
        RecordProperty("arrangement", what.toStdString());
    } else {
        lvtest::SongSpec spec;
        spec.tonic = c.tonic;
        spec.minor = c.minor;
        // Tempi run from 96 to 140, and the variant cycles through 0, 1 and 2 with the tonic.
        spec.bpm = 96 + 4 * c.tonic;
        spec.variant = c.tonic % 3;
        wav = lvtest::MakeRenderedSong(folder, "song", spec);
    }
    // An empty path means rendering failed, and the program must not be run on nothing.
    ASSERT_FALSE(wav.isEmpty());
    const lvtest::ProcessResult r = lvtest::Run(KeyFinder(), {"--audio_file", wav});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // The whole of stdout is compared, so any extra output, a second line or a missing line end
    // fails the test.
    EXPECT_EQ(r.out.toStdString(), ("keyfinder - detectedKey:" + lvtest::KeyName(c.tonic, c.minor) + "\n").toStdString());
}

// Yields 24 cases, the twelve majors first and then the twelve minors.
std::vector<KeyCase> AllKeys(bool arranged)
{
    std::vector<KeyCase> keys;
    for (int minor = 0; minor < 2; ++minor)
        for (int tonic = 0; tonic < 12; ++tonic) keys.push_back({tonic, minor != 0, arranged});
    return keys;
}

// gtest rejects duplicate parameter names, so the name of each key has to differ across the 24
// cases.
std::string KeyCaseName(const ::testing::TestParamInfo<KeyCase>& info)
{
    return lvtest::KeyName(info.param.tonic, info.param.minor).toStdString();
}

INSTANTIATE_TEST_SUITE_P(AllKeys, KeyFinderKeys, ::testing::ValuesIn(AllKeys(false)), KeyCaseName);
// Full arrangements in all 24 keys: minor keys as often right as major ones.
INSTANTIATE_TEST_SUITE_P(Arranged, KeyFinderKeys, ::testing::ValuesIn(AllKeys(true)), KeyCaseName);

TEST(KeyFinderInput, NoKeyLineWithoutAUsableSong)
{
    const QString folder = lvtest::MakeTempDir("bad");
    const QString text = folder + "/not audio.wav";
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file starts like a WAV header but has nothing after it.
    f.write("RIFF nothing to hear here");
    f.close();
    const QString silent = folder + "/silence.wav";
    ASSERT_TRUE(lvtest::MakeSox(silent, {"trim", "0", "5"}));
    const QString shortSong = folder + "/short.wav";
    // A tone lasting only 0.2 seconds.
    ASSERT_TRUE(lvtest::MakeSox(shortSong, {"synth", "0.2", "sine", "440"}));

    const struct {
        QStringList args;
        const char* what;
    } rows[] = {
        {{"--audio_file", text}, "not a sound file"},
        {{"--audio_file", folder + "/missing.wav"}, "missing file"},
        {{"--audio_file", silent}, "silence"},
        {{"--audio_file", shortSong}, "shorter than one frame"},
        {{}, "no file named"},
    };
    // Each unusable input must give a nonzero exit status, no key line, and some message on
    // stderr.
    for (const auto& row : rows) {
        const lvtest::ProcessResult r = lvtest::Run(KeyFinder(), row.args);
        EXPECT_NE(r.exitCode, 0) << row.what;
        EXPECT_FALSE(r.out.contains("detectedKey")) << row.what;
        EXPECT_FALSE(r.err.isEmpty()) << row.what;
    }
}

}  // namespace
