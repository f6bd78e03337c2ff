// The Qt side of the song analyses against real processes: stand-in key
// finders and notation programs (shell scripts on a private search path),
// the real key finder on a rendered song, the reduced copies, and the
// helper-program state file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <sndfile.h>

#include "analysiscopies.h"
#include "arrangement.h"
#include "configuration.h"
#include "keyfinderprocessor.h"
#include "musescoreprocessor.h"
#include "postinstall.h"
#include "songanalysis.h"
#include "songmaker.h"
#include "testsupport.h"

namespace {

// A folder put in front of the search path for the life of the object.
class SearchPath {
public:
    SearchPath() : folder(lvtest::MakeTempDir("bin")), saved(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(folder) + ":" + saved);
    }
    // This restores the saved PATH even after isolate(), so later tests see the original search
    // path.
    ~SearchPath() { qputenv("PATH", saved); }
    // Only this folder and the system's: no build folder with the real programs.
    void isolate() { qputenv("PATH", QFile::encodeName(folder) + ":/usr/bin:/bin"); }
    // The file gets a shell line and owner execute rights. A failed open ends only this helper,
    // through the ASSERT, and not the calling test.
    void addProgram(const QString& name, const QByteArray& script) const
    {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + script);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString folder;

private:
    const QByteArray saved;
};

// Qt events are handled in slices of 20 ms, so process output and signals get delivered while
// waiting. The last check is repeated so that a condition met right at the deadline still counts.
// With a predicate that is always false, this becomes a plain wait that still delivers events.
bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The path is returned so it can be passed inline. The open result is not checked, and the file is
// closed when f goes out of scope.
QString WriteText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// Sharps come back as flats (F#m gives Gbm), and B# and Cb are folded to C and B. Spaces and a
// trailing carriage return are trimmed. An H, an empty key, a suffix such as maj, a second line,
// any text before the prefix, or a capitalised prefix all yield no key.
TEST(KeyLine, OnlyAWholeKeyLineCounts)
{
    const struct {
        const char* line;
        const char* key;
    } rows[] = {
        {"keyfinder - detectedKey:Abm", "Abm"},  {"keyfinder - detectedKey:F#m", "Gbm"},
        {"keyfinder - detectedKey: C ", "C"},    {"keyfinder - detectedKey:B#", "C"},
        {"keyfinder - detectedKey:Cb", "B"},     {"keyfinder - detectedKey:E\r", "E"},
        {"keyfinder - detectedKey:H", ""},       {"keyfinder - detectedKey:", ""},
        {"keyfinder - detectedKey:Cmaj", ""},    {"keyfinder - detectedKey:C\nAm", ""},
        {"note: keyfinder - detectedKey:C", ""}, {"Keyfinder - detectedKey:C", ""},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(KeyFinderProcessor::ParseKeyLine(row.line), QString(row.key)) << row.line;
}

// The stand-in key finder runs the "audio file" as a script, so each case
// says in its file what the program prints and does.
TEST(KeyFinderProcess, KeysFromWhatTheProgramPrints)
{
    SearchPath path;
    path.addProgram("keyfinder", "[ \"$1\" = --audio_file ] || exit 9\nexec sh \"$2\"\n");
    const QString dir = lvtest::MakeTempDir("runs");
    const struct {
        const char* script;
        const char* key;  // "" : no key, keyNotFound instead
    } rows[] = {
        {"echo 'keyfinder - detectedKey:F#m'", "Gbm"},
        {"echo 'loading...'; echo 'keyfinder - detectedKey:Bb'; sleep 30", "Bb"},  // killed once the key is read
        {"printf 'keyfinder - detec'; sleep 0.3; printf 'tedKey:Ab\\n'", "Ab"},     // one line over two writes
        {"printf 'keyfinder - detectedKey:Dm'", "Dm"},                              // no line end before the end
        {"echo nothing to say", ""},
        {"echo 'keyfinder - detectedKey:Xyz'", ""},
        {"kill -SEGV $$", ""},
        {"exit 3", ""},
    };
    QWidget owner;
    for (const auto& row : rows) {
        // A new recorder for each row catches any message box, and the end of the row requires
        // that none was asked for.
        lvtest::MessageRecorder messages;
        KeyFinderProcessor finder(&owner);
        QSignalSpy keys(&finder, &KeyFinderProcessor::decodingFinished);
        QSignalSpy none(&finder, &KeyFinderProcessor::keyNotFound);
        finder.findKey(WriteText(dir + "/case.sh", row.script));
        // The wait ends when either signal arrives, for at most 20 seconds.
        ASSERT_TRUE(WaitFor([&] { return keys.count() + none.count() > 0; })) << row.script;
        // A further 100 ms catches a second signal that must not come.
        WaitFor([] { return false; }, 100);  // nothing more arrives
        if (*row.key) {
            ASSERT_EQ(keys.count(), 1) << row.script;
            EXPECT_EQ(keys.at(0).at(0).toString(), QString(row.key)) << row.script;
            EXPECT_EQ(none.count(), 0);
        } else {
            EXPECT_EQ(keys.count(), 0) << row.script;
            EXPECT_EQ(none.count(), 1) << row.script;
        }
        // After every outcome the process has ended, including the one killed once its key was
        // read.
        EXPECT_FALSE(finder.isRunning());
        EXPECT_TRUE(messages.requests().empty());
    }
}

// The second findKey arrives while the slow script is still sleeping.
TEST(KeyFinderProcess, ANewRunStopsTheOldOneAndAMissingProgramIsSaidOnce)
{
    SearchPath path;
    path.addProgram("keyfinder", "exec sh \"$2\"\n");
    const QString dir = lvtest::MakeTempDir("runs");
    QWidget owner;
    KeyFinderProcessor finder(&owner);
    QSignalSpy keys(&finder, &KeyFinderProcessor::decodingFinished);
    QSignalSpy none(&finder, &KeyFinderProcessor::keyNotFound);
    finder.findKey(WriteText(dir + "/slow.sh", "sleep 2; echo 'keyfinder - detectedKey:C'"));
    finder.findKey(WriteText(dir + "/fast.sh", "echo 'keyfinder - detectedKey:Em'"));
    ASSERT_TRUE(WaitFor([&] { return keys.count() > 0; }));
    // The 2.5 s wait outlasts the slow script's 2 s sleep, so its C would show up here if the
    // first run had not been stopped.
    WaitFor([] { return false; }, 2500);
    ASSERT_EQ(keys.count(), 1);
    EXPECT_EQ(keys.at(0).at(0).toString(), "Em");
    EXPECT_EQ(none.count(), 0);

    // Stopped: nothing at all.
    finder.findKey(WriteText(dir + "/slow2.sh", "sleep 1; echo 'keyfinder - detectedKey:C'"));
    finder.stop();
    // The 1.5 s wait outlasts the 1 s sleep, so a stopped run that still reported would be seen.
    WaitFor([] { return false; }, 1500);
    EXPECT_EQ(keys.count(), 1);
    EXPECT_EQ(none.count(), 0);

    // No key finder anywhere: the alert, until "Don't show this message again" is ticked.
    path.isolate();
    QFile::remove(path.folder + "/keyfinder");
    ASSERT_TRUE(InitConfiguration());
    gsettings->setValue("Lorvane 5/DontShowKeyFinderAlert", false);
    // Every box is answered with its check box ticked, which sets the setting to true. That is why
    // checkProgram right after findKey adds no second message.
    lvtest::MessageRecorder messages([](const MessageRequest&) {
        MessageAnswer a;
        a.checked = true;
        return a;
    });
    finder.findKey(dir + "/song.wav");
    EXPECT_FALSE(finder.checkProgram());
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].text,
              "Couldn't find KeyFinder App: \"" + QCoreApplication::applicationDirPath() + "/keyfinder\"");
    EXPECT_EQ(messages.requests()[0].checkBoxText, "Don't show this message again");
    EXPECT_TRUE(gsettings->value("Lorvane 5/DontShowKeyFinderAlert").toBool());
    // A missing program must not report a key either.
    EXPECT_EQ(keys.count(), 1);
}

TEST(NotationProgram, ScorePathsFromItsOutputLines)
{
    SearchPath path;
    const QString dir = lvtest::MakeTempDir("score");
    const QString args = dir + "/args.txt";
    path.addProgram("musescore3", QString("{ echo \"count=$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > '%1'\n"
                                          "echo 'starting'\n"
                                          "echo 'saved --lv_out: /not/this.mscz'\n"
                                          "printf -- '--lv_out: /songs/A score.mscz\\n--lv_out: /songs/b.mscz\\n'\n"
                                          "printf -- '--lv_o'; sleep 0.3; printf -- 'ut: /songs/c.mscz'\n")
                                      .arg(args)
                                      .toUtf8());
    QWidget owner;
    MuseScoreProcessor processor(&owner);
    QSignalSpy saved(&processor, &MuseScoreProcessor::scoreFileSaved);
    // An empty score path must pass no argument at all (count=0), not an empty one.
    for (const QString& score : {dir + "/Song score.mscz", QString()}) {
        saved.clear();
        QFile::remove(args);
        processor.openInMuseScore(score);
        ASSERT_TRUE(WaitFor([&] { return saved.count() == 3; }));
        EXPECT_EQ(saved.at(0).at(0).toString(), "/songs/A score.mscz");
        EXPECT_EQ(saved.at(1).at(0).toString(), "/songs/b.mscz");
        EXPECT_EQ(saved.at(2).at(0).toString(), "/songs/c.mscz");
        QFile f(args);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()), score.isEmpty() ? "count=0\n" : "count=1\n[" + score + "]\n");
    }

    // Missing: the alert, ticked away for good.
    path.isolate();
    QFile::remove(path.folder + "/musescore3");
    ASSERT_TRUE(InitConfiguration());
    gsettings->setValue("Lorvane 5/DontShowMuseScoreAlert", false);
    lvtest::MessageRecorder messages([](const MessageRequest&) {
        MessageAnswer a;
        a.checked = true;
        return a;
    });
    processor.openInMuseScore(QString());
    // The second call finds the tick already stored and shows nothing.
    processor.openInMuseScore(QString());
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_TRUE(messages.requests()[0].text.startsWith("Couldn't find MuseScore App: \""));
    EXPECT_TRUE(messages.requests()[0].text.endsWith("/MuseScore/bin/MuseScore\""));
}

// Starts from the service's automatic answer and picks No whenever No is offered.
static MessageAnswer AnsweringNo(const MessageRequest& r)
{
    MessageAnswer a = MessageService::automaticAnswer(r);
    if (r.buttons & QMessageBox::No) a.button = QMessageBox::No;
    return a;
}

// The state file across starts, and the offers answered No.
TEST(HelperPrograms, StateFileAndOffers)
{
    SearchPath path;
    path.isolate();
    ASSERT_TRUE(InitConfiguration());
    const QString state = PostInstall::stateFilePath();
    const struct {
        const char* before;  // nullptr: no state file
        bool keyFinder;      // installed on disk
        bool notation;
        int notes;           // offers shown at start-up
        const char* after;
    } rows[] = {
        {nullptr, false, false, 1, "1~0~0"},  // first start: the key finder is missing
        {"1~1", false, false, 1, "1~0~0"},    // two parts: ignored, a first start again
        {"1~0~0", false, true, 0, "1~0~1"},   // installed between two runs: noticed silently
        {"1~1~1", false, false, 0, "1~0~0"},  // gone since: flags cleared
        {"0~0~0", true, false, 0, "1~1~0"},   // first run with the key finder there: nothing to say
    };
    QWidget owner;
    for (const auto& row : rows) {
        // Each row starts without a state file and with the program folder emptied.
        QFile::remove(state);
        if (row.before) WriteText(state, row.before);
        QFile::remove(path.folder + "/keyfinder");
        QFile::remove(path.folder + "/musescore3");
        if (row.keyFinder) path.addProgram("keyfinder", "exit 0\n");
        if (row.notation) path.addProgram("musescore3", "exit 0\n");
        lvtest::MessageRecorder messages(AnsweringNo);
        PostInstall post(&owner);
        post.firstRunCheck();
        EXPECT_EQ(int(messages.requests().size()), row.notes) << (row.before ? row.before : "none");
        // Only the first offer's title is checked.
        if (row.notes) EXPECT_EQ(messages.requests()[0].title, "Key Determination");
        QFile f(state);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()), QString(row.after)) << (row.before ? row.before : "none");
        EXPECT_EQ(post.isKeyFinderInstalled(), row.keyFinder);
    }

    // Sheet music asked for without the notation program: the offer, and
    // nothing more after a No; installed since, it is found.
    QFile::remove(path.folder + "/musescore3");
    lvtest::MessageRecorder messages(AnsweringNo);
    PostInstall post(&owner);
    // The notation program is missing here, so the call returns false and shows one offer.
    EXPECT_FALSE(post.isMuseScoreAvailable());
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].title, "Muse Score");
    path.addProgram("musescore3", "exit 0\n");
    // Once installed it is found, and the earlier No brings no second offer.
    EXPECT_TRUE(post.isMuseScoreAvailable());
    EXPECT_EQ(messages.requests().size(), 1u);
}

// Only the header is read. A failed open ends only this helper through the ASSERT, so the caller
// goes on with the values unset. Every copy must be 16-bit PCM WAV.
void Frames(const QString& path, int* rate, int* channels, qint64* frames)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << path.toStdString();
    sf_close(f);
    *rate = info.samplerate;
    *channels = info.channels;
    *frames = info.frames;
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

TEST(AnalysisCopies, MonoAtReducedRatesAndNothingLeftWhenStopped)
{
    const QString dir = lvtest::MakeTempDir("copies");
    const struct {
        int rate;
        int keyRate;
    } rows[] = {{44100, kKeyCopyRate}, {48000, kKeyCopyRate}, {22050, kKeyCopyRate}, {96000, kKeyCopyRate},
                {8000, kKeyCopyRate}, {32000, kKeyCopyRate}};
    for (const auto& row : rows) {
        const QString song = dir + "/song.wav";
        // A stereo tone lasting 3 seconds at the row's rate; the 8000 row checks a source below
        // the copy rates as well.
        ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "3", "sine", "440"}, row.rate, 2));
        const QString key = dir + "/k.wav", bpm = dir + "/b.wav";
        ASSERT_EQ(MakeAnalysisCopies(QFile::encodeName(song).toStdString(), QFile::encodeName(key).toStdString(),
                                     QFile::encodeName(bpm).toStdString(), {}, {}),
                  AnalysisCopyResult::Made);
        int rate = 0, channels = 0;
        qint64 frames = 0;
        Frames(key, &rate, &channels, &frames);
        EXPECT_EQ(rate, row.keyRate);
        EXPECT_EQ(channels, 1);
        // A slack of 2 frames allows for resampler rounding, against 3 × the rate.
        EXPECT_NEAR(frames, 3 * row.keyRate, 2);
        Frames(bpm, &rate, &channels, &frames);
        EXPECT_EQ(rate, kBpmCopyRate);
        EXPECT_EQ(channels, 1);
        EXPECT_NEAR(frames, 3 * kBpmCopyRate, 2);
        // The rate that AnalysisRatesFor reports must match what was written.
        EXPECT_EQ(AnalysisRatesFor(row.rate).keyRate, row.keyRate);
    }
    // A stop halfway, and a source that cannot be read: no copies left.
    const QString song = dir + "/long.wav";
    ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "30", "sine", "440"}));
    const std::string key = QFile::encodeName(dir + "/k2.wav").toStdString();
    const std::string bpm = QFile::encodeName(dir + "/b2.wav").toStdString();
    int seen = 0;
    // The stop check turns true once the progress callback has stored 40 or more, so the copy
    // stops part-way through the 30 s source.
    EXPECT_EQ(MakeAnalysisCopies(QFile::encodeName(song).toStdString(), key, bpm, [&seen] { return seen >= 40; },
                                 [&seen](int p) { seen = p; }),
              AnalysisCopyResult::Stopped);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(key)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(bpm)));
    // A source that cannot be read gives Failed and leaves no key copy behind.
    EXPECT_EQ(MakeAnalysisCopies(key + ".missing", key, bpm, {}, {}), AnalysisCopyResult::Failed);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(key)));
}

// The key the window shows comes from the key copy, made at one rate
// whatever the song's: a song and its copies at 8-96 kHz (resampled with
// sox) give the same key, through the copies and the real key finder.
TEST(AnalysisCopies, SameKeyAtEverySampleRate)
{
    const struct {
        const char* what;
        int tonic;
        bool minor;
        double bpm;
        bool drums;
        unsigned seed;
    } rows[] = {{"C minor with drums", 0, true, 92, true, 41}, {"A major without drums", 9, false, 118, false, 42}};
    const QString keyFinder = lvtest::BinaryDir() + "/bin/keyfinder";
    for (const auto& row : rows) {
        const QString dir = lvtest::MakeTempDir("keyrates");
        lvtest::ArrangementSpec spec;
        spec.tonic = row.tonic;
        spec.minor = row.minor;
        spec.bpm = row.bpm;
        spec.drums = row.drums;
        spec.seconds = 30;
        spec.seed = row.seed;
        QString what;
        const QString song = lvtest::MakeArrangedSong(dir, "song", spec, 44100, &what);
        ASSERT_FALSE(song.isEmpty()) << row.what;
        // 44100 Hz comes first as the baseline; the key and BPM copies are overwritten at each
        // rate.
        for (int rate : {44100, 8000, 22050, 48000, 96000}) {
            const QString copy = dir + QString("/at%1.wav").arg(rate);
            // Resampling needs sox on the search path.
            ASSERT_EQ(lvtest::Run("sox", {song, "-r", QString::number(rate), copy}).exitCode, 0);
            const QString key = dir + "/k.wav", bpm = dir + "/b.wav";
            ASSERT_EQ(MakeAnalysisCopies(QFile::encodeName(copy).toStdString(), QFile::encodeName(key).toStdString(),
                                         QFile::encodeName(bpm).toStdString(), {}, {}),
                      AnalysisCopyResult::Made);
            const lvtest::ProcessResult r = lvtest::Run(keyFinder, {"--audio_file", key});
            EXPECT_EQ(r.out.toStdString(), ("keyfinder - detectedKey:" + lvtest::KeyName(row.tonic, row.minor) + "\n").toStdString())
                << row.what << " (" << what.toStdString() << ") at " << rate << " Hz";
            // Each resampled source is removed before the next rate.
            QFile::remove(copy);
        }
    }
}

// The whole road with the real key finder: BPM and key of a rendered song,
// the copies gone afterwards; a second song started at once replaces the first.
TEST(SongAnalysisRun, BpmAndKeyOfTheLatestSongOnly)
{
    SearchPath path;
    // Putting the build's bin folder first makes the real key finder the one found, and SearchPath
    // restores the old PATH afterwards.
    qputenv("PATH", QFile::encodeName(lvtest::BinaryDir() + "/bin:") + qgetenv("PATH"));
    const QString dir = lvtest::MakeTempDir("run");
    lvtest::SongSpec first;
    first.tonic = 2;
    first.bpm = 100;
    first.bars = 18;
    lvtest::SongSpec second;
    second.tonic = 9;
    second.minor = true;
    second.bpm = 126;
    second.bars = 22;
    const QString a = lvtest::MakeRenderedSong(dir, "a", first);
    const QString b = lvtest::MakeRenderedSong(dir, "b", second);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());

    lvtest::MessageRecorder messages;
    QWidget window;
    CSongAnalysis analysis(&window);
    QSignalSpy bpm(&analysis, &CSongAnalysis::bpmDetected);
    QSignalSpy key(&analysis, &CSongAnalysis::keyDetected);
    analysis.start(a, dir + "/a_Key.wav", dir + "/a_BPM.wav");
    // The second start replaces the first at once, so every result must come from song b.
    analysis.start(b, dir + "/b_Key.wav", dir + "/b_BPM.wav");
    ASSERT_TRUE(WaitFor([&] { return !analysis.isBusy(); }, 60000));
    // An extra 300 ms catches any late signal from the replaced run.
    WaitFor([] { return false; }, 300);
    ASSERT_EQ(bpm.count(), 1);
    const BpmChoice choice = bpm.at(0).at(0).value<BpmChoice>();
    EXPECT_TRUE(choice.known);
    // 126 and the "Am" below are the tempo and key that song b was made with (tonic 9, minor).
    EXPECT_EQ(choice.bpm, 126);
    EXPECT_FALSE(choice.ask);
    ASSERT_EQ(key.count(), 1);
    EXPECT_EQ(key.at(0).at(0).toString(), "Am");
    // The copies of both the replaced run and the finished run must be gone.
    for (const char* copy : {"/a_Key.wav", "/a_BPM.wav", "/b_Key.wav", "/b_BPM.wav"})
        EXPECT_FALSE(QFileInfo::exists(dir + copy)) << copy;
    EXPECT_TRUE(messages.requests().empty());

    // Stopped while working: no report, no copies.
    analysis.start(a, dir + "/a_Key.wav", dir + "/a_BPM.wav");
    // The stop comes immediately after the start, while the run is still working.
    analysis.stop();
    WaitFor([] { return false; }, 1500);
    EXPECT_EQ(bpm.count(), 1);
    EXPECT_EQ(key.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir + "/a_Key.wav"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/a_BPM.wav"));
}

}  // namespace
