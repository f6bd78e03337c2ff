/*
 * Base class of the chart axes: subclasses provide the tick step, the first and next tick, tick
 * labels and the pixel mapping used for tick lines, and this class does the rest. Values map
 * linearly between m_startPixel and m_endPixel; a horizontal axis grows to the right, while a
 * vertical one starts at the plot's bottom and grows upward. SetAxisRect must run before
 * RefreshTicks, because AddTick places lines and labels from the pixel span and m_axisRect;
 * RefreshTicks rebuilds the ChartTickItem list and the grid lines, and Draw paints them. The axis
 * owns its grid, label, ticks and scroll bar, and calls back into the owner to redraw.
 */
#include "waveaxis.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <limits>

#include "peakspersecond.h"
#include "waveaxislabel.h"
#include "wavechartowner.h"
#include "wavegrid.h"
#include "wavescrollbar.h"
#include "waveseries.h"

namespace {
// Keeps a pixel computed in double inside a range that int arithmetic survives.
constexpr double kPixelLimit = 1.0e9;

// NaN gives 0 and values past ±1e9 stop there, so a value of 3e9 becomes 1000000000.
int ClampedPixel(double value) {
    if (std::isnan(value)) return 0;
    if (value > kPixelLimit) return static_cast<int>(kPixelLimit);
    if (value < -kPixelLimit) return static_cast<int>(-kPixelLimit);
    return static_cast<int>(value);
}
}  // namespace

CWaveAxis::CWaveAxis() : m_grid(new CWaveGrid), m_label(new CWaveAxisLabel) {}

CWaveAxis::~CWaveAxis() {
    delete m_grid;
    delete m_label;
    delete m_scrollBar.data();
    qDeleteAll(m_ticks);
    // Series outlive their axes only when an axis is replaced; they must not
    // keep pointing here.
    const QList<CWaveSeries*> series = m_series;
    m_series.clear();
    for (CWaveSeries* s : series) s->ForgetAxis(this);
}

void CWaveAxis::Redraw() {
    if (m_owner) m_owner->RefreshCtrl(false);
}

void CWaveAxis::SetParent(CWaveChartOwner* owner) {
    m_owner = owner;
    m_grid->SetParent(owner);
    m_label->SetParent(owner);
}

void CWaveAxis::SetHorizontal(bool horizontal) {
    m_horizontal = horizontal;
    m_grid->SetHorizontal(horizontal);
    m_label->SetHorizontal(horizontal);
}

void CWaveAxis::SetVisible(bool visible) {
    m_visible = visible;
    Redraw();
}

void CWaveAxis::SetDiscrete(bool discrete) {
    m_discrete = discrete;
    Redraw();
}

// Sets both the default range that ResetRange goes back to and the current range.
void CWaveAxis::SetMinMax(double min, double max) {
    m_defaultMin = m_min = min;
    m_defaultMax = m_max = max;
    Redraw();
}

void CWaveAxis::SetCurrentRange(double min, double max) {
    if (!std::isfinite(min) || !std::isfinite(max)) return;
    m_min = min;
    m_max = max;
}

void CWaveAxis::ResetRange() {
    m_min = m_defaultMin;
    m_max = m_defaultMax;
    Redraw();
    // Queues one series recalculation per channel mode unit; TakePendingRecalc counts them down.
    m_pendingRecalcs = m_channelMode;
}

bool CWaveAxis::TakePendingRecalc() {
    if (m_pendingRecalcs == 0) return false;
    --m_pendingRecalcs;
    return true;
}

int CWaveAxis::GetAxisLength() const {
    // Start 50 and end 450 give 400.5, so 400; a vertical span from 400 up to 20 gives |-379.5|,
    // so 379.
    return static_cast<int>(std::fabs((m_endPixel - m_startPixel) + 0.5));
}

int CWaveAxis::ValueToScreenLinear(double value) const {
    const double span = m_max - m_min;
    // With no usable span, or a NaN value, the position of m_min is used instead.
    if (span == 0 || !std::isfinite(span) || std::isnan(value)) return ValueToScreen(m_min);
    // Range 0..100 over pixels 50..450: value 25 gives floor(400*25/100)+0.5 = 100.5, so offset
    // 100 and pixel 150 (or 300 on a vertical axis starting at 400).
    const double offset = std::floor(GetAxisLength() * (value - m_min) / span) + 0.5;
    const int o = ClampedPixel(offset);
    return ClampedPixel(m_horizontal ? double(m_startPixel) + o : double(m_startPixel) - o);
}

int CWaveAxis::ValueToScreen(double value) const {
    const double span = m_max - m_min;
    if (span == 0 || !std::isfinite(span)) {
        // An empty or non-finite range puts every value at the axis's midpoint.
        const int half = std::abs(m_endPixel - m_startPixel) / 2;
        return m_horizontal ? m_startPixel + half : m_startPixel - half;
    }
    return ValueToScreenLinear(value);
}

double CWaveAxis::ScreenToValue(int pixel) const {
    const int length = GetAxisLength();
    if (m_min == m_max || length == 0) return m_min;
    // Inverse of the linear mapping: pixel 150 on the axis above gives d 100 and the value 25.
    const double d = m_horizontal ? double(pixel) - m_startPixel : double(m_startPixel) - pixel;
    return m_min + d / length * (m_max - m_min);
}

bool CWaveAxis::IsValueVisible(double value) const {
    const int p = ValueToScreen(value);
    if (m_horizontal) return m_startPixel <= p && p <= m_endPixel;
    return m_endPixel <= p && p <= m_startPixel;
}

void CWaveAxis::SetPixelRange(int /*left*/, int top, int /*right*/, int bottom) {
    // Only vertical axes take their pixels from here; horizontal ones get them from SetAxisRect.
    if (m_horizontal) return;
    m_startPixel = bottom;
    m_endPixel = top;
}

void CWaveAxis::SetZoomRange(double min, double max) {
    if (!m_zoomEnabled || m_min == m_max) return;
    if (!std::isfinite(min) || !std::isfinite(max)) return;
    m_min = min;
    // A span narrower than m_minSpan is widened from min: 10..10.0005 becomes 10..10.001.
    m_max = (max - min < m_minSpan) ? min + m_minSpan : max;
}

void CWaveAxis::PanByPixels(int from, int to) {
    if (from == to) return;
    // Dragging right from 100 to 140 on the 400-pixel axis over 0..100 gives d -10, so the view
    // moves down by 10 and the content follows the pointer.
    const double d = ScreenToValue(from) - ScreenToValue(to);
    SetZoomRange(m_min + d, m_max + d);
}

void CWaveAxis::ScrollByTenths(int from, int to, bool backwards) {
    // Each step is a tenth of the visible span: span 50 with from 2 and to 5 moves by 15.
    const double d = (m_max - m_min) / 10 * (to - from);
    if (backwards)
        SetZoomRange(m_min - d, m_max - d);
    else
        SetZoomRange(m_min + d, m_max + d);
    if (m_owner) m_owner->RefreshAutoAxes();
}

void CWaveAxis::GetScrollSteps(int* pages, int* position) const {
    double smin = 0, smax = 0;
    GetSeriesMinMax(&smin, &smax);
    int p = 1, pos = 1;
    if (m_max - m_min != 0 && smax - smin != 0) {
        // Series 0..1000 viewed over 0..100 gives steps of 10, so 100 pages, and a view starting
        // at 250 gives position 25; either span being 0 leaves both at 1.
        const double n = std::ceil((smax - smin) / ((m_max - m_min) / 10));
        p = ClampedPixel(n);
        pos = ClampedPixel((m_min - smin) / (smax - smin) * p);
    }
    if (pages) *pages = p;
    if (position) *position = pos;
}

void CWaveAxis::SetAxisRect(bool keepEnd, const QRect& axisRect, const QRect& plotRect) {
    QRect r = axisRect;
    if (m_horizontal) {
        m_startPixel = plotRect.left();
        // With keepEnd, an end that is already set and inside the plot stays; otherwise the end
        // follows the plot's right edge.
        if (!(keepEnd && m_endPixel != 0 && m_endPixel <= plotRect.right())) m_endPixel = plotRect.right();
        // The axis rect is trimmed to the plot's side: below or above it for a horizontal axis,
        // left or right of it for a vertical one.
        if (!m_secondary)
            r.setTop(plotRect.bottom());
        else
            r.setBottom(plotRect.top());
    } else {
        m_startPixel = plotRect.bottom();
        m_endPixel = plotRect.top();
        if (!m_secondary)
            r.setRight(plotRect.left());
        else
            r.setLeft(plotRect.right());
    }
    m_axisRect = r;
}

void CWaveAxis::RefreshTickIncrementAndFirst() {
    if (m_autoTickStep) RefreshTickIncrement();
    RefreshFirstTick();
}

void CWaveAxis::RefreshTicks() {
    const double step = GetTickIncrement();
    // Horizontal values are seconds × PeaksPerSecond, so a step under one second switches to
    // millisecond labels.
    const bool milliseconds = (m_max != m_min) && (step / PeaksPerSecond < 1);
    m_grid->ClearTicks();
    qDeleteAll(m_ticks);
    m_ticks.clear();
    // Half of INT_MIN, so the first label always fits and adding the gap cannot overflow.
    m_lastLabelRight = std::numeric_limits<int>::min() / 2;
    if (m_min == m_max) {
        // An empty range gets one tick at m_min.
        AddTick(m_min, false);
    } else {
        double v = GetFirstTick();
        int i = 0;
        int made = 0;
        do {
            if (!milliseconds) {
                AddTick(v, false);
            } else if (v >= 0) {
                if (i % 2 == 0) AddTick(v, true);
                ++i;
            }
            // A step too small for the range (or one that no longer moves the
            // value) must not make the axis loop or fill the list.
            if (++made >= kMaxTicks) break;
        } while (GetNextTick(v, &v));
    }
    m_grid->BuildLines();
}

void CWaveAxis::AddTick(double value, bool milliseconds) {
    const bool empty = (m_min == m_max);
    // The subclass mapping places the tick line and grid line, while the linear mapping centres
    // the label.
    const int t = ValueToScreenDispatch(value);
    const int l = empty ? ValueToScreen(value) : ValueToScreenLinear(value);
    const QFont font(m_fontFamily, m_fontPointSize);
    const QFontMetrics fm(font);
    auto* item = new ChartTickItem;
    item->labelText = GetTickLabel(value, milliseconds);
    const int w = fm.horizontalAdvance(item->labelText);
    const int h = fm.height();
    const int L = m_axisRect.left(), T = m_axisRect.top(), B = m_axisRect.bottom();
    // Only a horizontal axis draws tick lines, and for it start ≤ end, so this test applies there.
    const bool onAxis = m_startPixel <= t && t <= m_endPixel;
    int lx = 0, ly = 0;
    if (m_horizontal && !m_secondary) {
        if (onAxis && !empty) {
            item->hasLine = true;
            item->line = QLine(t, T + 1, t, T + 4);
        }
        lx = l - w / 2;
        // ly is the text baseline given to drawText.
        ly = B;
    } else if (m_horizontal) {
        if (onAxis && !empty) {
            item->hasLine = true;
            item->line = QLine(t, B - 1, t, B - 4);
        }
        lx = l - w / 2;
        ly = B - h + 8;
    } else if (!m_secondary) {
        lx = L + 4;
        ly = l + h / 4;
    } else {
        lx = L + 6;
        ly = l - h / 2;
    }
    // The first and last labels of a time ruler stay whole inside it, off its
    // edges, and no label touches the one before.
    if (IsValueVisible(value) &&
        (!m_horizontal || PlaceRulerLabel(l, w, L, m_axisRect.right(), &m_lastLabelRight, &lx))) {
        item->hasLabel = true;
        item->labelX = lx;
        item->labelY = ly;
    }
    // A tick is kept even without a label; an empty range adds no grid line.
    m_ticks.append(item);
    if (!empty) m_grid->AddTick(t);
}

bool CWaveAxis::PlaceRulerLabel(int centre, int width, int lo, int hi, int* previousRight, int* x) {
    const int margin = 4, gap = 3;  // the margin clears the chart's 3-pixel frame
    // Lo 0, hi 500, width 40: centre 10 places the label at 4 and centre 495 at 456; qMax keeps
    // the upper bound at least the lower one when the label is wider than the ruler.
    const int placed = qBound(lo + margin, centre - width / 2, qMax(lo + margin, hi - margin - width));
    // After a label ending at 44, one placed at 20 is below 44+3 and is dropped.
    if (placed < *previousRight + gap) return false;
    *previousRight = placed + width;
    *x = placed;
    return true;
}

void CWaveAxis::Draw(QPainter* painter) {
    if (!m_visible || !painter) return;
    // Save and restore keep the pen and font changes out of the owner's later drawing.
    painter->save();
    painter->setPen(QPen(QColor::fromRgba(m_textColor), 0, Qt::SolidLine));
    painter->setFont(QFont(m_fontFamily, m_fontPointSize));
    painter->setBackgroundMode(Qt::TransparentMode);
    DrawTicks(painter);
    m_grid->Draw(painter);
    painter->restore();
}

void CWaveAxis::DrawTicks(QPainter* painter) {
    const QPen white(Qt::white, 1, Qt::SolidLine);
    painter->setPen(white);
    for (const ChartTickItem* item : m_ticks) {
        // The label colour depends only on the axis kind; the pen goes back to white after each
        // label for the next tick line.
        QColor labelColor = Qt::white;
        if (m_horizontal && !m_secondary)
            labelColor = QColor::fromRgba(0xFF016DB8);
        else if (!m_horizontal)
            labelColor = QColor::fromRgba(m_secondary ? 0xFF342E9F : 0xFF9F2E34);
        if (m_horizontal && item->hasLine) painter->drawLine(item->line);
        if (item->hasLabel) {
            painter->setPen(QPen(labelColor, 1));
            painter->drawText(item->labelX, item->labelY, item->labelText);
            painter->setPen(white);
        }
    }
}

void CWaveAxis::RegisterSeries(CWaveSeries* series) {
    // Null and already registered series are ignored.
    if (series && !m_series.contains(series)) m_series.append(series);
}

void CWaveAxis::DetachSeries(CWaveSeries* series) {
    m_series.removeOne(series);
}

void CWaveAxis::GetSeriesMinMax(double* min, double* max) const {
    // Starting at 0 makes the result always include 0; series that report no extent are skipped.
    double lo = 0, hi = 0;
    for (const CWaveSeries* s : m_series) {
        double a = 0, b = 0;
        const bool ok = m_horizontal ? s->GetXMinMax(&a, &b) : s->GetYMinMax(&a, &b);
        if (!ok) continue;
        lo = qMin(lo, a);
        hi = qMax(hi, b);
    }
    if (min) *min = lo;
    if (max) *max = hi;
}

void CWaveAxis::CreateScrollBar() {
    QWidget* parent = m_owner ? m_owner->GetChartWidget() : nullptr;
    if (!parent) return;  // a chart without a widget has nowhere to put it
    // Replaces any earlier bar; the QPointer is null if the bar was deleted elsewhere.
    delete m_scrollBar.data();
    m_scrollBar = new CWaveScrollBar(m_horizontal ? Qt::Horizontal : Qt::Vertical, parent, this);
    m_scrollBar->setGeometry(m_owner->GetPlotRect());
}

void CWaveAxis::PlaceScrollBar() {
    if (!m_scrollBar || !m_owner) return;
    // Kept beyond the chart's bottom edge: it takes no part in the view.
    const QRect plot = m_owner->GetPlotRect();
    const int below = m_scrollBar->parentWidget() ? m_scrollBar->parentWidget()->height() : 0;
    // Placed one pixel below the parent's height, 16 pixels tall and at least 1 wide.
    m_scrollBar->setGeometry(plot.left(), below + 1, qMax(1, plot.width()), 16);
}

CWaveScrollBar* CWaveAxis::GetScrollBar() const {
    return m_scrollBar.data();
}
