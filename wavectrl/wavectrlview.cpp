// CWaveCtrl: what part of the song the view shows (zoom, following the play
// position, scrolling), the selection, and hit testing.
#include <QCursor>
#include <QFontMetrics>
#include <cmath>

#include "peakspersecond.h"
#include "waveaxis.h"
#include "wavectrl.h"

namespace {
// The one hover record of the program.
ChartHoverItem g_hoverRecord;

bool Near(int x, int pixel) {
    return std::abs(x - pixel) < 3;
}
}  // namespace

int CWaveCtrl::TimeToPixel(double seconds) const {
    return TimeAxis() ? TimeAxis()->ValueToScreen(seconds * PeaksPerSecond + 0.5) : 0;
}

double CWaveCtrl::PixelToSeconds(int x) const {
    return TimeAxis() ? TimeAxis()->ScreenToValue(x) / PeaksPerSecond : 0;
}

namespace {
// Shifts a view [min, max] (axis units) into the song [0, length]; a view
// wider than the song starts at 0.
void KeepInsideSong(double* min, double* max, double length) {
    const double span = *max - *min;
    if (span >= length || *min < 0) {
        *min = 0;
    } else if (*max > length) {
        *min = length - span;
    }
    *max = *min + span;
}
}  // namespace

void CWaveCtrl::MoveView(double min, double max) {
    // Both modes keep the view inside the song: near the start and the end
    // the scrolling mode's cursor leaves the middle rather than show time
    // before 0 or past the end.
    KeepInsideSong(&min, &max, m_songLength * PeaksPerSecond);
    if (TimeAxis()) TimeAxis()->SetCurrentRange(min, max);
}

void CWaveCtrl::StoreSongLength(double seconds) {
    m_songLength = seconds;
    m_markers.SetSongLength(seconds);
    m_loops.SetSongLength(seconds);
}

void CWaveCtrl::SetSongLength(double seconds, bool refresh) {
    StoreSongLength(seconds);
    // A new song's first view shows all of it from 0, centred on its middle (a
    // page-mode zoom of the length around 0 would show half of it, from -L/2),
    // whatever the view of the song before.
    if (TimeAxis()) SetZoom(seconds, true, seconds * PeaksPerSecond / 2, refresh);
}

void CWaveCtrl::ChangeSongLength(double seconds) {
    // A span within a peak point of the song's length (as a new song's first
    // view, or a project's saved one) showed all of it.
    const bool whole = m_zoomSpan < 0 || (m_zoomSpan - m_songLength) * PeaksPerSecond > -1;
    StoreSongLength(seconds);
    // Otherwise the same span around the middle of the view: SetZoom takes a
    // span past the new end as the whole song and keeps the view inside it.
    if (CWaveAxis* axis = TimeAxis())
        SetZoom(whole ? -1 : m_zoomSpan, true, (axis->GetMin() + axis->GetMax()) / 2, false);
}

void CWaveCtrl::SetZoom(double seconds, bool centerOverride, double centre, bool refresh) {
    // A span that is no number or reaches past the song (a damaged project
    // asks for 1e308 s) shows the whole song; a centre that is no number
    // gives way to the play position.
    if (std::isnan(seconds) || !std::isfinite(seconds * PeaksPerSecond) || (m_songLength > 0 && seconds > m_songLength))
        seconds = -1;
    if (!std::isfinite(centre)) centre = m_playPosition;
    // A centre outside the song moves the view to its nearer end either way;
    // kept within it, the view's edges stay exact (1e308 - 25000 is 1e308).
    const auto inSong = [this](double c) {
        return m_songLength > 0 && std::isfinite(c) ? qBound(0.0, c, m_songLength * PeaksPerSecond) : c;
    };
    centre = inSong(centre);
    m_zoomSpan = seconds;
    if (seconds < 0) seconds = m_songLength;
    const double span = seconds * PeaksPerSecond;
    double min = 0, max = span;
    if (m_waveDisplayMode != 0 && !centerOverride) {
        if (m_zoomSpan >= 0) {
            min = centre - span / 2;
            max = centre + span / 2;
        }
    } else {
        const double c = centerOverride ? centre : inSong(m_playPosition);
        min = c - span / 2;
        max = c + span / 2;
    }
    if (!TimeAxis()) return;
    KeepInsideSong(&min, &max, m_songLength * PeaksPerSecond);
    // The new range is drawn once: the axis would draw the chart on its own
    // as well, which doubled the cost of every zoom step.
    const bool pending = m_refreshPending;
    --m_refreshCounter;
    TimeAxis()->SetMinMax(min, max);
    TimeAxis()->RequestSeriesRecalc();
    ++m_refreshCounter;
    m_refreshPending = pending;
    Q_UNUSED(refresh)
    RefreshCtrl(false);
}

void CWaveCtrl::SetWaveDisplayMode(int mode) {
    if (mode == 0 || mode == 1) m_waveDisplayMode = mode;
}

void CWaveCtrl::SetPlayPosition(double seconds, int) {
    if (m_playPositionGuard) return;
    m_playPositionGuard = true;
    m_playPosition = seconds * PeaksPerSecond;
    CenterOnPlayPosition(0, false);
    // The tick of a playing song: while the view stays and nothing else has
    // changed, only the cursor moves in the picture.
    if (!MoveCursorOnly()) RefreshCtrl(false);
    m_playPositionGuard = false;
}

void CWaveCtrl::CenterOnPlayPosition(int, bool refresh) {
    if (CWaveAxis* axis = TimeAxis()) {
        const double p = m_playPosition;
        const double min = axis->GetMin(), max = axis->GetMax();
        if (m_waveDisplayMode == 0) {
            const double half = (max - min) / 2;
            MoveView(p - half, p + half);
        } else if (m_waveDisplayMode == 1 && (p < min + 0.1 || p > max - 0.1)) {
            MoveView(p, p + (max - min));
        }
    }
    if (refresh) RefreshCtrl(false);
}

void CWaveCtrl::ScrollViewLeft(double percent) {
    if (!TimeAxis()) return;
    const double d = (TimeAxis()->GetMax() - TimeAxis()->GetMin()) * percent / 100;
    MoveView(TimeAxis()->GetMin() - d, TimeAxis()->GetMax() - d);
}

void CWaveCtrl::ScrollViewRight(double percent) {
    ScrollViewLeft(-percent);
}

void CWaveCtrl::ScrollViewBy(double units) {
    if (TimeAxis()) MoveView(TimeAxis()->GetMin() + units, TimeAxis()->GetMax() + units);
}

void CWaveCtrl::SetSelection(double a, double b) {
    // Edges from a file stay within the song; an edge that is negative or no
    // number leaves no selection.
    const auto edge = [this](double s) {
        if (std::isnan(s) || s < 0) return -1.0;
        return m_songLength > 0 && s > m_songLength ? m_songLength : s;
    };
    a = edge(a);
    b = edge(b);
    m_selectionStart = a < b ? a : b;
    m_selectionEnd = a < b ? b : a;
}

void CWaveCtrl::SetSelectionWithChannel(double a, double b, int channel) {
    m_selectionChannel = channel;
    SetSelection(a, b);
}

bool CWaveCtrl::GetSelection(double* start, double* end, int* channel) const {
    if (start) *start = m_selectionStart;
    if (end) *end = m_selectionEnd;
    if (channel) *channel = m_selectionChannel;
    return m_selectionStart >= 0 && m_selectionEnd >= 0;
}

int CWaveCtrl::MoveSelectionEdge(int, int edge, double seconds, int) {
    if (!(seconds >= 0) || seconds > m_songLength) return edge;
    if (edge == 0)
        m_selectionStart = seconds;
    else if (edge == 1)
        m_selectionEnd = seconds;
    if (m_selectionStart >= m_selectionEnd) {
        std::swap(m_selectionStart, m_selectionEnd);
        return edge == 0 ? 1 : 0;
    }
    return edge;
}

bool CWaveCtrl::GetSelectionPixels(int* startX, int* endX) const {
    if (m_selectionStart < 0 || m_selectionEnd < 0) return false;
    if (startX) *startX = TimeToPixel(m_selectionStart);
    if (endX) *endX = TimeToPixel(m_selectionEnd);
    return true;
}

QString CWaveCtrl::SelectionLabel() const {
    const auto ms = [](double s) { return static_cast<long long>(qBound(0.0, s * 1000, 1e15)); };
    const long long a = ms(m_selectionStart);
    const long long b = ms(m_selectionEnd);
    auto part = [](long long m) { return QString::asprintf("%lld:%02lld.%03lld", m / 60000, m / 1000 - (m / 60000) * 60, m % 1000); };
    return QStringLiteral("%1 - %2 (%3)").arg(part(a), part(b), part(b - a));
}

bool CWaveCtrl::IsCursorOnSelection() const {
    if (m_selectionStart < 0 || m_selectionEnd < 0) return false;
    const QPoint p = mapFromGlobal(QCursor::pos());
    const int x1 = TimeToPixel(m_selectionStart), x2 = TimeToPixel(m_selectionEnd);
    const int top = m_plotRect.top(), bottom = m_plotRect.bottom();
    const int middle = top + (bottom - top) / 2;
    int y1 = top + 1, y2 = bottom;
    if (m_selectionChannel == 1) y2 = middle;
    if (m_selectionChannel == 2) y1 = middle + 1;
    if (p.x() >= x1 && p.x() <= x2 && p.y() >= y1 && p.y() <= y2) return true;
    const QFontMetrics fm(font());
    const int w = fm.horizontalAdvance(SelectionLabel());
    const int bx = (x1 + x2) / 2 - w / 2;
    return p.x() >= bx && p.x() <= bx + w - 1 && p.y() >= y1 + 2 && p.y() <= y1 + fm.height() + 1;
}

ChartHitInfo* CWaveCtrl::HitTest(int x, int y) {
    const int left = m_plotRect.left(), top = m_plotRect.top(), right = m_plotRect.right();
    const int bottom = m_plotRect.bottom(), h = height();
    m_hitInfo.edgeZone = (x - left <= 20) ? 1 : (right - x <= 20) ? 3 : 2;
    m_hitInfo.region = 0;
    if (left <= x && x <= right && 0 <= y && y <= h - 1) {
        if (y < top - 48)
            m_hitInfo.region = 1;
        else if (y <= top - 24)
            m_hitInfo.region = 2;
        else if (y <= top)
            m_hitInfo.region = 4;
        else if (y < bottom)
            m_hitInfo.region = 3;
        else if (y < h - 1 && y > h - 31)
            m_hitInfo.region = 5;
        else
            m_hitInfo.region = 4;
    }
    return &m_hitInfo;
}

ChartHoverItem* CWaveCtrl::GetItemUnderCursor() {
    const QPoint p = mapFromGlobal(QCursor::pos());
    const double t = PixelToSeconds(p.x());
    if (t < 0 || t > m_songLength) {
        setCursor(Qt::ArrowCursor);
        return nullptr;
    }
    const int x = p.x();
    ChartHoverItem found;
    switch (HitTest(x, p.y())->region) {
    case 1:
        // A flag spread out beside its position is taken where it is drawn.
        if (m_layoutValid)
            for (const MarkerLayoutItem& item : qAsConst(m_layout.markerItems))
                if (item.moved && item.flag.contains(p)) found = {0, item.index, 0};
        for (int i = 0; i < m_markers.Count() && found.type < 0; ++i) {
            const int px = TimeToPixel(m_markers.GetMarkerPosition(i));
            if (px >= 0 && Near(x, px)) {
                found = {0, i, 0};
                break;
            }
        }
        break;
    case 2:
        if (p.y() <= 30) break;
        if (m_layoutValid)
            for (const LoopLayoutItem& item : qAsConst(m_layout.loopItems))
                if (item.labelMoved && item.flag[item.labelEdge].contains(p)) found = {1, item.index, item.labelEdge};
        for (int i = 0; i < m_loops.Count() && found.type < 0; ++i) {
            // An edge that is not set (-1 s) is never under the mouse.
            const double start = m_loops.GetLoopStart(i), end = m_loops.GetLoopEnd(i);
            const int ps = TimeToPixel(start), pe = TimeToPixel(end);
            if (start >= 0 && ps >= 0 && Near(x, ps))
                found = {1, i, 0};
            else if (end >= 0 && pe >= 0 && Near(x, pe))
                found = {1, i, 1};
        }
        break;
    case 3:
        if (m_waveDisplayMode == 1 && m_songLength >= 0.2 && TimeAxis() &&
            Near(x, TimeAxis()->ValueToScreen(m_playPosition))) {
            found = {3, -1, 0};
        } else if (m_selectionStart >= 0 && m_selectionEnd >= 0) {
            if (Near(x, TimeToPixel(m_selectionStart)))
                found = {2, -1, 0};
            else if (Near(x, TimeToPixel(m_selectionEnd)))
                found = {2, -1, 1};
        }
        break;
    case 5:
        found = {4, static_cast<int>(t * 100), -1};
        break;
    default:
        break;
    }
    if (found.type < 0) {
        setCursor(Qt::ArrowCursor);
        m_hoverItem = nullptr;
        return nullptr;
    }
    if (found.type <= 3) setCursor(Qt::SizeHorCursor);
    g_hoverRecord = found;
    m_hoverItem = &g_hoverRecord;
    return m_hoverItem;
}

bool CWaveCtrl::GetLoopPixels(int index, int* startX, int* endX) {
    if (!m_loops.GetLoop(index)) return false;
    if (startX) *startX = TimeToPixel(m_loops.GetLoopStart(index));
    if (endX) *endX = TimeToPixel(m_loops.GetLoopEnd(index));
    return true;
}

bool CWaveCtrl::GetMarkerPixel(int index, int* x) const {
    const double position = m_markers.GetMarkerPosition(index);
    if (position < 0) return false;
    if (x) *x = TimeToPixel(position);
    return true;
}
