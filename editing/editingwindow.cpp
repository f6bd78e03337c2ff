/*
 * Shows the song's highlighted section in its own graph for detailed editing, with preview
 * playback and undo. The constructor builds the undo stack, the edit engine, the player, the
 * signal wiring, the action menu and the graph, in that order. Each show event reloads the peaks
 * and highlight from the host and sets up the areas, the shown channel, the play position and the
 * scroll bar. Graph mouse and play-position events come through event(), where an active mouse
 * grabber sees them first. The Apply button stops playback and hands the chosen edit to the edit
 * engine; zoom and the scroll bar stay in step through the time axis.
 */
#include "editingwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include "chartevents.h"
#include "editinghost.h"
#include "editingmanager.h"
#include "editingwindowform.h"
#include "mousegrabbers.h"
#include "peakspersecond.h"
#include "stretchplayer.h"
#include "waveformstyle.h"

// The window's images live in this static library's resources.
static Ui_EditingWindow* NewForm()
{
    // The images sit in a static library, so its resources must be registered explicitly before
    // setupUi loads them.
    Q_INIT_RESOURCE(editing);
    return new Ui_EditingWindow;
}

// The form comes from NewForm in the initializer, so the resources are registered before setupUi
// runs.
EditingWindow::EditingWindow(QWidget* parent, EditingHost* host) : QDialog(parent), ui(NewForm()), host(host)
{
    ui->setupUi(this);
    // Drops the minimize and help buttons and keeps maximize; CustomizeWindowHint makes these
    // explicit hints take effect.
    setWindowFlags((windowFlags() & ~Qt::WindowMinimizeButtonHint & ~Qt::WindowContextHelpButtonHint) |
                   Qt::CustomizeWindowHint | Qt::WindowMaximizeButtonHint);
    undoStack = new QUndoStack(this);
    // Past 100 commands the oldest ones are dropped from the stack.
    undoStack->setUndoLimit(100);
    connect(undoStack, &QUndoStack::canUndoChanged, this, &EditingWindow::on_canUndoChanged);
    connect(undoStack, &QUndoStack::canRedoChanged, this, &EditingWindow::on_canRedoChanged);
    // The can-undo and can-redo signals fire only on a change, so the buttons need this initial
    // state for the empty stack.
    ui->btnUndo->setEnabled(false);
    ui->btnRedo->setEnabled(false);
    sampleRate = host->editingSampleRate();
    channels = host->editingChannels();
    manager = new EditingManager(this, host);
    createPlayer();
    connectSignals();
    createActionMenu();
    QCoreApplication::processEvents();
    createGraph();
    setWindowTitle("Detail Editing");
}

EditingWindow::~EditingWindow()
{
    // The grabber and the player are released before the undo stack and the graph are deleted.
    closing = true;
    grabber.reset();
    delete player;
    player = nullptr;
    // clear() can emit canUndoChanged and canRedoChanged; blocking them keeps those slots from
    // running during teardown.
    undoStack->blockSignals(true);
    undoStack->clear();
    delete undoStack;
    undoStack = nullptr;
    delete graph;
    graph = nullptr;
    // The menu's actions are deleted here; deleting a QObject detaches it from its parent, so the
    // menu does not delete them a second time.
    qDeleteAll(actions);
    actions.clear();
    delete ui;
}

void EditingWindow::createPlayer()
{
    player = new CStretchPlayer(this);
    // A non-zero result from Open means failure, and the player stays null; the edit engine's
    // runStep and copy return false while getPlayer() is null.
    if (player->Open(host->editingWorkFilePath(), host->editingQuality(), host->editingLambda()) != 0) {
        delete player;
        player = nullptr;
    }
}

void EditingWindow::connectSignals()
{
    Ui_EditingWindow* f = ui;
    connect(&scrubTimer, &QTimer::timeout, this, &EditingWindow::on_scrubTimer);
    connect(f->btnPlay, &QPushButton::clicked, this, &EditingWindow::on_btnPlay_Clicked);
    connect(f->btnJumpPrev, &QPushButton::clicked, this, &EditingWindow::on_btnJumpPrev_Clicked);
    connect(f->btnJumpNext, &QPushButton::clicked, this, &EditingWindow::on_btnJumpNext_Clicked);
    connect(f->btnLeft, &QPushButton::clicked, this, &EditingWindow::on_btnLeft_Clicked);
    connect(f->btnRight, &QPushButton::clicked, this, &EditingWindow::on_btnRight_Clicked);
    connect(f->chkStartEdit, &QCheckBox::clicked, this, &EditingWindow::on_chkStartEdit_Clicked);
    connect(f->chkFadeOut, &QCheckBox::clicked, this, &EditingWindow::on_chkFadeOut_Clicked);
    connect(f->chkStartPoint, &QCheckBox::clicked, this, &EditingWindow::on_chkStartPoint_Clicked);
    connect(f->btnSelectEdit, &QPushButton::clicked, this, &EditingWindow::on_btnSelectEdit_Clicked);
    connect(f->btnApplyEdit, &QPushButton::clicked, this, &EditingWindow::on_btnApplyEdit_Clicked);
    connect(f->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(f->btnZoomIn, &QPushButton::clicked, this, [this] { zoom(0.5); });
    connect(f->btnZoomOut, &QPushButton::clicked, this, [this] { zoom(2.0); });
    connect(f->btnUndo, &QPushButton::clicked, this, &EditingWindow::on_btnUndo_Clicked);
    connect(f->btnRedo, &QPushButton::clicked, this, &EditingWindow::on_btnRedo_Clicked);
    connect(f->scrollBar, &QScrollBar::valueChanged, this, &EditingWindow::on_scrollValueChanged);
    // The scrub buttons: pressing one starts the repeat timer in its mode,
    // releasing any of them stops it.
    QPushButton* scrub[14] = {f->btnPrev,         f->btnNext,         f->btnStartPointDec, f->btnStartPointInc,
                              f->btnEndPointDec,  f->btnEndPointInc,  f->btnStartEditDec,  f->btnStartEditInc,
                              f->btnEndEditDec,   f->btnEndEditInc,   f->btnFadeOutDec,    f->btnFadeOutInc,
                              f->btnFadeInDec,    f->btnFadeInInc};
    // The mode is the button's index in the array, for example btnPrev 0 and btnFadeInInc 13.
    // Releasing any scrub button stops the one shared timer.
    for (int mode = 0; mode < 14; ++mode) {
        connect(scrub[mode], &QPushButton::pressed, this, [this, mode] { startScrubTimer(mode); });
        connect(scrub[mode], &QPushButton::released, &scrubTimer, &QTimer::stop);
    }
}

void EditingWindow::createActionMenu()
{
    actionMenu = new QMenu(this);
    static const struct {
        const char* text;
        int code;
        bool separatorBefore;
    } rows[8] = {{"C&ut", 1, false},         {"&Copy", 2, false},   {"&Delete", 3, true},
                 {"&Silence Highlighted Section", 4, false},   {"Change &Volume", 5, false},
                 {"Fade &In", 6, false},      {"Fade &Out", 7, false}, {"&Reverb", 9, true}};
    // The codes follow the numbering of currentAction; code 8 has no entry. Separators go before
    // Delete and before Reverb.
    for (const auto& row : rows) {
        if (row.separatorBefore) actionMenu->addSeparator();
        QAction* a = actionMenu->addAction(row.text);
        // An empty key sequence gives the action no shortcut, which fits keyPressEvent swallowing
        // every key.
        a->setShortcut(QKeySequence());
        a->setCheckable(true);
        const int code = row.code;
        // The action itself is captured so that chooseAction can leave it as the only checked
        // entry.
        connect(a, &QAction::triggered, this, [this, a, code](bool checked) { chooseAction(code, a, checked); });
        actions.append(a);
    }
}

void EditingWindow::createGraph()
{
    // Refresh stays off while the axes and series are built and is turned back on once they are
    // styled.
    graph = new GraphCtrl(nullptr, this);
    graph->setAreaListener(this);
    connect(this, &EditingWindow::updatePlayPosition, graph, &GraphCtrl::setPlayPosition);
    graph->setUndoStack(undoStack);
    ui->graphLayout->insertWidget(0, graph);
    graph->enableRefresh(false);
    graph->setWaveBackground(0xffbad2ed);
    timeAxis = graph->createAxis(1);
    StyleWaveformTimeAxis(timeAxis);
    timeAxis->SetTextColor(0xffffffff);
    amplitudeAxis = graph->createAxis(0);
    StyleWaveformAmplitudeAxis(amplitudeAxis, channels);
    leftSeries = graph->createLineSeries(-1, false, false);
    rightSeries = graph->createLineSeries(1, false, false);
    StyleWaveformSeries(leftSeries, rightSeries);
    graph->setPlayPosition(0, 1);
    graph->enableRefresh(true);
}

void EditingWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    QCoreApplication::processEvents();
    // Runs on every show, not just once, so the host's current peaks, length and highlight are
    // read each time.
    readMainWindowPeaks();
    initFromMainWindow();
}

void EditingWindow::readMainWindowPeaks()
{
    setStatusText("Reading Data");
    QCoreApplication::processEvents();
    channels = host->editingChannels();
    // A negative count becomes 0, and a channel with no peaks is filled with zeros of the same
    // length, so every filled vector holds peakCount values for SetPoints.
    peakCount = std::max(0, host->editingPeakCount());
    songLength = host->editingSongLength();
    auto copy = [this](int channel, std::vector<qint16>& into) {
        const qint16* from = host->editingPeaks(channel);
        if (from) into.assign(from, from + peakCount);
        else into.assign(std::size_t(peakCount), 0);
    };
    copy(0, leftPeaks);
    if (channels == 2) copy(1, rightPeaks);
    else rightPeaks.clear();
}

void EditingWindow::fillSeries()
{
    std::vector<int> x(static_cast<std::size_t>(peakCount));
    // Two peaks share each x value: i = 0 and 1 map to 0, and i = 4 and 5 map to 2. That is why
    // the time axis runs 0..peakCount/2.
    for (int i = 0; i < peakCount; ++i) x[std::size_t(i)] = i / 2;
    timeAxis->SetAmplitudeLabelMode(channels);
    amplitudeAxis->SetAmplitudeLabelMode(channels);
    timeAxis->SetMinMax(0, peakCount / 2);
    // Both series are emptied first, so in mono the right series keeps no points left from an
    // earlier stereo fill.
    leftSeries->SetPoints(nullptr, nullptr, 0, channels);
    rightSeries->SetPoints(nullptr, nullptr, 0, channels);
    leftSeries->SetPoints(x.data(), leftPeaks.data(), peakCount, channels);
    if (channels == 2) rightSeries->SetPoints(x.data(), rightPeaks.data(), peakCount, channels);
}

void EditingWindow::initFromMainWindow()
{
    graph->enableRefresh(false);
    fillSeries();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    graph->resetAxesRange();
    songLength = std::max(0.0, songLength);
    graph->setSongLength(songLength);
    double start = -1, end = -1;
    int channel = 3;
    // A highlight counts only if the host reports one, start >= 0 and end >= start; for example
    // start 12 with end 10 is rejected.
    const bool highlighted = host->editingHighlight(&start, &end, &channel) && start >= 0 && end >= start;
    // A mono song always uses channel mode 3, the mode for which runStep adjusts chords.
    channelMode = channels == 2 ? channel : 3;
    graph->setHighlightChannel(channelMode);
    highlightStart = highlighted ? start : -1;
    if (highlighted) {
        graph->setZoom(-1);
        // The view shows 5 seconds either side of the highlight, clamped to the song. Example: a
        // highlight of 2..20 s in a 60 s song gives a view of 0..25 s, scaled to graph points by
        // PeaksPerSecond.
        graph->setAreaDirect(std::max(0.0, start - 5) * PeaksPerSecond, std::min(songLength, end + 5) * PeaksPerSecond);
        graph->setEditAreaDirect(start * PeaksPerSecond, end * PeaksPerSecond);
        graph->setShownChannel(channelMode == 3 ? 1 : channelMode);
    } else {
        graph->setShownChannel(1);
    }
    ui->btnLeft->blockSignals(true);
    ui->btnRight->blockSignals(true);
    ui->btnLeft->setChecked(graph->shownChannel() == 1);
    ui->btnRight->setChecked(graph->shownChannel() != 1);
    ui->btnLeft->blockSignals(false);
    ui->btnRight->blockSignals(false);
    applyChannelSelection();
    seekTo(highlighted ? std::max(0.0, start - 5) : 0.0, 1);
    graph->enableRefresh(true);
    graph->redraw();
    refreshAreaControls();
    syncScrollBar();
    setStatusText("Ready");
}

int EditingWindow::currentAction() const
{
    return graph && graph->areas()->editAreaOn ? editAction : 0;
}

// ---- events ----------------------------------------------------------------

bool EditingWindow::event(QEvent* e)
{
    if (!e) return false;
    // While a grabber is active, every event except Show goes to it first, and any event it leaves
    // falls through to QDialog, skipping the chart cases below. An inactive grabber is dropped
    // here.
    if (e->type() != QEvent::Show && grabber) {
        if (grabber->isActive()) {
            if (grabber->handle(e)) return true;
            return QDialog::event(e);
        }
        grabber.reset();
    }
    auto* m = static_cast<QMouseEvent*>(e);
    switch (int(e->type())) {
    case ChartLeftPressEvent: onGraphLeftPress(m->pos().x(), m->pos().y()); return true;
    case ChartMouseMoveEvent: onGraphMouseMove(); return true;
    case ChartRightReleaseEvent: return true;
    // A right press is handled and also passed on to QDialog.
    case ChartRightPressEvent: onGraphRightPress(m->pos().x(), m->pos().y()); return QDialog::event(e);
    case PlayPositionEvent:
        e->accept();
        playbackTick();
        return true;
    default: return QDialog::event(e);
    }
}

void EditingWindow::keyPressEvent(QKeyEvent* e)
{
    // Every key stays here: Escape does not close the window and no key
    // presses a button.
    e->accept();
}

void EditingWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const QColor dark(55, 55, 55), grey(102, 102, 102);
    p.fillRect(rect(), dark);
    p.setBrush(grey);
    p.drawRoundedRect(QRectF(10, 10, width() - 20, height() - 40), 10, 10);
    p.fillRect(QRect(0, height() - 22, width(), 22), grey);
    const QRect g = ui->graphLayout->geometry();
    p.fillRect(QRect(g.left() - 70, g.top(), g.width() + 140, 112), dark);
    p.fillRect(QRect(QPoint(g.left() - 2, g.top() + 115), QPoint(g.right() + 2, g.bottom() + 2 + ui->scrollBar->height())),
               Qt::white);
}

void EditingWindow::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    update();
}

void EditingWindow::closeEvent(QCloseEvent* e)
{
    e->accept();
}

// ---- status ----------------------------------------------------------------

void EditingWindow::setProgress(int value)
{
    // The sign is dropped and the value capped at 100: -40 shows "Processing... 40%", 150 or -1
    // shows "Ready".
    const int v = std::min(100, std::abs(value));
    if (v == 100 || value == -1) setStatusText("Ready");
    else setStatusText(QString::asprintf("Processing... %d%%", v));
}

void EditingWindow::setStatusText(const QString& text)
{
    ui->lblStatusBar->setText(text);
}

QString EditingWindow::statusText() const
{
    return ui->lblStatusBar->text();
}

void EditingWindow::notifyEditAreaChanged()
{
    const SGraphAreas* a = graph->areas();
    // The edit area's graph points are turned into seconds so the host's highlight follows it.
    host->setHighlightFromEditor(a->editStart / PeaksPerSecond, a->editEnd / PeaksPerSecond, a->editAreaOn);
}

// ---- actions, apply, undo, zoom, scroll ---------------------------------------

void EditingWindow::on_btnSelectEdit_Clicked(bool)
{
    // The actions are disabled while there is no edit area or while playback runs; the menu still
    // pops up at the cursor.
    const bool enabled = graph->areas()->editAreaOn && !isPlaying();
    for (QAction* a : actions) a->setEnabled(enabled);
    actionMenu->popup(QCursor::pos());
}

void EditingWindow::chooseAction(int code, QAction* action, bool checked)
{
    // Volume and reverb go through the engine's dialogs, which set the action themselves or
    // uncheck it on cancel.
    if (code == 5) {
        manager->chooseVolume(checked);
        return;
    }
    if (code == 9) {
        manager->chooseReverb(checked);
        return;
    }
    if (checked) {
        // Choosing the same action again keeps the current preview valid.
        if (editAction != code) {
            editAction = code;
            previewValid = false;
        }
        checkOnlyAction(action);
    } else {
        editAction = 0;
        previewValid = false;
    }
}

void EditingWindow::checkOnlyAction(QAction* chosen)
{
    for (QAction* a : actions) {
        if (a == chosen) continue;
        // Signals are blocked so that unchecking reaches no connected slot.
        a->blockSignals(true);
        a->setChecked(false);
        a->blockSignals(false);
    }
}

void EditingWindow::on_btnApplyEdit_Clicked(bool)
{
    if (player && isPlaying()) {
        player->Stop();
        // Unchecks the play button without emitting its signals.
        ui->btnPlay->blockSignals(true);
        ui->btnPlay->setChecked(false);
        ui->btnPlay->blockSignals(false);
    }
    // With no action chosen and no fade out checked there is nothing to apply.
    if (editAction == 0 && !ui->chkFadeOut->isChecked()) return;
    // Copy runs without the busy guard, the status text or the redraw.
    if (currentAction() == 2) {
        manager->apply();
        return;
    }
    // processEvents below can deliver a second click while this call is still running; the flag
    // turns that click away.
    if (applying) return;  // a second click while the status text showed
    applying = true;
    setStatusText("Applying");
    QCoreApplication::processEvents();
    // The engine hands the result to the song and shows any failure itself.
    manager->apply();
    applying = false;
    graph->redraw();
    refreshAreaControls();
    setStatusText("Ready");
}

void EditingWindow::redoFromCommand(int pairId)
{
    // After the host's step, the highlight is set again from the edit area.
    host->redoFromEditingWindow(pairId);
    notifyEditAreaChanged();
}

void EditingWindow::undoFromCommand(int pairId)
{
    host->undoFromEditingWindow(pairId);
    notifyEditAreaChanged();
}

void EditingWindow::on_btnUndo_Clicked(bool)
{
    // Undo can change the graph's areas, so the graph and the area controls are refreshed.
    undoStack->undo();
    graph->redraw();
    refreshAreaControls();
}

void EditingWindow::on_btnRedo_Clicked(bool)
{
    undoStack->redo();
    graph->redraw();
    refreshAreaControls();
}

void EditingWindow::on_canUndoChanged(bool can)
{
    ui->btnUndo->setEnabled(can);
}

void EditingWindow::on_canRedoChanged(bool can)
{
    ui->btnRedo->setEnabled(can);
}

void EditingWindow::zoom(double factor)
{
    // A negative zoom means the whole song. Example in a 60 s song: factor 0.5 on a 10 s span
    // gives 5 s; factor 2 on 40 s gives 80, which is capped to 60 and stored as -1.
    double span = graph->zoomSeconds() < 0 ? songLength : graph->zoomSeconds();
    span *= factor;
    if (span < 0.1) span = 0.1;
    else if (span > songLength) span = songLength;
    graph->setZoom(span == songLength ? -1 : span);
    syncScrollBar();
}

void EditingWindow::syncScrollBar()
{
    if (!timeAxis) return;
    // The bar covers 0..extent-1 at the axis position. Signals are blocked so this does not scroll
    // the axis a second time, and scrollValue records the new base.
    int extent = 1, position = 1;
    timeAxis->GetScrollMetrics(&extent, &position);
    QScrollBar* bar = ui->scrollBar;
    bar->blockSignals(true);
    bar->setMinimum(0);
    bar->setMaximum(std::max(0, extent - 1));
    bar->setPageStep(10);
    bar->setValue(position);
    scrollValue = bar->value();
    bar->blockSignals(false);
}

void EditingWindow::on_scrollValueChanged(int value)
{
    graph->enableRefresh(false);
    // The axis moves by the difference from the last recorded value; with refresh off, only the
    // final redraw paints.
    timeAxis->ScrollByPixels(scrollValue, value, false);
    scrollValue = value;
    graph->enableRefresh(true);
    graph->redraw();
}
