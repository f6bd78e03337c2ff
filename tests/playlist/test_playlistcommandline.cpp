// A ".lpl" named on the command line (a double-click on a playlist in a file
// manager) becomes the playlist, with its songs and its file; no song opens
// and nothing is reported.
#include "../mainwindow/windowfixture.h"

#include "playlistfile.h"
#include "playlisthandler.h"

using namespace lvwin;

TEST(PlaylistCommandLine, PlaylistFileBecomesThePlaylist)
{
    lvtest::MessageRecorder messages;
    Shared& s = shared();
    s.dir = lvtest::MakeTempDir(QString::fromUtf8("l\xc3\xafsts"));
    const QStringList songs = {s.dir + "/one.wav", s.dir + QString::fromUtf8("/tw\xc3\xb6.wav")};
    for (const QString& song : songs) ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "1", "sine", "440"}));
    const QString list = s.dir + "/Practice list.lpl";
    ASSERT_TRUE(WriteLVPlaylistBytes(songs, list));

    qputenv("SDL_AUDIODRIVER", "dummy");
    ASSERT_TRUE(InitConfiguration());
    gsettings->setValue("Lorvane 5/autoplayonopen", 0);
    s.arg1 = list.toUtf8();
    s.argv[0] = s.arg0.data();
    s.argv[1] = s.arg1.data();
    gargc = 2;
    gargv = s.argv;
    s.window = std::make_unique<MainWindow>();
    ASSERT_FALSE(s.window->constructionFailed());
    s.window->finishStartup();
    pump(200);

    LorvanePlaylistHandler* playlist = window().getPlaylist();
    ASSERT_TRUE(playlist);
    EXPECT_EQ(playlist->entries(), songs);
    EXPECT_EQ(playlist->playlistFileName(), list);
    EXPECT_TRUE(playlist->isSaved());
    EXPECT_FALSE(window().getEngine()->IsOpen());
    // Nothing about the list (the start-up's own notices, such as a missing key finder, may come).
    for (const MessageRequest& m : messages.requests()) {
        EXPECT_FALSE(m.text.contains("Practice list") || m.title.contains("Playlist") ||
                     m.title.contains("Error") || m.title.contains("Not Found"))
            << m.title.toStdString() << ": " << m.text.toStdString();
    }
    closeWindow();
}
