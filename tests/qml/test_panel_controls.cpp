// The panel as a user drives it through the harness: every click yields
// exactly the messages of the panel's vocabulary; held buttons repeat; boxes
// clamp and revert; the ribbon opens, closes and reorders its panels; the
// playlist takes clicks, keys and drops; resizes are debounced.
#include <QElapsedTimer>
#include <QMimeData>
#include <QSignalSpy>

#include "json.h"
#include "panelfixture.h"
#include "testsupport.h"

using paneltest::PanelTest;

namespace {

// One step of the click table: an optional ribbon tab to open, the item to click, the button to
// use, and the lines expected.
struct ClickCase {
    const char* open;     // ribbon tab to open first ("" none)
    const char* target;   // objectName clicked
    Qt::MouseButton button;
    // Compared with take() in order and in full. An empty list means the click must record
    // nothing.
    QStringList expected;
};

// The height carried by one "newValue <element> height <h>" line, or -1.
int HeightIn(const QStringList& got, const QString& element)
{
    // Returns -1 unless exactly one line was recorded and it reports that element's height. For
    // example, "newValue chart_hide height 612.4" yields section 3, "612.4", rounded to 612.
    if (got.size() != 1 || !got[0].startsWith("newValue " + element + " height ")) return -1;
    return qRound(got[0].section(' ', 3).toDouble());
}

}  // namespace

// The cases run in order and share one panel, so each expectation depends on the ones before it.
// The first switcher_play click reports play and the second reports pause; tempo_plus moves 100 to
// 101 and tempo_minus moves it back.
TEST_F(PanelTest, EachClickSendsExactlyItsMessages)
{
    start();
    const ClickCase cases[] = {
        {"", "menu_file", Qt::LeftButton, {"elementClicked menu_file"}},
        {"", "menu_open", Qt::RightButton, {"elementClicked r_menu_open"}},
        {"", "menu_save", Qt::RightButton, {"elementClicked r_menu_save"}},
        {"", "menu_kr", Qt::LeftButton, {"elementClicked menu_kr"}},
        {"", "menu_edit", Qt::LeftButton, {"elementClicked menu_edit"}},
        {"", "menu_option", Qt::LeftButton, {"elementClicked menu_option"}},
        {"", "menu_help", Qt::LeftButton, {"elementClicked menu_help"}},
        {"", "mark_back", Qt::LeftButton, {"elementClicked mark_back"}},
        {"", "mark_next", Qt::LeftButton, {"elementClicked mark_next"}},
        {"", "loop_back", Qt::LeftButton, {"elementClicked loop_back"}},
        {"", "loop_next", Qt::LeftButton, {"elementClicked loop_next"}},
        {"", "button_undo", Qt::LeftButton, {"elementClicked button_undo"}},
        {"", "button_redo", Qt::LeftButton, {"elementClicked button_redo"}},
        {"", "button_loop", Qt::LeftButton, {"elementClicked button_loop"}},
        {"", "button_marker", Qt::LeftButton, {"elementClicked button_marker"}},
        {"", "button_stop", Qt::LeftButton, {"elementClicked button_stop"}},
        {"", "switcher_play", Qt::LeftButton, {"elementClicked switcher_play"}},
        {"", "switcher_play", Qt::LeftButton, {"elementClicked switcher_pause"}},
        {"", "switcher_reset", Qt::LeftButton, {"elementClicked switcher_reset_on"}},
        {"", "switcher_reset", Qt::LeftButton, {"elementClicked switcher_reset_off"}},
        {"", "button_fastrewind", Qt::LeftButton,
         {"newValue button_fastrewind state \"pressed\"", "newValue button_fastrewind state \"released\""}},
        {"", "button_fastforward", Qt::LeftButton,
         {"newValue button_fastforward state \"pressed\"", "newValue button_fastforward state \"released\""}},
        {"", "fp_off", Qt::LeftButton, {"elementClicked switcher_fp_off"}},
        {"", "fp_on", Qt::LeftButton, {"elementClicked switcher_fp_on"}},
        {"", "loop_off", Qt::LeftButton, {"elementClicked switcher_loop_off"}},
        {"", "loop_off", Qt::LeftButton, {"elementClicked switcher_loop_on"}},
        {"", "scroll_off", Qt::LeftButton, {"elementClicked switcher_scroll_off"}},
        {"", "scroll_on", Qt::LeftButton, {"elementClicked switcher_scroll_on"}},
        {"", "tempo_plus", Qt::LeftButton, {"newValue tempo value 101.0"}},
        {"", "tempo_minus", Qt::LeftButton, {"newValue tempo value 100.0"}},
        {"", "tempo_barpreset_1", Qt::LeftButton, {"newValue tempo value 75.0"}},
        {"", "tempo_reset", Qt::LeftButton, {"newValue tempo value 100.0", "newValue tempo reset 100.0"}},
        {"", "pitch_plus", Qt::LeftButton, {"newValue pitch value 1.0"}},
        {"", "pitch_reset", Qt::LeftButton, {"newValue pitch value 0.0", "newValue pitch reset 0.0"}},
        {"", "pitch_lock", Qt::LeftButton, {"newValue lock pitch \"off\""}},
        {"", "pitch_keydisplay", Qt::LeftButton, {}},
        {"", "chord_Em", Qt::LeftButton, {"newValue pitch chord \"Em\""}},
        {"", "vr_plus", Qt::LeftButton, {"newValue vr value 1.0"}},
        {"", "vr_reset", Qt::LeftButton, {"newValue vr value 0.0", "newValue vr reset 0.0"}},
        {"", "volume_mute", Qt::LeftButton, {"newValue volume value 0.0"}},
        {"", "volume_mute", Qt::LeftButton, {"newValue volume value 50.0"}},
        {"", "metronome_plus", Qt::LeftButton, {}},  // locked: no effect
        {"", "metronome_lock", Qt::LeftButton,
         {"newValue lock metronome \"off\"", "newValue metronome interval 116.0"}},
        {"", "metronome_plus", Qt::LeftButton, {"newValue metronome interval 117.0"}},
        {"", "algorithm_T", Qt::LeftButton, {"newValue algorithms lambda \"T\""}},
        {"", "algorithm_T", Qt::LeftButton, {}},
        {"", "zoom_plus", Qt::LeftButton, {"newValue zoom value 50.0"}},
        {"", "zoom_minus", Qt::LeftButton, {"newValue zoom value 100.0"}},
        {"", "zoom_minus", Qt::LeftButton, {}},  // already the whole song
        {"loop", "loop_start", Qt::LeftButton, {"elementClicked loop_start"}},
        {"", "loop_end", Qt::LeftButton, {"elementClicked loop_end"}},
        {"", "loop_fastforward-left", Qt::LeftButton, {"elementClicked loop_fastforward-left"}},
        {"", "loop_fastforward-right", Qt::LeftButton, {"elementClicked loop_fastforward-right"}},
        {"", "loop_forward-left", Qt::LeftButton, {"elementClicked loop_forward-left"}},
        {"", "loop_forward-right", Qt::LeftButton, {"elementClicked loop_forward-right"}},
        {"", "loop_delete", Qt::LeftButton, {"elementClicked loop_delete"}},
        {"", "loop_edit", Qt::LeftButton, {"elementClicked loop_edit"}},
        {"", "loop_switch", Qt::LeftButton, {"elementClicked switcher_loop_off"}},
        {"zoom", "zoom_preset_3", Qt::LeftButton, {"newValue zoom value 5.0"}},
        {"", "zoom_out", Qt::LeftButton, {"newValue zoom value 10.0"}},
        {"", "zoom_preset_reset", Qt::LeftButton, {"newValue zoom value 100.0", "newValue zoom reset 100.0"}},
        {"tempo", "tempo_step_TP-plusS", Qt::LeftButton, {"newValue tempo value 100.01"}},
        {"", "tempo_step_TP-minusB", Qt::LeftButton, {"newValue tempo value 99.01"}},
        {"", "tempo_preset_4", Qt::LeftButton, {"newValue tempo value 20.0"}},
        {"", "tempo_title_bpm", Qt::LeftButton, {"newValue tempo calculatePRC false"}},
        {"", "tempo_title_percent", Qt::LeftButton, {"newValue tempo calculatePRC true"}},
        {"pitch", "pitchpanel_plus_semitones", Qt::LeftButton, {"newValue pitch value 1.0"}},
        {"", "pitchpanel_plus_cents", Qt::LeftButton, {"newValue pitch value 1.01"}},
        {"", "pitchpanel_minus_tuning", Qt::LeftButton, {"newValue tuning value 432"}},
        {"", "pitchpanel_plus_tuning", Qt::LeftButton, {"newValue tuning value 440"}},
        {"", "pitchpanel_reset", Qt::LeftButton, {"newValue pitch value 0.0", "newValue pitch reset 0.0"}},
        {"fp", "fp_plus", Qt::LeftButton, {"newValue fp units 1.001"}},
        {"", "fp_minus", Qt::LeftButton, {"newValue fp units 1.0"}},
        {"", "fp_reset", Qt::LeftButton, {"newValue fp reset 1.0"}},
        {"", "fp_switch", Qt::LeftButton, {"elementClicked switcher_fp_off"}},
        {"", "fp_plus", Qt::LeftButton, {}},
        {"algorithms", "algorithms_wide_V", Qt::LeftButton, {"newValue algorithms lambda \"V\""}},
        {"", "algorithms_quality_minus", Qt::LeftButton, {"newValue algorithms quality \"Better\""}},
        {"", "algorithms_wide_V", Qt::LeftButton, {}},
        {"", "algorithms_lambda_plus", Qt::LeftButton, {"newValue algorithms lambda \"L2\""}},
        {"", "algorithms_reset", Qt::LeftButton,
         {"newValue algorithms reset 0", "newValue algorithms lambda \"P\"", "newValue algorithms quality \"Best\"",
          "newValue algorithms reset 0"}},
    };
    QString openTab;
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "click " << c.target);
        // Switching tabs closes the previously opened one first. take() then discards those tab
        // messages, so only the target's lines are compared.
        if (QString(c.open) != "") {
            if (!openTab.isEmpty()) click("tab_" + openTab);
            openTab = c.open;
            click("tab_" + openTab);
            take();
        }
        click(c.target, c.button);
        EXPECT_EQ(take(), c.expected);
    }
    EXPECT_EQ(row("algorithms").toInt(), 0);  // a quality other than "Best" was chosen
    EXPECT_EQ(paramValue("pitch_chord").toString(), "Em");
}

TEST_F(PanelTest, RibbonOpensClosesAndResizesOnce)
{
    start();
    const int h0 = harness->height();
    click("tab_zoom");
    QStringList got = take();
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(got[0].startsWith("newValue widgets_show height "));
    // QChar(0x20) is a space, so section 3 is the height value.
    const int grown = qRound(got[0].section(QChar(0x20), 3).toDouble());
    EXPECT_GT(grown, h0);
    EXPECT_EQ(got[1], "elementClicked ribbon_zoom_show");
    EXPECT_TRUE(ribbonRow(3, "visible").toBool());
    EXPECT_TRUE(paramValue("isShowedRibbon").toBool());

    // While a panel is already open, switching or closing tabs reports only show and hide. The
    // window is resized only when the first panel opens or the last one closes.
    click("tab_tempo");
    EXPECT_EQ(take(), QStringList{"elementClicked ribbon_tempo_show"});
    click("tab_zoom");
    EXPECT_EQ(take(), QStringList{"elementClicked ribbon_zoom_hide"});
    click("tab_tempo");
    got = take();
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(got[0].startsWith("newValue widgets_hide height "));
    EXPECT_EQ(got[1], "elementClicked ribbon_tempo_hide");
    EXPECT_FALSE(paramValue("isShowedRibbon").toBool());

    // The equaliser tab has no panel here: never a resize.
    click("tab_equalizer");
    click("tab_equalizer");
    EXPECT_EQ(take(), (QStringList{"elementClicked ribbon_equalizer_show", "elementClicked ribbon_equalizer_hide"}));
    // The playlist tab opens and closes its panel.
    click("tab_playlist");
    EXPECT_TRUE(ribbonRow(1, "visible").toBool());
    got = take();
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(got[0].startsWith("newValue widgets_show height "));
    EXPECT_EQ(got[1], "elementClicked ribbon_playlist_show");
    click("tab_playlist");
    EXPECT_FALSE(ribbonRow(1, "visible").toBool());
    take();
    // Neither of these tabs records anything.
    click("tab_vr");
    click("tab_none");
    EXPECT_TRUE(take().isEmpty());

    // A panel's close button and the collapse button.
    click("tab_loop");
    take();
    // Closing the one open panel by its own button shrinks the window, as closing its tab does.
    click("panel_close_7");
    got = take();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].startsWith("newValue widgets_hide"));
    EXPECT_FALSE(ribbonRow(7, "visible").toBool());
    // The collapse button toggles: the first click grows the window again and the second shrinks
    // it.
    click("ribbon_collapse");
    got = take();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].startsWith("newValue widgets_show"));
    click("ribbon_collapse");
    got = take();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].startsWith("newValue widgets_hide"));
}

TEST_F(PanelTest, PanelOrderMovesAndIsReportedAfterTheOverlayCloses)
{
    start();
    click("tab_zoom");
    take();
    // The organizer opens an overlay with a 5-second timer. Moves made meanwhile are not reported
    // until the timer fires.
    click("panel_organizer_3");
    EXPECT_TRUE(item("panel_overlay_3")->isVisible());
    auto* timer = paneltest::FindObject(harness->root(), "panel_overlaytimer_3");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->property("running").toBool());
    EXPECT_EQ(timer->property("interval").toInt(), 5000);
    click("panel_move_left_3");
    click("panel_move_left_3");  // already first: stays
    EXPECT_TRUE(take().isEmpty());
    // Firing the timer's signal directly stands in for the 5-second wait.
    QMetaObject::invokeMethod(timer, "triggered");
    settle();
    EXPECT_EQ(take(), QStringList{"newValue ribbon_panels preset \"[1,0,2,3,4,5,6]\""});
    EXPECT_FALSE(item("panel_overlay_3")->isVisible());

    // The zoom panel now stands left of the playlist panel.
    auto order = [this]() {
        QStringList names;
        // mid(6) drops the six-character "panel_" prefix, so "panel_zoom" becomes "zoom".
        for (QQuickItem* child : item("panelRow")->childItems()) names << child->objectName().mid(6);
        return names.join(',');
    };
    EXPECT_EQ(order(), "zoom,playlist,tempo,pitch,fp,loop,algorithms");

    // A stored order is applied; a broken one is ignored.
    setParam("panels_preset", "[6,5,4,3,2,1,0]");
    EXPECT_EQ(order(), "algorithms,loop,fp,pitch,tempo,zoom,playlist");
    // A list with a null entry and a list with a duplicate index are both rejected, and the
    // earlier order stays.
    setParam("panels_preset", "[6,5,null]");
    setParam("panels_preset", "[0,0,1,2,3,4,5]");
    EXPECT_EQ(order(), "algorithms,loop,fp,pitch,tempo,zoom,playlist");
}

TEST_F(PanelTest, HeldButtonsRepeatEveryQuarterSecond)
{
    start();
    // Held, a step every quarter second (the third no sooner than three
    // quarters of a second after the press: a busy machine only makes it
    // later); the release steps once more.
    QElapsedTimer held;
    held.start();
    press("tempo_plus");
    // Polls every 5 ms until three steps have been applied, giving up after 60 seconds.
    while (row("tempo").toDouble() - 100.0 < 3.0 && held.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 third = held.elapsed();
    release("tempo_plus");
    // Steps come at about 250, 500 and 750 ms. The 700 ms bound leaves room for timer slack.
    EXPECT_GE(third, 700) << "repeats come a quarter second apart";
    EXPECT_EQ(row("tempo").toDouble() - 100.0, 4.0);
    settle(300);
    EXPECT_EQ(row("tempo").toDouble() - 100.0, 4.0) << "no step after the release";

    // At the range's end the value stays where it is.
    send("tempo", "value", 399.5);
    click("tempo_plus");
    EXPECT_DOUBLE_EQ(row("tempo").toDouble(), 399.5);
    // The panel's step buttons go on and the slider brings the value back to the maximum.
    click("tab_tempo");
    click("tempo_step_TP-plusB");
    EXPECT_DOUBLE_EQ(row("tempo").toDouble(), 400.0);
}

TEST_F(PanelTest, NumberBoxesClampCommitAndRevert)
{
    start();
    // 500 is clamped to the 400 maximum, and the box shows it with two decimals.
    typeInto("tempo_box", "500");
    EXPECT_DOUBLE_EQ(row("tempo").toDouble(), 400.0);
    EXPECT_EQ(item("tempo_box")->property("input").value<QObject*>()->property("text").toString(), "400.00");
    take();
    // Text that is not a number changes nothing and sends nothing, and the box reverts to the
    // current value.
    typeInto("tempo_box", "abc");
    EXPECT_DOUBLE_EQ(row("tempo").toDouble(), 400.0);
    EXPECT_EQ(item("tempo_box")->property("input").value<QObject*>()->property("text").toString(), "400.00");
    EXPECT_TRUE(take().isEmpty());
    typeInto("tempo_box", "1234567", Qt::Key_Tab);  // longer than six characters: the seventh is refused
    EXPECT_DOUBLE_EQ(row("tempo").toDouble(), 400.0);
    typeInto("tempo_box", "5", Qt::Key_Enter);
    // "5" is below the minimum of 10, so it is clamped to 10.0.
    EXPECT_DOUBLE_EQ(row("tempo").toDouble(), 10.0);
    EXPECT_EQ(take(), QStringList{"newValue tempo value 10.0"});

    // BPM mode: the box edits the BPM row, within 10..400 % of the song's BPM.
    send("tempo", "value", 100.0);
    setParam("tempo_calculatePRC", false);
    take();
    // With percentage mode off, the box writes the bpm row instead of the tempo row.
    typeInto("tempo_box", "120");
    EXPECT_DOUBLE_EQ(row("bpm").toDouble(), 120.0);
    EXPECT_EQ(take(), QStringList{"newValue bpm value 120.0"});
    send("bpm", "value", 116.0);
    typeInto("tempo_box", "5");
    // With a song BPM of 116, the 10 % floor is 11.6, so "5" is raised to 11.6. The plus button
    // then adds 1 to give 12.6.
    EXPECT_DOUBLE_EQ(row("bpm").toDouble(), 11.6);
    click("tempo_plus");
    EXPECT_DOUBLE_EQ(row("bpm").toDouble(), 12.6);
    take();

    // Pitch panel boxes: whole semitones and cents.
    send("pitch", "value", -1.25);
    click("tab_pitch");
    // -1.25 is split into whole semitones and cents: -1 and -25.
    EXPECT_EQ(item("pitchpanel_box_semitones")->property("shownText").toString(), "-1");
    EXPECT_EQ(item("pitchpanel_box_cents")->property("shownText").toString(), "-25");
    typeInto("pitchpanel_box_cents", "30");
    // The cents change while the semitones stay, so -1 + 0.30 gives -0.7.
    EXPECT_DOUBLE_EQ(row("pitch").toDouble(), -0.7);
    typeInto("pitchpanel_box_semitones", "30");  // beyond 24 semitones: unchanged
    EXPECT_DOUBLE_EQ(row("pitch").toDouble(), -0.7);

    // Formant box: clamped to 0.2..2.0.
    click("tab_fp");
    take();
    // 3 is above the 2.0 maximum, so it is clamped.
    typeInto("fp_box", "3");
    EXPECT_DOUBLE_EQ(paramValue("fp_units").toDouble(), 2.0);
    EXPECT_EQ(take(), QStringList{"newValue fp units 2.0"});
}

TEST_F(PanelTest, PlaylistTakesClicksKeysAndDrops)
{
    start();
    setParam("playlist_addList", "{\"name\":\"Set\",\"songs\":[\"a\",\"b\",\"c\",\"d\",\"e\"]}");
    setParam("playlist_showPanel", true);
    QStringList got = take();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].startsWith("newValue widgets_show"));
    // The request flag is reset once it has been acted on, which lets the same request be made
    // again later.
    EXPECT_FALSE(paramValue("playlist_showPanel").toBool());
    EXPECT_EQ(item("playlist_title")->property("text").toString(), " PLAYLIST: Set");

    click("playlist_row_1");
    // A Ctrl-click adds row 3 to the row 1 selection, so the delete reports both rows.
    click("playlist_row_3", Qt::LeftButton, Qt::ControlModifier);
    click("playlist_delete");
    EXPECT_EQ(take(), QStringList{"newValue playlist delete \"[1,3]\""});
    click("playlist_save");
    EXPECT_EQ(take(), QStringList{"newValue playlist save \"[0,1,2]\""});

    doubleClick("playlist_row_2");
    got = take();
    // Only the last line is checked, because a double click may record other lines before it.
    EXPECT_EQ(got.last(), "newValue playlist doubleclick 2.0");

    // Shift selects the range from the current row.
    click("playlist_row_0");
    click("playlist_row_2", Qt::LeftButton, Qt::ShiftModifier);
    int selected = 0;
    auto* songs = qobject_cast<QAbstractItemModel*>(paneltest::FindObject(harness->root(), "songsModel"));
    ASSERT_NE(songs, nullptr);
    const int selRole = songs->roleNames().key("selected");
    for (int i = 0; i < songs->rowCount(); ++i) selected += songs->index(i, 0).data(selRole).toBool();
    // Rows 0 to 2 are selected by the Shift-click: three rows.
    EXPECT_EQ(selected, 3);

    // Keys while the pointer is over the list.
    click("playlist_row_0");
    take();
    setParam("playlist_inFocus", true);
    // Down moves from row 0 to row 1, and Return opens row 1.
    key(Qt::Key_Down);
    key(Qt::Key_Down, Qt::NoModifier, false);
    key(Qt::Key_Return);
    key(Qt::Key_Return, Qt::NoModifier, false);
    got = take();
    EXPECT_TRUE(got.contains("newValue playlist doubleclick 1.0")) << got.join('|').toStdString();
    // Two presses of Up from row 1 stop at row 0, and Enter opens that row.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Up, Qt::NoModifier, false);
    key(Qt::Key_Enter);
    got = take();
    EXPECT_TRUE(got.contains("newValue playlist doubleclick 0.0")) << got.join('|').toStdString();

    // A second request to open the panel after closing it is not lost.
    click("panel_close_1");
    setParam("playlist_showPanel", true);
    EXPECT_TRUE(ribbonRow(1, "visible").toBool());
    click("panel_close_1");
    setParam("playlist_showPanel", true);
    EXPECT_TRUE(ribbonRow(1, "visible").toBool());
    // Without a song (the panel disabled) the playlist still opens, and its
    // list still opens songs: a song is opened from it.
    click("panel_close_1");
    take();
    // With the panel disabled, the playlist still opens and resizes the window, and Return still
    // opens the current row.
    setParam("disableQML", true);
    setParam("playlist_showPanel", true);
    EXPECT_TRUE(ribbonRow(1, "visible").toBool());
    got = take();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].startsWith("newValue widgets_show"));
    setParam("playlist_inFocus", true);
    key(Qt::Key_Return);
    key(Qt::Key_Return, Qt::NoModifier, false);
    got = take();
    EXPECT_TRUE(got.contains("newValue playlist doubleclick 0.0")) << got.join('|').toStdString();
    click("panel_close_1");
    EXPECT_FALSE(ribbonRow(1, "visible").toBool());
    setParam("disableQML", false);
    setParam("playlist_showPanel", true);
    EXPECT_TRUE(ribbonRow(1, "visible").toBool());
    take();

    // Files dropped on the list.
    QMimeData mime;
    // The drop goes through enter, move and drop, in the order a real drag would deliver them.
    mime.setUrls({QUrl::fromLocalFile("/tmp/one song.mp3"), QUrl::fromLocalFile("/tmp/zwei.wav")});
    const QPoint at = centerOf("playlist_list");
    QWidget* surface = harness->host().surface();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &drop);
    settle();
    got = take();
    ASSERT_EQ(got.size(), 1);
    // The URLs arrive as a JSON array of file URLs, quoted again as a string value.
    EXPECT_EQ(got[0], "newValue playlist dropped \"[\\\"file:///tmp/one song.mp3\\\",\\\"file:///tmp/zwei.wav\\\"]\"");
}

TEST_F(PanelTest, ChartRectangleIsDebouncedAndTheLastOneExact)
{
    start();
    keepChartRect = true;
    QElapsedTimer clock;
    clock.start();
    // Twenty resizes in quick succession, each followed by an event pass.
    for (int i = 0; i < 20; ++i) {
        harness->resize(1275 + 3 * i, 700 + i);
        settle();
    }
    const qint64 spent = clock.elapsed();
    settle(250);
    QStringList got = take();
    ASSERT_FALSE(got.isEmpty());
    // At most one report per 100 ms, plus two. For example, 450 ms spent allows at most 6 lines.
    EXPECT_LE(got.size(), int(spent / 100) + 2);
    for (const QString& line : got) EXPECT_TRUE(line.startsWith("newValue chartrect size ")) << line.toStdString();
    QQuickItem* area = item("chartArea");
    // The chart area's origin is measured relative to layerMain.
    const QPointF p = area->mapToItem(item("layerMain"), QPointF(0, 0));
    const QString expected = QString("{\"h\":%1,\"w\":%2,\"x\":%3,\"y\":%4}")
                                 .arg(qRound(area->height())).arg(qRound(area->width()))
                                 .arg(qRound(p.x())).arg(qRound(p.y()));
    // The last report must match the final geometry exactly, with its keys in the order h, w, x,
    // y.
    EXPECT_EQ(JsonParse(got.last().section(' ', 3)).toString(), expected);
}

TEST_F(PanelTest, ChartCollapseAndShow)
{
    start();
    const int h = harness->height();
    const int middle = qRound(item("middleBand")->height());
    click("chart_collapse");
    // Collapsing removes the middle band's height. For example, a window of 666 with a 400-pixel
    // band reports 266.
    EXPECT_EQ(HeightIn(take(), "chart_hide"), h - middle);
    EXPECT_FALSE(paramValue("isShowedChart").toBool());
    click("chart_collapse");
    EXPECT_EQ(HeightIn(take(), "chart_show"), h);
    // Maximized while collapsed: the band comes back at the current height.
    click("chart_collapse");
    take();
    const int collapsedHeight = harness->height();
    // Maximizing while collapsed shows the chart again, at the current window height rather than
    // the earlier one.
    harness->host().setMaximizedState(Qt::WindowMaximized);
    settle();
    EXPECT_EQ(HeightIn(take(), "chart_show"), collapsedHeight);
    EXPECT_TRUE(paramValue("isShowedChart").toBool());
}

TEST_F(PanelTest, ProgramValuesMoveTheControls)
{
    start();
    // The zoom value, maximum and default all follow the song length, without any message being
    // sent.
    send("params", "timeSecondsAll", 50.004);
    EXPECT_DOUBLE_EQ(row("zoom").toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(row("zoom", "max").toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(row("zoom", "def").toDouble(), 50.0);
    EXPECT_TRUE(take().isEmpty());
    send("zoom", "value", 30.0);
    // Twice 30 would be 60, which is longer than the 50-second song, so zoom out stops at the
    // whole song.
    click("zoom_minus");  // twice 30 is beyond the song: the whole song
    EXPECT_EQ(take(), QStringList{"newValue zoom value 50.0"});

    send("params", "tempo_preset", "[95,85,65,45,25,15]");
    EXPECT_EQ(item("tempo_barpreset_0")->property("text").toString(), "95");
    EXPECT_EQ(item("tempo_barpreset_3")->property("text").toString(), "45");
    send("params", "tempo_preset", "[]");  // empty: unchanged
    EXPECT_EQ(item("tempo_barpreset_0")->property("text").toString(), "95");

    // Values the program sets on echoing controls come back.
    send("volume", "value", 70);
    send("loop", "value", 0);
    EXPECT_EQ(take(), (QStringList{"newValue volume value 70.0", "elementClicked switcher_loop_off"}));

    send("params", "play", false);
    EXPECT_FALSE(item("switcher_play")->property("on").toBool());
    send("params", "play_repeat", true);
    EXPECT_FALSE(item("switcher_reset")->property("on").toBool());
    EXPECT_TRUE(take().isEmpty());

    // Status line animation.
    send("params", "info", "Working");
    send("params", "info_progress", true);
    QElapsedTimer animated;
    animated.start();
    // Polls every 5 ms, for up to 60 seconds, until the animated suffix appears.
    while (!item("statusText")->property("text").toString().startsWith("Working >>") && animated.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QString shown = item("statusText")->property("text").toString();
    EXPECT_TRUE(shown.startsWith("Working >>")) << shown.toStdString();
    // A new info text ends the progress animation and is shown as it is.
    send("params", "info", "Done");
    EXPECT_FALSE(paramValue("info_progress").toBool());
    EXPECT_EQ(item("statusText")->property("text").toString(), "Done");
}

TEST_F(PanelTest, HoverChangesOnlyTheLookAndResetsReportOnce)
{
    start();
    QWidget* surface = harness->host().surface();
    // The pointer enters each item and then leaves it, with no click.
    for (const char* name : {"volume_mute", "metronome_lock", "pitch_lock", "switcher_play"}) {
        QTest::mouseMove(surface, centerOf(name));
        settle(50);
        QTest::mouseMove(surface, QPoint(2, 2));
        settle(50);
    }
    EXPECT_TRUE(take().isEmpty());
    EXPECT_DOUBLE_EQ(row("volume").toDouble(), 50.0);
    EXPECT_TRUE(item("metronome_lock")->property("on").toBool());

    // Balance: the program's value is not echoed; the reset brings both sides back.
    send("balanceL", "value", 40.0);
    EXPECT_TRUE(take().isEmpty());
    click("balance_reset");
    EXPECT_EQ(take(), (QStringList{"newValue balanceL value 100.0", "newValue balance reset 100.0"}));

    // The tempo mode names itself on the tempo tab.
    setParam("tempo_calculatePRC", false);
    // Row 4 of the ribbon model carries the suffix that shows the tempo mode.
    EXPECT_EQ(ribbonRow(4, "suffix").toString(), "(BPM)");
    EXPECT_EQ(take(), QStringList{"newValue tempo calculatePRC false"});
    setParam("tempo_calculatePRC", true);
    EXPECT_EQ(ribbonRow(4, "suffix").toString(), "(%)");

    // A value set by the program moves the slider too.
    send("tempo", "value", 75.0);
    EXPECT_DOUBLE_EQ(item("tempo_slider")->property("value").toDouble(), 75.0);
}

TEST_F(PanelTest, HostOutlivedByNothingItShows)
{
    // The host is given a plain widget that it does not own, and that widget is destroyed before
    // the host.
    auto window = std::make_unique<QWidget>();
    window->resize(1275, 666);
    InteractionWithQML host;
    ASSERT_TRUE(host.load({window.get(), window.get(), "LV", QUrl("qrc:/qml/main.qml")}));
    window.reset();  // takes the quick widget and the layout with it
    EXPECT_EQ(host.surface(), nullptr);
    EXPECT_EQ(host.rootObject, nullptr);
    // Once the widget is gone, both calls must return without touching the destroyed surface.
    host.sendValue("params", "info", "x", false);
    host.fitToWindow();
}
