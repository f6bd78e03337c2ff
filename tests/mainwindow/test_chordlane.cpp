// Chords in the real window: recognition when a song opens, the chord lane's
// menu, its remove, edit and create commands with undo and redo, names
// composed in the chord dialog by mouse clicks and by keys, names typed
// while the song is transposed, the lane's font size, and a song switch
// while recognition runs.
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QRadioButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>

#include "channeleditdlg.h"
#include "chartmouse.h"
#include "chordeditdialog.h"
#include "chordlistedits.h"
#include "chordprojectline.h"
#include "commanddriver.h"
#include "insertsilencedlg.h"
#include "projecttext.h"
#include "windowfixture.h"
#include "wavectrl.h"
#include "menutext.h"

using lvwin::window;

namespace {

QStringList& infoTexts()
{
    static QStringList texts;
    return texts;
}

class ChordLaneTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        lvwin::openWindow("ch\xc3\xb6rds", 20);
        QObject::connect(window().getQmlHost(),
                         QOverload<QString, QString, QVariant, bool>::of(&InteractionWithQML::signalToQML),
                         [](QString, QString name, QVariant value, bool) {
                             if (name == "info") infoTexts() << value.toString();
                         });
    }
    static void TearDownTestSuite() { lvwin::closeWindow(); }

protected:
    // "A@0 B@5" <-> chord lists.
    static QList<ChordEntry> L(const QString& text)
    {
        QList<ChordEntry> out;
        for (const QString& item : text.split(' ', Qt::SkipEmptyParts))
            out << ChordEntry(item.section('@', 1).toDouble(), item.section('@', 0, 0));
        return out;
    }
    static QString T(const QList<ChordEntry>& chords)
    {
        QStringList out;
        for (const ChordEntry& c : chords) out << c.name() + "@" + QString::number(c.time());
        return out.join(' ');
    }
    static QString song() { return T(window().getChordList()); }
    static QString lane() { return T(*window().getChart()->GetChordList()); }
    // The song's chords replaced as an undo step would restore them.
    static void install(const QString& list)
    {
        QStringList lines = window().getProjectData().split('\n');
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString& l) { return l.startsWith("chords_list"); }),
                    lines.end());
        window().restoreProject(lines.join('\n') + "\n" + ChordsProjectLine(L(list)));
        ASSERT_EQ(song(), list);
    }
    static QAction* action(QMenu* menu, const QString& nameOrText)
    {
        if (auto* a = menu->findChild<QAction*>(nameOrText)) return a;
        for (QAction* a : menu->findChildren<QAction*>())
            if (lvtest::MenuText(a) == nameOrText) return a;
        return nullptr;
    }
    // Triggers a menu entry at t; the dialog it opens, if any, is answered by `answer`.
    static void choose(double t, const QString& entry, std::function<void(ChordEditDialog*)> answer = {})
    {
        std::unique_ptr<QMenu> menu(window().buildChordLaneMenu(t));
        ASSERT_TRUE(menu);
        QAction* a = action(menu.get(), entry);
        ASSERT_TRUE(a) << entry.toStdString();
        QTimer poll;
        bool answered = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<ChordEditDialog*>(QApplication::activeModalWidget());
            if (!dialog || answered) return;
            answered = true;
            answer(dialog);
        });
        if (answer) poll.start(20);
        a->trigger();
        EXPECT_EQ(answered, bool(answer));
    }
};

}  // namespace

TEST_F(ChordLaneTest, OpeningASongRecognisesItsChordsWithoutAStepOfTheUsers)
{
    ASSERT_TRUE(window().isChordDetectionOn());
    for (int i = 0; i < 1200 && !window().isChordListReady(); ++i) lvwin::pump(100);
    ASSERT_TRUE(window().isChordListReady());
    const QList<ChordEntry> chords = window().getChordList();
    ASSERT_GE(chords.size(), 2);
    EXPECT_EQ(chords.first().name(), "N");
    EXPECT_EQ(chords.last().name(), "N");
    EXPECT_EQ(lane(), song());
    EXPECT_EQ(lvwin::panelParam("info").toString(), "Chord Detection Completed");
    // The recogniser's result is no change of the user's: no undo step, no
    // "*"; it is part of the project text all the same.
    EXPECT_TRUE(window().recordedChanges().isEmpty());
    EXPECT_TRUE(window().isProjectClean());
    EXPECT_TRUE(window().getProjectData().contains("chords_list"));

    // Recognised chords follow an insertion (the edit records its own undo step).
    const int steps = window().recordedChanges().size();
    window().insertSilenceIntoChords(chords[0].time() + 0.5, 2);
    EXPECT_EQ(song(), T(chordlist::InsertAt(chords, chords[0].time() + 0.5, 2)));
    EXPECT_NE(song(), T(chords));
    EXPECT_EQ(window().recordedChanges().size(), steps);

    // An undo step's list is the song's too: edits keep it in step.
    install("A@0 B@5 C@10");
    window().insertSilenceIntoChords(7, 2);
    EXPECT_EQ(song(), "A@0 B@5 N@7 B@9 C@12");
}

TEST_F(ChordLaneTest, TheMenuOffersWhatTheChordAllows)
{
    install("A@0 B@5 N@10 C@15");
    struct Row { double t; bool menu, edit, right, left, blank, create; };
    const Row rows[] = {
        {2, true, true, true, false, true, false},   {5, true, true, true, false, true, false},
        {7, true, true, true, true, true, false},    {12, true, true, false, false, false, true},
        {17, true, true, false, true, true, false},  {20, true, true, false, true, true, false},
        {20.5, false, false, false, false, false, false}, {-1, false, false, false, false, false, false},
    };
    for (const Row& r : rows) {
        std::unique_ptr<QMenu> menu(window().buildChordLaneMenu(r.t));
        ASSERT_EQ(bool(menu), r.menu) << r.t;
        if (!menu) continue;
        EXPECT_EQ(bool(action(menu.get(), "Edit")), r.edit) << r.t;
        EXPECT_EQ(bool(action(menu.get(), "replace_right_action")), r.right) << r.t;
        EXPECT_EQ(bool(action(menu.get(), "replace_left_action")), r.left) << r.t;
        EXPECT_EQ(bool(action(menu.get(), "fill_blank_action")), r.blank) << r.t;
        EXPECT_EQ(bool(action(menu.get(), "Create")), r.create) << r.t;
        EXPECT_TRUE(action(menu.get(), "16"));
    }
}

TEST_F(ChordLaneTest, EachCommandIsOneUndoStep)
{
    struct Row { double t; const char* entry; std::function<void(ChordEditDialog*)> answer; const char* expected; };
    const Row rows[] = {
        {7, "replace_right_action", {}, "A@0 N@5 C@15"},
        {7, "replace_left_action", {}, "A@0 N@10 C@15"},
        {7, "fill_blank_action", {}, "A@0 N@5 N@10 C@15"},
        {7, "Edit",
         [](ChordEditDialog* d) {
             EXPECT_EQ(d->chordName(), "B");
             d->form()->chordEdit->setText("Em7");
             d->form()->btnOK->click();
         },
         "A@0 Em7@5 N@10 C@15"},
        {7, "Edit", [](ChordEditDialog* d) { d->form()->btnCancel->click(); }, "A@0 B@5 N@10 C@15"},
        {12, "Create",
         [](ChordEditDialog* d) {
             EXPECT_EQ(d->form()->chordAreaLabel->text(), "00:00:10.00 - 00:00:15.00");
             d->form()->chordEdit->setText("G");
             d->form()->startChordTimeEdit->setText("00:00:11.00");
             d->form()->endChordTimeEdit->setText("00:00:13.00");
             d->form()->btnOK->click();
         },
         "A@0 B@5 N@10 G@11 N@13 C@15"},
    };
    for (const Row& r : rows) {
        const QString before = "A@0 B@5 N@10 C@15";
        install(before);
        const int steps = window().recordedChanges().size();
        choose(r.t, r.entry, r.answer);
        EXPECT_EQ(song(), r.expected) << r.entry;
        EXPECT_EQ(lane(), r.expected) << r.entry;
        if (song() == before) continue;  // cancelled: nothing recorded
        EXPECT_EQ(window().recordedChanges().size(), steps + 1) << r.entry;
        ASSERT_TRUE(window().processUndo(true));
        EXPECT_EQ(song(), before) << r.entry;
        ASSERT_TRUE(window().processRedo(true));
        EXPECT_EQ(song(), r.expected) << r.entry;
    }
}

namespace {

// How a person names a chord in the dialog: with the mouse (a click on the
// list item, the check box or the button, the bass chosen in the combo box's
// list), or with the keyboard (Up and Down in the focused list or combo box,
// Space on the check box or button).
struct ChordChoice {
    const char* widget;    // object name in the dialog's form
    const char* text;      // the item chosen (lists and bass)
    const char* composed;  // the name field afterwards
};

// The pointer moved across the view (a combo box's list takes no release
// before the pointer moved away from where the press opened it), the item
// scrolled into the middle of the view (at an edge a press scrolls the view
// on), the pointer onto it, and a click.
void ClickItem(QAbstractItemView* view, const QModelIndex& index)
{
    const QRect area = view->viewport()->rect().adjusted(2, 2, -2, -2);
    for (const QPoint& p : {area.topLeft(), area.bottomRight()}) QTest::mouseMove(view->viewport(), p);
    view->scrollTo(index, QAbstractItemView::PositionAtCenter);
    const QPoint at = view->visualRect(index).intersected(area).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// The dialog the active window, as the window system makes a dialog that opens.
void Activate(ChordEditDialog* d)
{
    if (QApplication::activeWindow() != d) QApplication::setActiveWindow(d);
}

void ChooseByMouse(ChordEditDialog* d, const ChordChoice& c)
{
    Activate(d);
    QWidget* w = d->findChild<QWidget*>(c.widget);
    ASSERT_TRUE(w) << c.widget;
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        const QList<QListWidgetItem*> items = list->findItems(c.text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_EQ(items.size(), 1) << c.text;
        ClickItem(list, list->model()->index(list->row(items[0]), 0));
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QTest::mouseClick(combo, Qt::LeftButton);
        ASSERT_TRUE(lvwin::waitFor([combo] { return combo->view()->isVisible(); }, 10000));
        const int row = combo->findText(c.text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_GE(row, 0) << c.text;
        ClickItem(combo->view(), combo->model()->index(row, 0));
        ASSERT_TRUE(lvwin::waitFor([combo] { return !combo->view()->isVisible(); }, 10000));
    } else if (qobject_cast<QCheckBox*>(w)) {  // on the box, at the left of its text
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->height() / 2, w->height() / 2));
    } else {
        QTest::mouseClick(w, Qt::LeftButton);
    }
}

void ChooseByKeys(ChordEditDialog* d, const ChordChoice& c)
{
    Activate(d);
    QWidget* w = d->findChild<QWidget*>(c.widget);
    ASSERT_TRUE(w) << c.widget;
    w->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(lvwin::waitFor([w] { return QApplication::focusWidget() == w; }, 10000)) << c.widget;
    const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        const QList<QListWidgetItem*> items = list->findItems(c.text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_EQ(items.size(), 1) << c.text;
        const int target = list->row(items[0]);
        for (int moves = 0; moves <= 2 * list->count(); ++moves) {
            const QListWidgetItem* current = list->currentItem();
            if (list->currentRow() == target && current && current->isSelected()) return;
            // The row under the cursor but not chosen yet: away and back.
            if (list->currentRow() == target) key(target + 1 < list->count() ? Qt::Key_Down : Qt::Key_Up);
            else key(list->currentRow() < target ? Qt::Key_Down : Qt::Key_Up);
        }
        FAIL() << "the keys did not reach " << c.text;
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        const int target = combo->findText(c.text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_GE(target, 0) << c.text;
        for (int moves = 0; combo->currentIndex() != target && moves <= combo->count(); ++moves)
            key(combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(combo->currentIndex(), target) << "the keys did not reach " << c.text;
    } else {
        key(Qt::Key_Space);
    }
}

void TypeTime(QLineEdit* edit, const QString& digits)
{
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClicks(edit, digits);
}

}  // namespace

TEST_F(ChordLaneTest, ClicksAndKeysComposeTheSameName)
{
    struct Row {
        const char* lane;
        double t;
        const char* entry;
        std::vector<ChordChoice> choices;
        const char* expected;  // the lane after OK
    };
    const Row rows[] = {
        {"A@0 B@5 N@10 C@15", 2, "Edit",
         {{"listChordSuffix", "m7", "Am7"},
          {"listChords", "D", "Dm7"},
          {"chbAdd", "", "Dm7"},
          {"listAdd", "9", "Dm7add9"},
          {"pbSharp", "", "Dm7add9"},
          {"listChords", "F#", "F#m7add9"},
          {"cbBass", "A", "F#m7add9/A"},
          {"pbFlat", "", "Gbm7add9"},
          {"listChordSuffix", "sus4", "Gbsus4add9"},
          {"chbAdd", "", "Gbsus4"}},
         "Gbsus4@0 B@5 N@10 C@15"},
        {"Gm@0 B@5 N@10 C@15", 2, "Edit",
         {{"listChords", "D", "Dm"}, {"listChordSuffix", "", "D"}, {"cbBass", "F#", "D/F#"}},
         "D/F#@0 B@5 N@10 C@15"},
        {"A@0 B@5 N@10 C@15", 12, "Create",
         {{"listChords", "E", "E"},
          {"listChordSuffix", "7", "E7"},
          {"pbSharp", "", "E7"},
          {"listChords", "G#", "G#7"},
          {"listChords", "C", "C7"},
          {"cbBass", "Bb", "C7/Bb"}},
         "A@0 B@5 N@10 C7/Bb@11 N@13 C@15"},
    };
    for (const Row& r : rows) {
        for (const bool mouse : {true, false}) {
            SCOPED_TRACE(std::string(r.entry) + " of " + r.lane + (mouse ? " by mouse" : " by keys"));
            install(r.lane);
            choose(r.t, r.entry, [&](ChordEditDialog* d) {
                for (const ChordChoice& c : r.choices) {
                    if (mouse) ChooseByMouse(d, c);
                    else ChooseByKeys(d, c);
                    EXPECT_EQ(d->chordName().toStdString(), c.composed) << c.widget << " " << c.text;
                }
                if (r.entry == std::string("Create")) {
                    TypeTime(d->form()->startChordTimeEdit, "00001100");
                    TypeTime(d->form()->endChordTimeEdit, "00001300");
                    EXPECT_EQ(d->form()->startChordTimeEdit->text(), "00:00:11.00");
                    EXPECT_EQ(d->form()->endChordTimeEdit->text(), "00:00:13.00");
                }
                if (mouse) QTest::mouseClick(d->form()->btnOK, Qt::LeftButton);
                else QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                EXPECT_FALSE(d->isVisible()) << "OK closes the dialog";
            });
            EXPECT_EQ(song().toStdString(), r.expected);
            EXPECT_EQ(lane().toStdString(), r.expected);
        }
    }
}

TEST_F(ChordLaneTest, NamesTypedWhileTransposedAreStoredUntransposed)
{
    install("A@0 B@5 N@10 C@15");
    window().pitchValueChanged(2, true, false);
    EXPECT_EQ(lane(), "B@0 Db@5 N@10 D@15");
    choose(7, "Edit", [](ChordEditDialog* d) {
        EXPECT_EQ(d->chordName(), "Db");
        d->form()->chordEdit->setText("F#m");
        d->form()->btnOK->click();
    });
    EXPECT_EQ(song(), "A@0 Em@5 N@10 C@15");
    EXPECT_EQ(lane(), "B@0 Gbm@5 N@10 D@15");
    choose(17, "replace_left_action");
    EXPECT_EQ(song(), "A@0 Em@5 N@10");
    EXPECT_EQ(lane(), "B@0 Gbm@5 N@10");
    window().pitchValueChanged(0, true, false);
    EXPECT_EQ(lane(), song());
}

TEST_F(ChordLaneTest, FontSizeIsKept)
{
    install("A@0 B@5");
    choose(2, "12");
    EXPECT_EQ(window().getChart()->GetChordFontSize(), 12);
    EXPECT_EQ(gsettings->value("Lorvane 5/ChordFontSize").toInt(), 12);
    std::unique_ptr<QMenu> menu(window().buildChordLaneMenu(2));
    EXPECT_TRUE(action(menu.get(), "12")->isChecked());
    EXPECT_FALSE(action(menu.get(), "14")->isChecked());
}

TEST_F(ChordLaneTest, ASongSwitchWhileRecognitionRunsBringsNoForeignChords)
{
    const int completed = infoTexts().count("Chord Detection Completed");
    const QString longSong = lvwin::shared().dir + "/long.wav";
    const QString other = lvwin::shared().dir + "/other.wav";
    ASSERT_TRUE(lvtest::MakeSox(longSong, {"synth", "240", "pluck", "A3", "pluck", "C4", "pluck", "E4"}));
    ASSERT_TRUE(lvtest::MakeSox(other, {"synth", "10", "sine", "330"}));
    ASSERT_TRUE(window().openSongFile(longSong));
    EXPECT_TRUE(window().isChordRecognitionRunning());
    // Detection switched off mid-run, then another song opened.
    gsettings->setValue("Lorvane 5/chordDetectionOn", 0);
    window().loadSettings(false);
    ASSERT_TRUE(window().openSongFile(other));
    EXPECT_FALSE(window().isChordRecognitionRunning());
    lvwin::pump(3000);
    EXPECT_FALSE(window().isChordListReady());
    EXPECT_TRUE(window().getChart()->GetChordList()->isEmpty());
    EXPECT_TRUE(window().getChordList().isEmpty());  // nothing of the earlier song either
    EXPECT_EQ(infoTexts().count("Chord Detection Completed"), completed);
    gsettings->setValue("Lorvane 5/chordDetectionOn", 1);
    window().loadSettings(false);
}

// An edit of the song's audio keeps its recognised chords in step, in the
// edit's own undo step: deleting a range of both channels takes its chords
// out and moves the later ones left.
TEST_F(ChordLaneTest, DeletingARangeMovesTheRecognisedChords)
{
    MainWindow& w = window();
    ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    for (int i = 0; i < 1200 && !w.isChordListReady(); ++i) lvwin::pump(100);
    ASSERT_TRUE(w.isChordListReady());
    const QList<ChordEntry> before = w.getChordList();
    ASSERT_GE(before.size(), 2);
    const int steps = w.recordedChanges().size();
    const double mid = before[before.size() / 2].time();
    const double from = std::max(0.1, mid - 0.3), to = from + 1.5;
    w.getChart()->SetSelectionWithChannel(from, to, 3);
    w.onMenu_delete();
    EXPECT_EQ(song(), T(chordlist::CutRange(before, from, to)));
    EXPECT_EQ(lane(), song());
    EXPECT_EQ(w.recordedChanges().size(), steps + 1);
    const QString cut = song();
    ASSERT_TRUE(w.processUndo(true));
    EXPECT_EQ(song(), T(before));
    ASSERT_TRUE(w.processRedo(true));
    EXPECT_EQ(song(), cut);
}

namespace {

// Edit > Insert Silence by its key: seconds at "rbBeginning" or "rbEnd".
void insertSilence(const char* seconds, const char* where)
{
    lvwin::whenDialog<CInsertSilenceDlg>([seconds, where](CInsertSilenceDlg* d) {
        d->findChild<QLineEdit*>("lbAmountOfSilence")->setText(seconds);
        QTest::mouseClick(d->findChild<QRadioButton*>(where), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseClick(d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    lvwin::typeKey(Qt::Key_S, Qt::ShiftModifier);
}

void pasteAtBeginning()
{
    lvwin::whenDialog<CChannelEditDlg>([](CChannelEditDlg* d) {
        QTest::mouseClick(d->findChild<QRadioButton*>("rbBeginning"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseClick(d->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    });
    lvwin::typeKey(Qt::Key_V, Qt::ControlModifier);
}

void expectChords(const QList<ChordEntry>& got, const QList<ChordEntry>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (int i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name(), want[i].name()) << what << " " << i;
        EXPECT_NEAR(got[i].time(), want[i].time(), 1e-3) << what << " " << i;
    }
}

// Opens a song and waits for its chords to be recognised.
QList<ChordEntry> openAndRecognise(const QString& path)
{
    MainWindow& w = window();
    EXPECT_TRUE(w.openFileByType(path));
    EXPECT_TRUE(lvwin::waitFor([&] { return w.isChordListReady() && !w.isChordRecognitionRunning(); }, 120000));
    lvwin::settle();
    return w.getChordList();
}

}  // namespace

// Undo and redo never stop the chords from following the edits: after each
// sequence of edits by their keys, with undos and redos between, the chords
// are where the music they were found on now lies, in the chord lane and in
// the saved project; a right click in the lane opens its menu over the
// chord under the mouse (lit while the mouse is there), whose entry works.
TEST_F(ChordLaneTest, ChordsFollowTheEditsAfterUndoAndRedo)
{
    MainWindow& w = window();
    const QString path = lvwin::shared().dir + "/pluck.wav";
    ASSERT_TRUE(lvtest::MakeSox(path, {"synth", "12", "pluck", "A3", "pluck", "E4", "remix", "1,2", "1,2"}));
    using Chords = QList<ChordEntry>;
    struct Row {
        const char* name;
        std::function<void()> keys;
        std::function<Chords(const Chords&)> expected;
    };
    const auto highlight = [](double from, double to) { window().getChart()->SetSelectionWithChannel(from, to, 3); };
    const std::vector<Row> rows = {
        {"a marker undone, then 10 s of silence at the beginning",
         [] {
             lvwin::typeKey(Qt::Key_M);
             ASSERT_TRUE(lvwin::waitFor([] { return window().getChart()->GetMarkerCount() == 1; }));
             ASSERT_TRUE(lvwin::undoByKey());
             EXPECT_EQ(window().getChart()->GetMarkerCount(), 0);
             insertSilence("10", "rbBeginning");
         },
         [](const Chords& c) { return chordlist::InsertAt(c, 0, 10); }},
        {"silence undone and redone, then a delete",
         [&] {
             insertSilence("10", "rbBeginning");
             ASSERT_TRUE(lvwin::undoByKey());
             ASSERT_TRUE(lvwin::redoByKey());
             highlight(12, 14);
             lvwin::typeKey(Qt::Key_Delete);
         },
         [](const Chords& c) { return chordlist::CutRange(chordlist::InsertAt(c, 0, 10), 12, 14); }},
        {"a cut undone, then a paste at the beginning, silence at the end undone",
         [&] {
             highlight(2, 4);
             lvwin::typeKey(Qt::Key_X, Qt::ControlModifier);
             ASSERT_TRUE(lvwin::undoByKey());
             pasteAtBeginning();
             insertSilence("5", "rbEnd");
             ASSERT_TRUE(lvwin::undoByKey());
         },
         [](const Chords& c) { return chordlist::InsertAt(c, 0, 2); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Chords found = openAndRecognise(path);
        ASSERT_GE(found.size(), 2);
        lvwin::activateWindow();
        const int steps = w.recordedChanges().size();
        r.keys();
        ASSERT_GT(w.recordedChanges().size(), steps) << "the keys reached the window";
        const Chords want = r.expected(found);
        expectChords(w.getChordList(), want, "the song's chords");
        expectChords(*w.getChart()->GetChordList(), want, "the lane");

        lvwin::CommandDriver driver(lvwin::shared().dir);
        lvwin::typeKey(Qt::Key_S, Qt::ControlModifier);
        QFile saved(driver.lastSavePath);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << "saved";
        expectChords(ReadProjectText(QString::fromUtf8(saved.readAll()), ProjectReadMode::File).state.chords, want,
                     "the saved project");

        // The first chord of a second or more that is not "no chord".
        int k = 0;
        while (k < want.size() &&
               (want[k].name() == "N" || (k + 1 < want.size() ? want[k + 1].time() : w.getEngine()->GetLengthSeconds()) -
                                                 want[k].time() < 1.0))
            ++k;
        ASSERT_LT(k, want.size()) << "a chord to click";
        const QPoint at = lvchart::at(want[k].time() + 0.5, lvchart::ChordLane);
        lvchart::moveTo(at);
        EXPECT_EQ(w.getChart()->GetHoveredChord(), k) << "the chord under the mouse is lit";
        driver.clear();
        driver.choose = "Remove::Leave space blank";
        const int before = w.undoHistory().undoableCount();
        lvchart::press(at, Qt::RightButton);
        lvchart::release(at, Qt::RightButton);
        ASSERT_EQ(driver.popups.size(), 1) << "the lane's menu opened";
        EXPECT_TRUE(driver.popups[0].startsWith("Edit|Remove::")) << driver.popups[0].toStdString();
        EXPECT_EQ(w.getChordList()[k].name(), "N") << "its entry blanked the chord";
        EXPECT_EQ(w.undoHistory().undoableCount(), before + 1);
    }
}

// A recognition that an edit, its undo or its redo interrupted is run again
// on the working file it went to: the chords then are those of the audio
// that plays.
TEST_F(ChordLaneTest, AnUndoneEditDuringRecognitionFindsTheChordsAgain)
{
    MainWindow& w = window();
    const QString path = lvwin::shared().dir + "/pluck thirty.wav";
    ASSERT_TRUE(lvtest::MakeSox(path, {"synth", "30", "pluck", "A3", "pluck", "E4", "remix", "1,2", "1,2"}));
    const QList<ChordEntry> found = openAndRecognise(path);
    ASSERT_GE(found.size(), 2);

    // The edit and its undo come while the song's recognition runs.
    ASSERT_TRUE(w.openFileByType(path));
    ASSERT_TRUE(w.isChordRecognitionRunning());
    lvwin::activateWindow();
    insertSilence("10", "rbBeginning");
    ASSERT_TRUE(lvwin::undoByKey());
    ASSERT_NEAR(w.getEngine()->GetLengthSeconds(), 30, 0.01);
    ASSERT_TRUE(lvwin::waitFor([&] { return w.isChordListReady() && !w.isChordRecognitionRunning(); }, 120000));
    lvwin::settle();
    expectChords(w.getChordList(), found, "after the undo");
    expectChords(*w.getChart()->GetChordList(), found, "the lane after the undo");

    ASSERT_TRUE(lvwin::redoByKey());
    ASSERT_NEAR(w.getEngine()->GetLengthSeconds(), 40, 0.01);
    ASSERT_TRUE(lvwin::waitFor([&] { return w.isChordListReady() && !w.isChordRecognitionRunning(); }, 120000));
    lvwin::settle();
    // Found on the longer file: the song's last chord ends 10 s later.
    const QList<ChordEntry> later = w.getChordList();
    ASSERT_GE(later.size(), 2);
    EXPECT_NEAR(later.last().time(), found.last().time() + 10, 0.5);
    EXPECT_EQ(later.last().name(), found.last().name());
    expectChords(*w.getChart()->GetChordList(), later, "the lane after the redo");

    // An edit alone while the recognition runs: the chords are those of the
    // edited file (found on it, or found on the file before and moved by the
    // edit when they came during it), never the earlier file's as they were.
    ASSERT_TRUE(w.openFileByType(path));
    ASSERT_TRUE(w.isChordRecognitionRunning());
    lvwin::activateWindow();
    insertSilence("10", "rbBeginning");
    ASSERT_NEAR(w.getEngine()->GetLengthSeconds(), 40, 0.01);
    ASSERT_TRUE(lvwin::waitFor([&] { return w.isChordListReady() && !w.isChordRecognitionRunning(); }, 120000));
    lvwin::settle();
    const QList<ChordEntry> edited = w.getChordList();
    ASSERT_GE(edited.size(), 2);
    EXPECT_NEAR(edited.last().time(), found.last().time() + 10, 0.5) << "after an edit during the recognition";
    expectChords(*w.getChart()->GetChordList(), edited, "the lane after an edit during the recognition");
}
