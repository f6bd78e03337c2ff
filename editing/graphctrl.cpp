/*
 * Builds the detail graph from axes and line series it creates and owns, and keeps the areas
 * record the commands change. Area operations become undo commands, each pushed as one named macro
 * on the window's stack, or applied and discarded when no stack is set. View moves reach the top
 * (time) axis, index 1. Refresh is batched through a counter that enableRefresh raises and lowers
 * around multi-step changes, and each operation ends with a redraw.
 */
#include "graphctrl.h"

#include <QUndoStack>

#include "areacommands.h"
#include "peakspersecond.h"

GraphCtrl::GraphCtrl(QWidget* parent, QWidget* owner)
    : QWidget(parent), owner(owner), image(size(), QImage::Format_ARGB32_Premultiplied), areas_(new SGraphAreas)
{
    image.fill(Qt::transparent);
    setAttribute(Qt::WA_MouseTracking);
    setMouseTracking(true);
}

GraphCtrl::~GraphCtrl()
{
    // Series, axes and the areas record are owned here and deleted with the control.
    qDeleteAll(series);
    series.clear();
    for (GraphAxis*& a : axes) {
        delete a;
        a = nullptr;
    }
    delete areas_;
}

GraphAxis* GraphCtrl::createAxis(int position)
{
    // Only positions 0 to 3 are valid; creating an axis deletes the one already at that position.
    if (position < 0 || position > 3) return nullptr;
    delete axes[position];
    auto* a = new GraphAxis;
    a->SetParent(this);
    a->SetHorizontal(position == 1 || position == 3);
    a->SetSecondary(position == 1 || position == 2);
    axes[position] = a;
    return a;
}

GraphLineSeries* GraphCtrl::createLineSeries(int offsetSign, bool secondaryHorizontal, bool secondaryVertical)
{
    auto* s = new GraphLineSeries(this, offsetSign);
    // Refresh is lowered while the series is wired to its axes and raised again afterwards.
    enableRefresh(false);
    static const unsigned int colours[8] = {0xff0000ff, 0xff009600, 0xffff0000, 0xff00ffff,
                                            0xffffff00, 0xff0080ff, 0xff800080, 0xff008080};
    s->SetPlotRect(plotRect);
    // Colours cycle by the number of series so far: the ninth series reuses the first colour.
    s->SetColor(colours[series.size() % 8]);
    // The series takes the top or bottom horizontal axis and the left or right vertical one, and
    // each axis that exists registers it.
    GraphAxis* h = axes[secondaryHorizontal ? 3 : 1];
    GraphAxis* v = axes[secondaryVertical ? 2 : 0];
    s->SetAxes(h, v);
    series.append(s);
    if (h) h->RegisterSeries(s);
    if (v) v->RegisterSeries(s);
    enableRefresh(true);
    return s;
}

void GraphCtrl::setShownChannel(int channel)
{
    shownChannel_ = channel;
    if (axes[1]) axes[1]->RequestSeriesRecalc();
    redraw();
}

void GraphCtrl::RefreshCtrl(bool)
{
    redraw(false);
}

int GraphCtrl::pixelOf(double points) const
{
    return axes[1] ? axes[1]->ValueToScreen(points) : 0;
}

// ---- areas -----------------------------------------------------------------

void GraphCtrl::pushCommand(const QString& text, QUndoCommand* command)
{
    // Without a stack the command is applied once and deleted, leaving nothing to undo.
    if (!undoStack) {
        command->redo();
        delete command;
        return;
    }
    undoStack->beginMacro(text);
    undoStack->push(command);
    undoStack->endMacro();
}

void GraphCtrl::setAreaDirect(double start, double end)
{
    // The direct setters run redo on a temporary command, so nothing is recorded.
    AddAreaCommand(this, start, end).redo();
}

void GraphCtrl::setEditAreaDirect(double start, double end)
{
    AddEditAreaCommand(this, start, end).redo();
}

void GraphCtrl::addArea()
{
    // Five seconds of points on each side of the edit area, held within 0 and the song length; an
    // edit area starting at 2 s gives a play start of 0.
    const double margin = double(5.0f * float(PeaksPerSecond));
    const double start = std::max(0.0, areas_->editStart - margin);
    const double end = std::min(songLength_ * PeaksPerSecond, areas_->editEnd + margin);
    pushCommand("Add Area", new AddAreaCommand(this, start, end));
    redraw();
}

void GraphCtrl::addEditArea()
{
    // The edit area is inset 20% of the play area from each end: play 0..100 gives edit 20..80.
    const double d = (areas_->playEnd - areas_->playStart) * double(0.2f);
    pushCommand("Add Edit Area", new AddEditAreaCommand(this, areas_->playStart + d, areas_->playEnd - d));
    redraw();
}

void GraphCtrl::addFadeArea()
{
    const SGraphAreas& a = *areas_;
    // A fade needs both the play and edit areas.
    if (!a.playAreaOn || !a.editAreaOn) return;
    const double p = playPosition_;
    double left = 0, right = 0;
    // The point under the play position mirrors into the other margin at the
    // same relative place; a margin of no width counts as place 0, so the
    // mirrored point sits on the outer edge of the other margin.
    auto place = [](double offset, double width) { return width > 0 ? offset / width : 0.0; };
    // For example, with play 0..100, edit 40..60 and the position at 10, the place is 10/40 =
    // 0.25, so right = 100 − 40 × 0.25 = 90.
    if (a.playStart <= p && p <= a.editStart) {
        left = p;
        right = a.playEnd - (a.playEnd - a.editEnd) * place(p - a.playStart, a.editStart - a.playStart);
    } else if (a.editEnd <= p && p <= a.playEnd) {
        right = p;
        left = a.playStart + (a.editStart - a.playStart) * place(a.playEnd - p, a.playEnd - a.editEnd);
    } else {
        // A position inside the edit area or outside the play area puts each fade point at the
        // middle of its margin.
        left = (a.playStart + a.editStart) / 2;
        right = (a.editEnd + a.playEnd) / 2;
    }
    pushCommand("Add Fade Area", new AddFadeAreaCommand(this, left, right));
    redraw();
}

void GraphCtrl::deleteArea()
{
    pushCommand("Delete Area", new DeleteAreaCommand(this));
    redraw();
}

void GraphCtrl::deleteEditArea()
{
    pushCommand("Delete Edit Area", new DeleteEditAreaCommand(this));
    redraw();
}

void GraphCtrl::deleteFadeArea()
{
    pushCommand("Delete Fade Area", new DeleteFadeAreaCommand(this));
    redraw();
}

void GraphCtrl::moveEnd(int what, double newValue, double oldValue, bool push)
{
    static const struct {
        const char* text;
        MovedArea area;
        int isStart;
    } rows[6] = {{"Move Area Start Position", MovedArea::Play, 1}, {"Move Area End Position", MovedArea::Play, 0},
                 {"Move Edit Start Position", MovedArea::Edit, 1}, {"Move Edit End Position", MovedArea::Edit, 0},
                 {"Move Fade Out Position", MovedArea::Fade, 1},   {"Move Fade In Position", MovedArea::Fade, 0}};
    // what must lie in 0..5.
    const auto& row = rows[what];
    auto* command = new MoveAreaEndCommand(this, row.area, newValue, oldValue, row.isStart);
    // A move that ends where it began changes nothing and leaves no entry.
    if (push && newValue != oldValue) {
        pushCommand(row.text, command);
    } else {
        // Without push the value is written at once; a push with an unchanged value discards the
        // command unapplied.
        if (!push) command->redo();
        delete command;
    }
    redraw(true);
}

bool GraphCtrl::hitTest(double x, int* code) const
{
    // The code is 0 only when the play area is on and x lies within it or one point beyond either
    // end; otherwise it is -1.
    int c = areas_->playAreaOn ? 0 : -1;
    if (!areas_->hitPlayArea(x)) c = -1;
    if (code) *code = c;
    return c == 0;
}

// ---- view ------------------------------------------------------------------

void GraphCtrl::setPlayPosition(double seconds, int followMode)
{
    // A call made while one is already running returns at once.
    if (inSetPlayPosition) return;
    inSetPlayPosition = true;
    playPosition_ = seconds * PeaksPerSecond;
    followPlayPosition(followMode, true);
    inSetPlayPosition = false;
}

void GraphCtrl::followPlayPosition(int followMode, bool refresh)
{
    GraphAxis* t = axes[1];
    if (t && followMode != 0) {
        const double lo = t->GetMin(), hi = t->GetMax(), w = hi - lo, p = playPosition_;
        // The view moves only when the position lies within 0.1 point of either edge or outside
        // it. before gives the fraction of the width left of the position: mode 1 puts it at the
        // left edge, 3 at the centre and 5 at the right. For example, width 100, mode 3 and
        // position 250 give 200..300.
        if (p < lo + 0.1 || p > hi - 0.1) {
            static const double before[6] = {0, 0, 0.003, 0.5, 0.997, 1.0};
            // Modes outside 1..5 leave the view where it is.
            if (followMode >= 1 && followMode <= 5) {
                const double from = p - before[followMode] * w;
                t->SetCurrentRange(from, from + w);
            }
        }
    }
    if (refresh) redraw();
}

void GraphCtrl::setZoom(double seconds, bool useCentre, double centreSeconds)
{
    zoomSeconds_ = seconds;
    applyZoom(useCentre, centreSeconds * PeaksPerSecond);
}

void GraphCtrl::applyZoom(bool useCentre, double centrePoints)
{
    GraphAxis* t = axes[1];
    if (!t) return;
    // A negative zoom shows the whole song from 0.
    const double span = zoomSeconds_ < 0 ? songLength_ : zoomSeconds_;
    const double half = span * PeaksPerSecond / 2;
    double lo = 0, hi = span * PeaksPerSecond;
    if (useCentre) {
        lo = centrePoints - half;
        hi = centrePoints + half;
    } else if (zoomSeconds_ >= 0) {
        const double centre = areas_->editAreaOn ? (areas_->editStart + areas_->editEnd) / 2 : playPosition_;
        lo = centre - half;
        hi = centre + half;
    }
    enableRefresh(false);
    t->SetMinMax(lo, hi);
    t->RequestSeriesRecalc();
    enableRefresh(true);
    redraw();
}

void GraphCtrl::scrollBy(double points)
{
    if (GraphAxis* t = axes[1]) t->SetCurrentRange(t->GetMin() + points, t->GetMax() + points);
}

void GraphCtrl::scrollLeft(double percent)
{
    if (GraphAxis* t = axes[1]) scrollBy(-(t->GetMax() - t->GetMin()) * percent / 100.0);
}

void GraphCtrl::scrollRight(double percent)
{
    if (GraphAxis* t = axes[1]) scrollBy((t->GetMax() - t->GetMin()) * percent / 100.0);
}

void GraphCtrl::resetAxesRange()
{
    enableRefresh(false);
    // Each existing axis is reset in the order top, left, bottom, right, with refresh held
    // meanwhile.
    for (int p : {1, 0, 3, 2})
        if (axes[p]) axes[p]->ResetRange();
    enableRefresh(true);
}
