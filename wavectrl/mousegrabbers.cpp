// The drag handlers of the main window.
#include "mousegrabbers.h"

#include <QCursor>
#include <QMouseEvent>

#include "mainwindow.h"
#include "peakspersecond.h"
#include "positionslider.h"
#include "stretchplayer.h"
#include "wavectrl.h"
#include "wavestandardaxis.h"

namespace {
bool isLeftRelease(QEvent* e)
{
    // A Qt release counts only for the left button; the chart's own event type,
    // ChartLeftReleaseEvent, is taken as a left release too.
    if (e->type() == QEvent::MouseButtonRelease)
        return static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
    return int(e->type()) == ChartLeftReleaseEvent;
}
}  // namespace

void CMouseGrabber::finish()
{
    owner->releaseMouse();
    active = false;
}

QPoint CMouseGrabber::pointerInChart() const
{
    return owner->chart->MapFromGlobal(QCursor::pos());
}

double CMouseGrabber::timeAt(int x, double upper) const
{
    // Times outside the song are clamped, e.g. a pointer left of time 0 gives 0 and one past upper
    // gives upper.
    double t = owner->chartTimeOfX(x, false);
    if (t < 0) t = 0;
    if (t > upper) t = upper;
    return t;
}

bool CGraphMoveGrabber::handle(QEvent* e)
{
    // The release of any button ends this drag.
    if (e->type() == QEvent::MouseButtonRelease) {
        finish();
        return true;
    }
    if (e->type() != QEvent::MouseMove) return false;
    const QPoint p = pointerInChart();
    current = p;
    const double a = owner->timeAxis->ScreenToValue(last.x());
    const double b = owner->timeAxis->ScreenToValue(p.x());
    // last moves only when the pointer's time differs, so moves too small to change the time add
    // up until they do.
    if (a != b) {
        owner->scrollViewByDrag(a - b);
        last = p;
    }
    return true;
}

CMouseGrabber::DragStep CMouseGrabber::dragStep(QEvent* e, double upper, double* time)
{
    // Only a left release ends the drag; other events that are not moves stay unused, so the
    // window can handle them.
    if (isLeftRelease(e)) {
        finish();
        return Released;
    }
    if (e->type() != QEvent::MouseMove) return Unused;
    current = pointerInChart();
    owner->autoScrollAtEdge(current);
    *time = timeAt(current.x(), upper);
    return Moved;
}

bool CHighlightMoveGrabber::handle(QEvent* e)
{
    const DragStep step = dragStep(e, owner->songLength, &time);
    if (step != Moved) return step == Released;
    // The edge stored back is the one the chart returns, so later moves drag that edge.
    if (owner->hoverItem)
        owner->hoverItem->edge =
            owner->chart->MoveSelectionEdge(owner->hoverItem->value, owner->hoverItem->edge, time, 3);
    owner->chart->RefreshCtrl(true);
    return true;
}

bool CLoopMoveGrabber::handle(QEvent* e)
{
    // The bound keeps a loop edge 0.01 s short of the song's end. On release finishItemDrag runs
    // before the return, and itemDragChanged tells it whether any move changed a loop.
    const DragStep step = dragStep(e, owner->songLength - 0.01, &time);
    if (step == Released) owner->finishItemDrag();
    if (step != Moved) return step == Released;
    if (owner->hoverItem && owner->chart->SetLoopEdge(owner->hoverItem->value, owner->hoverItem->edge, time))
        owner->itemDragChanged = true;
    int pitch = 0, index = -1;
    LV_PRESET_DATA preset;
    // An edge moved across the slider can change which loop the slider is in, so the loop values
    // there are read again and the shown pitch, stored in hundredths, and tempo are refreshed.
    const double at = owner->sliderSeconds();
    owner->chart->GetLoopValuesAtPosition(at, &pitch, nullptr, nullptr, &preset, &index, nullptr, nullptr, nullptr,
                                          nullptr);
    owner->areaIndex = index;
    owner->sendBackendSignalToQML("pitch", "value", owner->playablePitch(pitch / 100), false);
    owner->sendBackendSignalToQML("tempo", "value", owner->tempoPlayedAt(at), false);
    return true;
}

bool CMarkerMoveGrabber::handle(QEvent* e)
{
    const DragStep step = dragStep(e, owner->songLength, &time);
    // As for loops, a release hands over to finishItemDrag.
    if (step == Released) owner->finishItemDrag();
    if (step != Moved) return step == Released;
    if (owner->hoverItem && owner->chart->SetMarkerPosition(owner->hoverItem->value, time))
        owner->itemDragChanged = true;
    owner->chart->RefreshCtrl(true);
    return true;
}

bool CPositionMoveGrabber::handle(QEvent* e)
{
    const DragStep step = dragStep(e, owner->songLength, &time);
    if (step != Moved) return step == Released;
    owner->changePlayPosition(time, 0, 1);
    owner->chart->RefreshCtrl(true);
    return true;
}

bool CWindowMoveGrabber::handle(QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        finish();
        return true;
    }
    if (e->type() != QEvent::MouseMove) return false;
    // Positions are global screen points: the window moves by as far as the cursor moved since the
    // last event.
    const QPoint q = QCursor::pos();
    if (q != current) {
        owner->move(owner->pos() + (q - current));
        current = q;
    }
    return true;
}

bool CMouseMoveHighlightCheckGrabber::handle(QEvent* e)
{
    // An inactive grabber uses no event.
    if (!active) return false;
    if (e->type() == QEvent::MouseMove) {
        const QPoint p = pointerInChart();
        owner->autoScrollAtEdge(p);
        hit = owner->chart->HitTest(p.x(), p.y());
        // Moves outside region 3 neither select nor end the click.
        if (hit->region != 3) return true;
        // A move event at the press point itself (the system's echo of the
        // press) is no move of the mouse.
        if (p == press && click) return true;
        click = false;
        distance = qAbs(p.x() - press.x());
        // Mono audio always selects channel 3; otherwise the pointer's third of the plot chooses:
        // with h 299 the bounds are 100 and 200, giving channel 1 below 100, 3 below 200 and 2
        // past 200; at exactly 200 the channel stays as it was.
        if (owner->engine->streamState->channelInfo.chans == 1) {
            owner->chart->SetSelectionChannel(3);
        } else {
            const QRect plot = owner->chart->GetPlotRect();
            const int r = p.y() - plot.top();
            const int h = plot.bottom() - plot.top();
            if (r < (h + 1) / 3) owner->chart->SetSelectionChannel(1);
            else if (r < (2 * h + 2) / 3) owner->chart->SetSelectionChannel(3);
            else if (r > (2 * h + 2) / 3) owner->chart->SetSelectionChannel(2);
        }
        largestDistance = qMax(largestDistance, distance);
        // Horizontal moves under 3 pixels from the press select nothing; the first move beyond
        // that takes the start from the press point, and later moves set the end and the
        // selection.
        if (distance < 3) return true;
        if (selectionStart < 0) {
            selectionStart = timeAt(press.x(), owner->songLength);
        } else {
            selectionEnd = timeAt(p.x(), owner->songLength);
            owner->chart->SetSelection(selectionStart, selectionEnd);
            owner->chart->RefreshCtrl(true);
        }
        return true;
    }
    if (isLeftRelease(e)) {
        // click is still true only when no move in region 3 left the press point.
        if (click) {
            const QPoint p = pointerInChart();
            const int region = owner->chart->HitTest(p.x(), p.y())->region;
            if (region == 3 || region == 2) {
                // A plain click starts a loop; a second one, before the
                // loop's end is set, drops the loop in making again.
                clickTime = owner->chartTimeOfX(p.x(), false);
                if (!owner->dropLoopInMaking()) owner->setLoopEdgeAt(0, clickTime);
            }
        }
        active = false;
        owner->releaseMouse();
        return true;
    }
    return false;
}
