/*
 * Records what the song-opening code asks of its window, keeping status texts, panel values and
 * named calls in lists for the tests to inspect.
 */
#include "testhost.h"

TestSongHost::TestSongHost() : player(std::make_unique<CStretchPlayer>(nullptr)) {}

TestSongHost::~TestSongHost()
{
    // The engine is closed first if it is still open, before the unique_ptr destroys it.
    if (player->IsOpen()) player->Close();
}

void TestSongHost::changeStatusText(const QString& text, bool, bool) { statusTexts << text; }

void TestSongHost::sendBackendSignalToQML(const QString& element, const QString& name, const QVariant& value, bool)
{
    // Values are stored under element and name joined by "_", so element "params" with name "info"
    // is kept as "params_info".
    panel[element + "_" + name] = value;
    // Panel "info" text also goes into statusTexts, so tests can check every shown line in one
    // list.
    if (element == "params" && name == "info") statusTexts << value.toString();
}

void TestSongHost::showSongPeaks(const SongPeaks& peaks, bool newSong)
{
    shownPeakValues = peaks.count;
    calls << (newSong ? "peaks:new" : "peaks:reopen");
}

void TestSongHost::updateWindowTitle()
{
    calls << "title";
    // The title is set only when a test has supplied titleMaker.
    if (titleMaker) window.setWindowTitle(titleMaker());
}
