// The four-beat count-in as it is heard: the real window on a song with a
// click on every beat, slowed down, the count-in inserted from the Edit menu
// and played from the start through SDL's disk driver. The four clicks and
// the song's beats after them must come on one grid, at the tempo the song
// is heard.
#include "../mainwindow/windowfixture.h"
#include "../mainwindow/heardaudio.h"

#include <QAction>

#include "menutext.h"
#include "stretchplayer.h"

using lvwin::window;

namespace {

constexpr double kSongBpm = 130.0;

// A click (10 ms of 1500 Hz) on every beat in both channels, made by ffmpeg.
bool MakeClickSong(const QString& path)
{
    const QString beat = QString::number(60.0 / kSongBpm, 'g', 17);
    const QString click = QString("if(lt(mod(t,%1),0.01),0.5*sin(2*PI*1500*mod(t,%1)),0)").arg(beat);
    const QString source = QString("aevalsrc=exprs='%1|%1':s=44100:d=40").arg(click);
    return lvtest::Run("ffmpeg", {"-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i", source, "-c:a",
                                  "pcm_s16le", path})
                   .exitCode == 0 &&
           QFileInfo::exists(path);
}

QAction* MenuEntry(const QString& text)
{
    for (QAction* a : window().findChildren<QAction*>())
        if (lvtest::MenuText(a) == text) return a;
    return nullptr;
}

class CountInTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        lvwin::shared().chordDetection = false;
        lvwin::openWindowOn("countin", MakeClickSong);
    }
    static void TearDownTestSuite() { lvwin::closeWindow(); }
};

}  // namespace

// At 72.5 % of a 130 BPM song (heard at 94.25 BPM): the count-in's clicks
// and the song's first beats after them lie 60 / 94.25 s apart as heard.
TEST_F(CountInTest, TheCountInIsHeardAtTheTempoOfTheSong)
{
    MainWindow& w = window();
    ASSERT_DOUBLE_EQ(w.getBaseBpm(), kSongBpm) << "the song's BPM was detected";
    w.newValueInQML("algorithms", "lambda", "P");
    w.newValueInQML("tempo", "value", 72.5);
    lvwin::settle();
    ASSERT_DOUBLE_EQ(w.getTempoPercent(), 72.5);

    QAction* countIn = MenuEntry("Insert a 4-beat click track");
    ASSERT_NE(countIn, nullptr);
    ASSERT_TRUE(countIn->isEnabled());
    const double before = w.getEngine()->GetLengthSeconds();
    countIn->trigger();
    const double added = w.getEngine()->GetLengthSeconds() - before;
    EXPECT_NEAR(added, 4 * 60.0 / kSongBpm, 0.001) << "four beats of the song's own length in the file";

    // From the start to the song's sixth beat (in the file's seconds).
    w.changePlayPosition(0.0);
    const qint64 from = lvwin::heardSize();
    w.clickedInQML("switcher_play");
    CStretchPlayer* engine = w.getEngine();
    ASSERT_TRUE(lvwin::waitFor([&] { return engine->GetPositionSeconds() >= added + 5.5 * 60.0 / kSongBpm; }));
    ASSERT_TRUE(lvwin::pauseAndWait());

    const std::vector<double> attacks = lvheard::Attacks(lvheard::Left(lvwin::heardSince(from)));
    ASSERT_GE(attacks.size(), 8u);
    const double heardBeat = 60000.0 / (kSongBpm * 0.725);
    QStringList text;
    for (double a : attacks) text << QString::number(a - attacks[0], 'f', 1);
    for (size_t k = 1; k < 8; ++k)
        EXPECT_NEAR(attacks[k] - attacks[0], double(k) * heardBeat, 5.0)
            << (k < 4 ? "count-in click " : "song beat ") << k << " heard at ms: " << text.join(' ').toStdString();
}
