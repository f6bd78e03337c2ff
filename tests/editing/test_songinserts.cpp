// Paste, the format and channel conversions, click and pop removal, reverb on
// a section and the click track on the real window: each checked sample by
// sample (or by soxi), with its loops and markers, as one undo step whose
// undo and redo bring back the exact files; and the refusals that change
// nothing.
#include "../mainwindow/windowfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QClipboard>
#include <QDir>
#include <QProgressDialog>
#include <QRadioButton>
#include <QSlider>

#include "changereverbdlg.h"
#include "channeleditdlg.h"
#include "clickpopremovaldlg.h"
#include "effects.h"
#include "looprecord.h"
#include "songeditsupport.h"
#include "songopener.h"
#include "stretchplayer.h"
#include "wavectrl.h"

using lvwin::window;
using namespace songedit;

namespace {

// Runs edits through the shared main window, then reads the new working file back and compares it
// with what the test expects. The expected result is a copy of the original Samples with the row's
// insert applied, or a check on soxi's report. SetUpTestSuite opens one window and writes a mono
// and a stereo ramp once. Each case reopens one of them through openWithOverlays, so it starts
// with the same markers, loop and 0.4 s position. Handlers for dialogs and message boxes are
// registered before the menu call that opens them, and expectOneUndoStep then walks undo and redo
// from the edited state.
constexpr int kRate = 22050;
// At 22050 Hz this is about 1.18 s, so the 0.8 s marker and the loop ending at 0.9 s both lie
// inside the song.
constexpr int kFrames = 26000;
// The paste test shifts later markers, the loop and the play position by exactly this 0.1.
constexpr int kClipFrames = 2205;  // 0.1 s
// The largest left value is 28000 + 2204 = 30204, which is still below 32768, so the clip fits in
// 16 bits without clipping.
constexpr int kClipFirst = 28000;  // clip samples never equal song samples
// With the position at 0.4 s, a paste there moves only the 0.8 marker, while a paste at the
// beginning moves all three.
const std::vector<double> kMarkers = {0.1, 0.3, 0.8};
// The whole loop lies after 0.4 s, so every paste that shifts audio moves both of its ends.
const std::pair<double, double> kLoop = {0.6, 0.9};

// A clip: left kClipFirst + i, right half of that (so a mix differs from both).
QString makeClip(const QString& path, int channels, int rate = kRate, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
{
    CSoundFile file;
    EXPECT_TRUE(file.openWrite(path, rate, channels, format));
    std::vector<double> samples;
    for (int i = 0; i < kClipFrames; ++i) {
        // Values are the integers of clipLeft and clipRight divided by 32768; the paste test reads
        // them back as integers and compares them within one step.
        samples.push_back((kClipFirst + i) / 32768.0);
        // The integer division happens before scaling, as in clipRight: frame 1 gives 28001 / 2 =
        // 14000.
        if (channels == 2) samples.push_back((kClipFirst + i) / 2 / 32768.0);
    }
    // The count is in frames; a stereo vector holds 2 * kClipFrames interleaved values.
    EXPECT_TRUE(file.write(samples.data(), kClipFrames));
    return path;
}

// The expected integers of the clip's left or only channel, from 28000 to 30204.
std::vector<int> clipLeft()
{
    std::vector<int> v;
    for (int i = 0; i < kClipFrames; ++i) v.push_back(kClipFirst + i);
    return v;
}
// The truncated half that makeClip writes to the right channel.
std::vector<int> clipRight()
{
    std::vector<int> v;
    for (int i = 0; i < kClipFrames; ++i) v.push_back((kClipFirst + i) / 2);
    return v;
}
// The mean of left and right, rounded half away from zero by lround. Frame 0 gives (28000 + 14000)
// / 2 = 21000, and frame 1 gives 42001 / 2 = 21000.5, which rounds to 21001. The mixer may round
// the other way, which the paste test's tolerance of 1 allows.
std::vector<int> clipMix()
{
    std::vector<int> v;
    for (int i = 0; i < kClipFrames; ++i) v.push_back(int(std::lround(((kClipFirst + i) + (kClipFirst + i) / 2) / 2.0)));
    return v;
}

// The position is clamped to the vector's size, so an insert at or past the end appends; at =
// 26000 on a 26000-frame channel appends the clip.
void insertAt(std::vector<int>& v, size_t at, const std::vector<int>& what)
{
    v.insert(v.begin() + long(std::min(at, v.size())), what.begin(), what.end());
}

// Every test shares one window and the two ramp paths stored by song(); each case reopens a song
// before it edits.
class SongInsertsTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        lvwin::openWindow("inserts", 1);
        // The setting is written before loadSettings, so the window reads it.
        gsettings->setValue("Lorvane 5/chordDetectionOn", 0);
        lvwin::window().loadSettings(false);
        const QString dir = lvwin::shared().dir;
        // Indexed by channel count, so that song(r.songChannels) picks the layout a row names.
        song(2) = makeRamp(dir + "/ramp stereo.wav", 2, kRate, kFrames);
        song(1) = makeRamp(dir + "/ramp mono.wav", 1, kRate, kFrames);
    }
    static void TearDownTestSuite() { lvwin::closeWindow(); }
    // A function-local static array keeps both paths for the whole suite; index 0 is never set.
    static QString& song(int channels)
    {
        static QString paths[3];
        return paths[channels];
    }

protected:
    // Every edit starts from the same state: the markers and loop from kMarkers and kLoop, no
    // highlight, and the position at 0.4 s, which is where the paste rows insert.
    static void openWithOverlays(const QString& path)
    {
        openWithMarkersAndLoop(path, kMarkers, kLoop);
        window().getChart()->SetSelection(-1, -1);
        window().changePlayPosition(0.4);
    }
    // The edit made one undo step; undo brings back `original` exactly, redo
    // the edited file; the chart and the panel follow the song each time.
    static void expectOneUndoStep(const QString& before, const Samples& original, int steps)
    {
        // The caller must take `before`, `original` and `steps` before the edit. Each edit writes
        // a new working file, so ASSERT_NE stops on an edit that wrote nothing.
        MainWindow& w = window();
        const QString after = w.getWorkFiles().GetWorkFilePath();
        ASSERT_NE(after, before);
        EXPECT_EQ(w.recordedChanges().size(), steps + 1);
        expectChartFollowsTheSong("after the edit");
        // The edited samples are read before undo, so the file that redo brings back can be
        // compared with them.
        const Samples edited = readSamples(after);
        ASSERT_TRUE(w.processUndo(true));
        EXPECT_EQ(w.getWorkFiles().GetWorkFilePath(), before);
        EXPECT_TRUE(readSamples(before) == original);
        expectChartFollowsTheSong("after undo");
        ASSERT_TRUE(w.processRedo(true));
        EXPECT_EQ(w.getWorkFiles().GetWorkFilePath(), after);
        EXPECT_TRUE(readSamples(after) == edited);
        expectChartFollowsTheSong("after redo");
    }
};


// Song layout x clip layout x the channel edit dialog's choices.
TEST_F(SongInsertsTest, PasteInsertsTheClipAsChosen)
{
    MainWindow& w = window();
    // One paste case: the song and clip layouts, the dialog's choices, and how `expected` edits a
    // copy of the original at the insert frame.
    struct Row {
        const char* name;
        int songChannels, clipChannels;
        const char* channelButton;  // null: the channel choice is disabled
        bool sync;
        const char* positionButton;
        std::function<void(Samples&, size_t at)> expected;
        bool shifts;  // loops and markers move with the audio
    };
    // The song's length in frames, where rbEnd appends the clip.
    const size_t end = kFrames;
    // Fills the channel that gets no clip when sync keeps both channels the same length.
    const std::vector<int> silence(kClipFrames, 0);
    const std::vector<Row> rows = {
        {"stereo into stereo at the position", 2, 2, nullptr, true, "rbCurrentPosition",
         [](Samples& s, size_t at) { insertAt(s.left, at, clipLeft()), insertAt(s.right, at, clipRight()); }, true},
        {"mono into the left channel in sync", 2, 1, "rbLeft", true, "rbCurrentPosition",
         [&](Samples& s, size_t at) { insertAt(s.left, at, clipLeft()), insertAt(s.right, at, silence); }, true},
        {"mono into the right channel in sync at the beginning", 2, 1, "rbRight", true, "rbBeginning",
         [&](Samples& s, size_t) { insertAt(s.left, 0, silence), insertAt(s.right, 0, clipLeft()); }, true},
        {"mono into the right channel alone", 2, 1, "rbRight", false, "rbCurrentPosition",
         [&](Samples& s, size_t at) {
             // Without sync, only the right channel grows at the position.
             insertAt(s.right, at, clipLeft());
             // The left channel is padded with zeros at its end to the new length, and this row
             // expects no shift of loops or markers.
             s.left.resize(s.right.size(), 0);
         },
         false},
        {"mono into both channels at the end", 2, 1, "rbBoth", false, "rbEnd",
         [&](Samples& s, size_t) { insertAt(s.left, end, clipLeft()), insertAt(s.right, end, clipLeft()); }, true},
        {"stereo's left into mono", 1, 2, "rbLeft", true, "rbCurrentPosition",
         [](Samples& s, size_t at) { insertAt(s.left, at, clipLeft()); }, true},
        {"stereo's right into mono at the beginning", 1, 2, "rbRight", true, "rbBeginning",
         [](Samples& s, size_t) { insertAt(s.left, 0, clipRight()); }, true},
        {"stereo mixed into mono", 1, 2, "rbBoth", true, "rbCurrentPosition",
         [](Samples& s, size_t at) { insertAt(s.left, at, clipMix()); }, true},
    };
    const QString dir = lvwin::shared().dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        openWithOverlays(song(r.songChannels));
        // The clip file for each channel count is rewritten in every row that uses it.
        const QString clip = makeClip(dir + QString("/clip%1.wav").arg(r.clipChannels), r.clipChannels);
        // The paste takes the clip's path from this clipboard text.
        QApplication::clipboard()->setText("LV3Copy: " + clip);
        const QString before = w.getWorkFiles().GetWorkFilePath();
        const Samples original = readSamples(before);
        const int steps = w.recordedChanges().size();
        const double position = w.playPositionSeconds();
        // The insert frame: 0.4 s x 22050 = 8820.
        const size_t at = size_t(position * kRate);
        bool channelChoiceShown = false;
        // Only the rows with a channelButton expect the channel choice to be enabled. The sync box
        // is set only when the dialog enables it.
        whenDialog<CChannelEditDlg>([&](CChannelEditDlg* d) {
            channelChoiceShown = d->findChild<QRadioButton*>("rbLeft")->isEnabled();
            if (r.channelButton) d->findChild<QRadioButton*>(r.channelButton)->click();
            auto* sync = d->findChild<QCheckBox*>("cbMantainSync");
            if (sync->isEnabled()) sync->setChecked(r.sync);
            d->findChild<QRadioButton*>(r.positionButton)->click();
            clickButton(d, "btnOk");
        });
        // A recorder without an answer function; this paste must raise no box.
        lvtest::MessageRecorder boxes;
        w.onMenu_paste();
        EXPECT_TRUE(boxes.requests().empty());
        EXPECT_EQ(channelChoiceShown, r.channelButton != nullptr);

        Samples want = original;
        r.expected(want, at);
        const Samples got = readSamples(w.getWorkFiles().GetWorkFilePath());
        ASSERT_EQ(got.left.size(), want.left.size());
        ASSERT_EQ(got.right.size(), want.right.size());
        // Within one step of 16 bits (the mix of two channels rounds).
        for (size_t i = 0; i < want.left.size(); ++i) {
            ASSERT_NEAR(got.left[i], want.left[i], 1) << "left frame " << i;
            if (!want.right.empty()) ASSERT_NEAR(got.right[i], want.right[i], 1) << "right frame " << i;
        }
        // The engine must report the same length as the file, not the length from before the
        // paste.
        EXPECT_EQ(qint64(w.getEngine()->GetLengthFrames()), qint64(want.left.size()));
        const bool beginning = std::string(r.positionButton) == "rbBeginning";
        const bool atEnd = std::string(r.positionButton) == "rbEnd";
        // The clip's 0.1 s for rows that shift, unless the clip was appended at the end; for
        // example, the position goes from 0.4 to 0.5.
        const double moved = r.shifts && !atEnd ? 0.1 : 0.0;
        // The clip goes in at or before the position: the position stays on
        // the music it was on, after the clip.
        EXPECT_NEAR(w.playPositionSeconds(), position + moved, 0.01) << "the position stays at the same music";
        // Only markers after this time move: at the beginning all three do, and at the position
        // only 0.8 goes to 0.9.
        const double from = beginning ? 0.0 : position;
        std::vector<double> wantMarkers;
        for (double m : kMarkers) wantMarkers.push_back(m > from ? m + moved : m);
        expectNear(markers(), wantMarkers, "markers");
        // Both loop ends lie after either insert point, so they move by the same amount as the
        // position.
        expectNear({firstLoop().first, firstLoop().second}, {kLoop.first + moved, kLoop.second + moved}, "loop");
        expectOneUndoStep(before, original, steps);
    }
}

// The refusals and the rate question: nothing changes unless the user agrees.
TEST_F(SongInsertsTest, PasteRefusesOrAsksFirst)
{
    MainWindow& w = window();
    const QString dir = lvwin::shared().dir;
    // Each row gives one clipboard clip, the answer for the one expected box, and how many frames
    // should be added (0 for a refusal).
    struct Row {
        const char* name;
        QString clip;
        int answer;           // the answer to a question
        const char* title;    // the one box expected; null: none
        const char* text;     // how its text begins
        int addedFrames;      // 0: the song is unchanged
    };
    // Made and then removed before the loop, so the clipboard names a file that no longer exists.
    const QString gone = makeClip(dir + "/gone.wav", 2);
    const std::vector<Row> rows = {
        {"clipboard file deleted", gone, QMessageBox::Ok, "Nothing In Clipboard", "Nothing has been copied", 0},
        {"24-bit clip into a 16-bit song", makeClip(dir + "/deep.wav", 2, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_24),
         QMessageBox::Ok, "Lorvane 5",
         "Can't perform the Paste operation, because the Sample Size of the destination file (16bit) does not match "
         "the Sample Size of the source File (24bit).",
         0},
        {"44.1 kHz clip declined", makeClip(dir + "/fast.wav", 2, 44100), QMessageBox::No, "Lorvane 5",
         "Can't perform the Paste operation, because the Sample Rate of the destination file (22050Hz)", 0},
        {"44.1 kHz clip converted", makeClip(dir + "/fast.wav", 2, 44100), QMessageBox::Yes, "Lorvane 5",
         "Can't perform the Paste operation, because the Sample Rate of the destination file (22050Hz)",
         (kClipFrames + 1) / 2},
    };
    // Removed only after the rows were built, because they take the path from makeClip.
    QFile::remove(gone);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        openWithOverlays(song(2));
        QApplication::clipboard()->setText("LV3Copy: " + r.clip);
        const QString before = w.getWorkFiles().GetWorkFilePath();
        const Samples original = readSamples(before);
        const int steps = w.recordedChanges().size();
        // The Temp folder is listed before the paste to check that the conversion's temporary copy
        // does not remain.
        const QStringList tempBefore = QDir(GetFolderSetting("Temp")).entryList(QDir::Files);
        const size_t at = size_t(w.playPositionSeconds() * kRate);
        // If the channel dialog appears, it is accepted with its defaults.
        whenDialog<CChannelEditDlg>([](CChannelEditDlg* d) { clickButton(d, "btnOk"); });
        // Every box gets the row's answer: Ok, No, or Yes to convert the rate.
        lvtest::MessageRecorder boxes([&](const MessageRequest&) {
            MessageAnswer a;
            a.button = r.answer;
            return a;
        });
        w.onMenu_paste();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].title, r.title);
        EXPECT_TRUE(boxes.requests()[0].text.startsWith(r.text)) << boxes.requests()[0].text.toStdString();
        // A refusal leaves the same working file, the same undo count and the markers unmoved.
        if (!r.addedFrames) {
            EXPECT_EQ(w.getWorkFiles().GetWorkFilePath(), before);
            EXPECT_EQ(w.recordedChanges().size(), steps);
            expectNear(markers(), kMarkers, "markers");
            continue;
        }
        // The converted copy went in at the position and was removed afterwards.
        const Samples got = readSamples(w.getWorkFiles().GetWorkFilePath());
        // Going from 44100 to 22050 Hz halves the clip: (2205 + 1) / 2 = 1103 frames.
        ASSERT_EQ(got.left.size(), size_t(kFrames + r.addedFrames));
        EXPECT_TRUE(std::equal(original.left.begin(), original.left.begin() + long(at), got.left.begin()));
        EXPECT_TRUE(std::equal(original.left.begin() + long(at), original.left.end(),
                               got.left.begin() + long(at) + r.addedFrames));
        // The middle of the insert, at + 551, should be near 28000 + 1102 = 29102; a tolerance of
        // 30 allows for resampling.
        EXPECT_NEAR(got.left[at + size_t(r.addedFrames) / 2], kClipFirst + kClipFrames / 2, 30);
        // Compares only names containing SampleRateConversionTmp, so other files in Temp do not
        // matter.
        EXPECT_EQ(QDir(GetFolderSetting("Temp")).entryList(QDir::Files).filter("SampleRateConversionTmp").size(),
                  tempBefore.filter("SampleRateConversionTmp").size());
        expectOneUndoStep(before, original, steps);
    }
}

// Runs soxi on the file and returns its standard output as text.
QString soxi(const QString& path)
{
    const lvtest::ProcessResult r = lvtest::Run("soxi", {path});
    return QString::fromUtf8(r.out);
}

// Returns the trimmed text after the first colon of the first line that starts with `field`, or an
// empty string. For example, "Sample Rate    : 22050" gives "22050".
QString soxiField(const QString& info, const QString& field)
{
    for (const QString& line : info.split('\n'))
        if (line.startsWith(field)) return line.section(':', 1).trimmed();
    return QString();
}

// Each conversion as soxi sees the new working file, the play position kept,
// loops and markers where they were; 16 -> 24 -> 16 bits gives back the samples.
TEST_F(SongInsertsTest, ConversionsRewriteTheWholeSong)
{
    MainWindow& w = window();
    struct Row {
        const char* name;
        int songChannels;
        std::function<void()> run;
        const char* channels;
        const char* rate;
        const char* precision;
        qint64 frames;
    };
    // Frame counts follow the rate: 44100 Hz doubles 26000 to 52000, and 11025 Hz halves it to
    // 13000.
    const std::vector<Row> rows = {
        {"24-bit", 2, [&] { w.doChangeBitDepth(24); }, "2", "22050", "24-bit", kFrames},
        {"8-bit", 1, [&] { w.doChangeBitDepth(8); }, "1", "22050", "8-bit", kFrames},
        {"44,100 Hz", 2, [&] { w.onMenu_changeSampleRateTo44100(); }, "2", "44100", "16-bit", 2 * kFrames},
        {"11,025 Hz", 1, [&] { w.onMenu_changeSampleRateTo11025(); }, "1", "11025", "16-bit", kFrames / 2},
        {"mono to left", 1, [&] { w.onMenu_convertMonoToStereoLeft(); }, "2", "22050", "16-bit", kFrames},
        {"mixdown", 2, [&] { w.onMenu_convertStereoToMono(); }, "1", "22050", "16-bit", kFrames},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        openWithOverlays(song(r.songChannels));
        // A highlight does not crop the song.
        w.getChart()->SetSelectionWithChannel(0.2, 0.5, 3);
        const QString before = w.getWorkFiles().GetWorkFilePath();
        const Samples original = readSamples(before);
        const int steps = w.recordedChanges().size();
        lvtest::MessageRecorder boxes;
        r.run();
        EXPECT_TRUE(boxes.requests().empty());
        const QString info = soxi(w.getWorkFiles().GetWorkFilePath());
        EXPECT_EQ(soxiField(info, "Channels"), r.channels);
        EXPECT_EQ(soxiField(info, "Sample Rate"), r.rate);
        EXPECT_EQ(soxiField(info, "Precision"), r.precision);
        // soxi's Duration line includes the exact count as "= N samples".
        EXPECT_TRUE(soxiField(info, "Duration").contains(QString("= %1 samples").arg(r.frames)))
            << soxiField(info, "Duration").toStdString();
        // The position stays at 0.4 s in seconds, even when the rate changes the frame count.
        EXPECT_NEAR(w.playPositionSeconds(), 0.4, 0.01);
        expectNear(markers(), kMarkers, "markers");
        expectOneUndoStep(before, original, steps);
    }

    // 16 -> 24 -> 16 bits: the same samples again.
    openWithOverlays(song(2));
    const Samples original = readSamples(w.getWorkFiles().GetWorkFilePath());
    w.doChangeBitDepth(24);
    w.doChangeBitDepth(16);
    EXPECT_TRUE(readSamples(w.getWorkFiles().GetWorkFilePath()) == original);

    // A layout the conversion cannot take is refused before anything is written.
    struct Refusal {
        int songChannels;
        int highlightChannel;
        void (MainWindow::*slot)();
        const char* text;
    } refusals[] = {
        {2, 3, &MainWindow::onMenu_convertMonoToStereoBoth, "Mono to Stereo is not available with a Stereo source."},
        {1, 3, &MainWindow::onMenu_convertStereoToMono, "Mixdown is not available with a Mono source."},
        {2, 2, &MainWindow::onMenu_convertStereoToMono, "Mixdown is not available with a Mono source."},
    };
    // The third row refuses a mixdown of a stereo song whose highlight is on channel 2, with the
    // same text as for a mono source.
    for (const Refusal& r : refusals) {
        openWithOverlays(song(r.songChannels));
        w.getChart()->SetSelectionWithChannel(0.2, 0.5, r.highlightChannel);
        const QString work = w.getWorkFiles().GetWorkFilePath();
        const int steps = w.recordedChanges().size();
        lvtest::MessageRecorder boxes;
        (w.*r.slot)();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].title, "Error");
        EXPECT_EQ(boxes.requests()[0].text, r.text);
        EXPECT_EQ(w.recordedChanges().size(), steps);
        EXPECT_EQ(w.getWorkFiles().GetWorkFilePath(), work);
    }
}

// A quiet tone with full-scale clicks: the dialog's defaults take them out of
// the highlighted channel, and leave the other channel alone.
TEST_F(SongInsertsTest, ClickRemovalCleansTheHighlightedChannel)
{
    MainWindow& w = window();
    const QString path = lvwin::shared().dir + "/clicks.wav";
    // The three frames that get full-scale spikes.
    const std::vector<int> clicks = {9000, 15000, 21000};
    {
        CSoundFile file;
        ASSERT_TRUE(file.openWrite(path, kRate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        std::vector<double> samples;
        for (int i = 0; i < kFrames; ++i) {
            // The tone peaks near 0.01 x 32768, about 328, so a click left in place would be far
            // above the 400 limit checked below.
            const double tone = 0.01 * std::sin(2 * M_PI * 220.0 * i / kRate);
            const bool click = std::find(clicks.begin(), clicks.end(), i) != clicks.end();
            // Each click is +0.99 on the left and -0.99 on the right.
            samples.push_back(click ? 0.99 : tone);
            samples.push_back(click ? -0.99 : tone);
        }
        ASSERT_TRUE(file.write(samples.data(), kFrames));
    }
    openWithOverlays(path);
    // 0.0 to 1.1 s covers all three clicks (about 0.41, 0.68 and 0.95 s); the assertions show that
    // channel 1 is the left.
    w.getChart()->SetSelectionWithChannel(0.0, 1.1, 1);
    const QString before = w.getWorkFiles().GetWorkFilePath();
    const Samples original = readSamples(before);
    const int steps = w.recordedChanges().size();
    whenDialog<CClickPopRemovalDlg>([](CClickPopRemovalDlg* d) {
        // The dialog's defaults, which this test relies on to remove the clicks.
        EXPECT_EQ(d->threshold(), 200);
        EXPECT_EQ(d->maxSpikeWidth(), 20);
        clickButton(d, "pushButton");
    });
    w.onMenu_clickPopRemoval();
    const Samples got = readSamples(w.getWorkFiles().GetWorkFilePath());
    ASSERT_EQ(got.left.size(), original.left.size());
    for (int c : clicks) {
        // Below 400 means the left click was replaced by something near the tone.
        EXPECT_LT(std::abs(got.left[size_t(c)]), 400) << "left click at " << c;
        EXPECT_EQ(got.right[size_t(c)], original.right[size_t(c)]) << "right is not highlighted";
    }
    // The whole right channel, clicks included, must match the original bit for bit.
    EXPECT_TRUE(got.right == original.right);
    expectOneUndoStep(before, original, steps);

    // Cancel in the dialog changes nothing.
    whenDialog<CClickPopRemovalDlg>([](CClickPopRemovalDlg* d) { clickButton(d, "pushButton_2"); });
    const int now = w.recordedChanges().size();
    w.onMenu_clickPopRemoval();
    EXPECT_EQ(w.recordedChanges().size(), now);
}

// Cancel in the progress box of a long click removal: no undo step, the song
// as it was, and the unfinished file gone.
TEST_F(SongInsertsTest, CancelledClickRemovalLeavesTheSong)
{
    MainWindow& w = window();
    const QString path = lvwin::shared().dir + "/long.wav";
    // A 240 s stereo tone at 44100 Hz, long enough for the progress box to appear so that it can
    // be cancelled.
    ASSERT_TRUE(lvtest::MakeSox(path, {"synth", "240", "sine", "330", "vol", "0.1"}, 44100, 2));
    ASSERT_TRUE(w.openSongFile(path, false));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    const QString before = w.getWorkFiles().GetWorkFilePath();
    const int steps = w.recordedChanges().size();
    // The song's files (the analyses of the song keep their passing copies out of the folder).
    auto songFiles = [&before] { return QFileInfo(before).dir().entryList(QDir::Files); };
    const QStringList files = songFiles();
    whenDialog<CClickPopRemovalDlg>([](CClickPopRemovalDlg* d) { clickButton(d, "pushButton"); });
    bool progressShown = false;
    whenDialog<QProgressDialog>([&](QProgressDialog* d) {
        progressShown = true;
        // Clicks the progress box's only push button, which cancels it.
        d->findChild<QPushButton*>()->click();
    });
    lvtest::MessageRecorder boxes;
    w.onMenu_clickPopRemoval();
    EXPECT_TRUE(progressShown);
    // (The song's BPM detection may ask its own question meanwhile.)
    for (const MessageRequest& r : boxes.requests()) EXPECT_FALSE(r.title.contains("Error")) << r.text.toStdString();
    EXPECT_EQ(w.getWorkFiles().GetWorkFilePath(), before);
    EXPECT_EQ(w.recordedChanges().size(), steps);
    // The file list is the same as before, so the unfinished output was removed.
    EXPECT_EQ(songFiles(), files);
    // The engine still has the original song open after the cancel.
    EXPECT_TRUE(w.getEngine()->IsOpen());
}

// Reverb over 0.3 s to 0.6 s of an impulse song: the tail stays inside the
// section, the rest is bit-identical, the format (24-bit) is kept.
TEST_F(SongInsertsTest, ReverbStaysInsideTheHighlight)
{
    MainWindow& w = window();
    const QString path = lvwin::shared().dir + "/impulse.wav";
    // 0.35 x 22050 = 7717.5, truncated to frame 7717.
    const int impulse = int(0.35 * kRate);
    {
        CSoundFile file;
        ASSERT_TRUE(file.openWrite(path, kRate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24));
        std::vector<double> samples(size_t(kFrames) * 2, 0.0);
        // Impulses at frames 2205, 7717 and 17640; only the middle one lies inside the section
        // from 6615 to 13230.
        for (int i : {int(0.1 * kRate), impulse, int(0.8 * kRate)}) samples[size_t(i) * 2] = samples[size_t(i) * 2 + 1] = 0.5;
        ASSERT_TRUE(file.write(samples.data(), kFrames));
    }
    openWithOverlays(path);
    w.getChart()->SetSelectionWithChannel(0.3, 0.6, 3);
    const QString before = w.getWorkFiles().GetWorkFilePath();
    const Samples original = readSamples(before);
    const int steps = w.recordedChanges().size();
    lvaudio::ReverbParameters p;
    p.reverbTimeMs = 2000.0f;
    ASSERT_TRUE(w.applyReverbToHighlight(p));
    const QString after = w.getWorkFiles().GetWorkFilePath();
    EXPECT_EQ(soxiField(soxi(after), "Precision"), "24-bit");
    const Samples got = readSamples(after);
    ASSERT_EQ(got.left.size(), original.left.size());
    // 0.3 s and 0.6 s are frames 6615 and 13230; frames outside [first, last) must be unchanged.
    const size_t first = size_t(0.3 * kRate), last = size_t(0.6 * kRate);
    int tail = 0;
    for (size_t i = 0; i < got.left.size(); ++i) {
        if (i < first || i >= last) {
            ASSERT_EQ(got.left[i], original.left[i]) << i;
            ASSERT_EQ(got.right[i], original.right[i]) << i;
        } else if (i > size_t(impulse) + 2000 && got.left[i] != 0) {
            ++tail;
        }
    }
    EXPECT_GT(tail, 1000) << "the reverb rings on after the impulse inside the section";
    expectOneUndoStep(before, original, steps);
}

// The Reverb command: the dialog's parameters over the whole song (nothing
// highlighted) as one undo step; Cancel, or no parameter checked, changes nothing.
TEST_F(SongInsertsTest, ReverbCommandAsksForItsParameters)
{
    MainWindow& w = window();
    // Opened once for all rows: the first two change nothing, so the last one still starts from
    // the original ramp.
    openWithOverlays(song(1));
    struct Row {
        const char* name;
        bool check;
        const char* button;
        bool changes;
    } rows[] = {{"cancelled", true, "cancel", false},
                {"nothing checked", false, "ok", false},
                {"reverb time checked", true, "ok", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString before = w.getWorkFiles().GetWorkFilePath();
        const Samples original = readSamples(before);
        const int steps = w.recordedChanges().size();
        whenDialog<ChangeReverbDlg>([&](ChangeReverbDlg* d) {
            const Ui_ChangeReverbDlg& f = d->form();
            // Clicked only when its state differs, so the checkbox ends up matching the row.
            if (f.chkReverbTime->isChecked() != r.check) f.chkReverbTime->click();
            f.timeSpinBox->setValue(500.0);
            (std::string(r.button) == "ok" ? f.okButton : f.cancelButton)->click();
        });
        w.onMenu_changeReverb();
        if (!r.changes) {
            EXPECT_EQ(w.getWorkFiles().GetWorkFilePath(), before);
            EXPECT_EQ(w.recordedChanges().size(), steps);
            continue;
        }
        const Samples got = readSamples(w.getWorkFiles().GetWorkFilePath());
        ASSERT_EQ(got.left.size(), original.left.size());
        EXPECT_FALSE(got.left == original.left);
        expectNear(markers(), kMarkers, "markers");
        expectOneUndoStep(before, original, steps);
    }
}

// The count-in in the song's own time, whatever tempo plays (75 % and
// 72.5 % of 116 BPM): four clicks before the song, click k exactly
// k x 60 / 116 seconds after the first (to the frame), so that playback
// stretches them with the song; loops and markers moved by its length.
TEST_F(SongInsertsTest, ClickTrackCountsInInTheSongsOwnTime)
{
    MainWindow& w = window();
    // Checked once, before any song is opened for this test.
    ASSERT_DOUBLE_EQ(w.getBaseBpm(), 116.0) << "the BPM of a song without a beat";
    for (const double tempo : {75.0, 72.5}) {
        SCOPED_TRACE(tempo);
        openWithOverlays(song(2));
        // Sets the playback tempo as a percent of the song's speed; the click track is still
        // expected at 116 BPM.
        w.tempoValueChanged(tempo, false, false);
        ASSERT_DOUBLE_EQ(w.getTempoPercent(), tempo);
        const QString before = w.getWorkFiles().GetWorkFilePath();
        const Samples original = readSamples(before);
        const int steps = w.recordedChanges().size();
        lvtest::MessageRecorder boxes;
        w.onMenu_beatClickTrack();
        EXPECT_TRUE(boxes.requests().empty());
        const Samples got = readSamples(w.getWorkFiles().GetWorkFilePath());
        // 60 / 116 x 22050 is about 11405.17 frames per beat, so four beats add about 45621
        // frames.
        const double beat = 60.0 / 116.0 * kRate;  // frames
        const size_t added = got.left.size() - original.left.size();
        EXPECT_NEAR(double(added), std::round(4 * beat), 1);
        std::vector<size_t> onsets;
        // A sample louder than 1000 starts a new onset if it is the first one, or if more than
        // 2205 frames have passed since the last loud sample; the louder samples in between are
        // taken as the same click.
        size_t quietSince = 0;
        for (size_t i = 0; i < added; ++i) {
            if (std::abs(got.left[i]) > 1000) {
                if (onsets.empty() || i - quietSince > size_t(0.1 * kRate)) onsets.push_back(i);
                quietSince = i;
            }
        }
        ASSERT_EQ(onsets.size(), 4u);
        for (size_t k = 1; k < onsets.size(); ++k)
            EXPECT_NEAR(double(onsets[k] - onsets[0]), std::round(double(k) * beat), 1) << "click " << k;
        // The original song follows the count-in unchanged.
        EXPECT_TRUE(std::equal(original.left.begin(), original.left.end(), got.left.begin() + long(added)));
        // The count-in's length in seconds, about 2.069, which loops and markers must move by.
        const double moved = double(added) / kRate;
        expectNear({firstLoop().first, firstLoop().second}, {kLoop.first + moved, kLoop.second + moved}, "loop");
        expectNear(markers(), {0.1 + moved, 0.3 + moved, 0.8 + moved}, "markers");
        expectOneUndoStep(before, original, steps);
    }
    // Puts the tempo back to 100 % so that later tests in the shared window play at the song's own
    // speed.
    w.tempoValueChanged(100.0, false, false);
}

}  // namespace
