#include "wavelineseries.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "waveaxis.h"

namespace {
int ClampToInt(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(qBound(-1.0e9, v, 1.0e9));
}
}  // namespace

int BinarySearchScreenX(const QPoint* points, int lo, int hi, int target, int shift) {
    if (!points || hi < lo) return lo;
    for (;;) {
        const int mid = lo + (hi - lo) / 2;
        if (points[mid].x() + shift > target) {
            if (lo >= mid) return lo;
            hi = mid - 1;
        } else {
            if (mid >= hi) return hi;
            lo = mid + 1;
        }
    }
}

CWaveLineSeries::CWaveLineSeries(CWaveChartOwner* owner, int channelOffset)
    : CWaveXYSeries(owner), m_window(kInitialWindowSize), m_channelOffset(channelOffset) {}

void CWaveLineSeries::SetPoints(const int* x, const short* y, int count, int yMode) {
    m_points->Load(x, y, count);
    m_yMode = yMode;
    const ChartPoint* p = m_points->At(0);
    m_xAscending = true;
    for (int i = 1; i < m_points->Count() && m_xAscending; ++i) m_xAscending = p[i - 1].x <= p[i].x;
    m_hasColumns = false;
    if (count <= 0) {
        m_columns.clear();
        m_windowCount = 0;
    }
    RecalcScreenPoints();
}

bool CWaveLineSeries::CurrentScale(Scale* scale) const {
    const CWaveAxis* h = m_horizontalAxis;
    const CWaveAxis* v = m_verticalAxis;
    if (!h || !v) return false;
    const double hSpan = h->GetMax() - h->GetMin();
    const double vSpan = v->GetMax() - v->GetMin();
    if (hSpan == 0 || vSpan == 0 || !std::isfinite(hSpan) || !std::isfinite(vSpan)) return false;
    scale->sx = h->GetAxisLength() / hSpan;
    scale->sy = v->GetAxisLength() / vSpan;
    scale->vMin = v->GetMin();
    scale->hStart = h->GetStartPixel();
    scale->vStart = v->GetStartPixel();
    scale->yMode = m_yMode;
    return true;
}

bool CWaveLineSeries::ColumnsCoverView(const Scale& now) const {
    if (!m_hasColumns || !(now == m_columnScale)) return false;
    if (!m_stretched) return true;
    // Two columns of room: the columns at the stretch's ends may be partial.
    const CWaveAxis* h = m_horizontalAxis;
    const double room = 2.0 / now.sx;
    return h->GetMin() - room >= m_stretchStart && h->GetMax() + room <= m_stretchEnd;
}

void CWaveLineSeries::RecalcScreenPoints() {
    const int n = m_points->Count();
    Scale s;
    if (n == 0 || !CurrentScale(&s)) return;
    ++m_recalcCount;
    // Screen y falls as the value rises, so a column's largest y is that of
    // its smallest value: the values are tracked and turned into rows once per
    // column. Peak points come in pairs with the same x, whose column is
    // computed once.
    auto rowOf = [&s](int y) {
        return s.yMode == 2 ? s.vStart - ClampToInt(std::trunc(y * s.sy - s.vMin * s.sy))
                            : s.vStart - ClampToInt(std::trunc((2.0 * y - s.vMin) * s.sy));
    };
    auto columnOf = [&s](double x) { return ClampToInt(std::trunc(x * s.sx)) + s.hStart; };
    double xMin = 0, xMax = 0;
    m_points->GetXMinMax(&xMin, &xMax);
    // Points with x in [lo, hi) fall on the current column. With a positive
    // scale and no clamping, hi is the first x of the next column, so runs of
    // ascending points need no multiplication; otherwise hi is x + 1.
    const bool ranged = s.sx > 0 && std::fabs(xMin * s.sx) < 1e9 && std::fabs(xMax * s.sx) < 1e9;
    // At a deep zoom only the points of a stretch around the view.
    const ChartPoint* all = m_points->At(0);
    int first = 0, last = n - 1;
    const double viewMin = m_horizontalAxis->GetMin(), viewMax = m_horizontalAxis->GetMax();
    const double viewColumns = (viewMax - viewMin) * s.sx;
    m_stretched = m_xAscending && ranged && viewColumns >= 1 && (xMax - xMin) * s.sx > kStretchAbove * viewColumns;
    if (m_stretched) {
        m_stretchStart = viewMin - kStretchMargin * (viewMax - viewMin);
        m_stretchEnd = viewMax + kStretchMargin * (viewMax - viewMin);
        auto below = [](const ChartPoint& p, double v) { return p.x < v; };
        auto above = [](double v, const ChartPoint& p) { return v < p.x; };
        first = int(std::lower_bound(all, all + n, m_stretchStart, below) - all);
        last = int(std::upper_bound(all, all + n, m_stretchEnd, above) - all) - 1;
        first = std::max(0, first - 1);
        last = std::min(n - 1, std::max(first, last + 1));
        xMin = all[first].x;
        xMax = all[last].x;
    }
    // Room for the columns the points' x range gives at this scale.
    const double expected = (xMax - xMin) * s.sx + 2;
    std::vector<QPoint> columns;
    columns.reserve(size_t(2) * size_t(std::min<double>(last - first + 1, std::max(1.0, expected))));
    auto nextColumnStart = [&](int x, int X) -> long long {
        if (!ranged) return static_cast<long long>(x) + 1;
        long long c = static_cast<long long>(std::ceil((X - s.hStart + 1) / s.sx));
        if (c <= x) c = static_cast<long long>(x) + 1;
        while (c > static_cast<long long>(x) + 1 && columnOf(double(c - 1)) != X) --c;
        while (columnOf(double(c)) == X) ++c;
        return c;
    };
    const ChartPoint* p = all + first;
    constexpr int kLevels = ChartPointArray::kBlockLevels;
    const ChartPointBlock* blocks[kLevels];
    for (int level = 0; level < kLevels; ++level) blocks[level] = m_points->Blocks(level).data();
    constexpr int kBlock = ChartPointArray::kBlockSize;
    const int count = last - first + 1;
    int runX = columnOf(p[0].x);
    long long lo = p[0].x, hi = nextColumnStart(p[0].x, runX);
    int runLow = p[0].y, runHigh = p[0].y;
    for (int i = 1; i < count; ++i) {
        // A whole block of points on the current column only widens its rows:
        // taken at once, the largest block that fits first, as a zoomed-out
        // view has thousands of points a column.
        const int g = first + i;
        if (g % kBlock == 0) {
            int taken = 0;
            for (int level = kLevels - 1; level >= 0 && !taken; --level) {
                const int size = ChartPointArray::BlockSize(level);
                if (g % size != 0 || g + size - 1 > last) continue;
                const ChartPointBlock& b = blocks[level][g / size];
                if (b.xMin >= lo && b.xMax < hi) {
                    runLow = std::min<int>(runLow, b.yMin);
                    runHigh = std::max<int>(runHigh, b.yMax);
                    taken = size;
                }
            }
            if (taken) {
                i += taken - 1;
                continue;
            }
        }
        const int x = p[i].x;
        const int y = p[i].y;
        if (x < lo || x >= hi) {
            const int X = columnOf(x);
            if (X != runX) {
                columns.emplace_back(runX, rowOf(runLow));
                columns.emplace_back(runX, rowOf(runHigh));
                runX = X;
                runLow = runHigh = y;
                lo = x;
                hi = nextColumnStart(x, X);
                continue;
            }
            lo = std::min<long long>(lo, x);
            if (x >= hi) hi = nextColumnStart(x, X);
        }
        runLow = std::min(runLow, y);
        runHigh = std::max(runHigh, y);
    }
    columns.emplace_back(runX, rowOf(runLow));
    columns.emplace_back(runX, rowOf(runHigh));
    m_columns.swap(columns);
    m_columnScale = s;
    m_hasColumns = true;
}

void CWaveLineSeries::UpdatePlotRect() {
    m_windowCount = 0;
    CWaveAxis* h = m_horizontalAxis;
    CWaveAxis* v = m_verticalAxis;
    if (!m_visible || !h || !v) return;
    int first = 0, last = 0;
    if (!GetVisibleIndexRange(&first, &last)) return;
    first = std::max(0, first - 1);
    last = std::min(m_points->Count() - 1, last + 1);
    if (last - first < 1) return;

    // A pending recalculation (after a change of view) is taken here. The
    // columns are made again whenever they were made at another scale (axis
    // length, span or amplitude range), or cover a stretch the view has left,
    // requested or not; columns already good for this view are the same as
    // new ones would be.
    const bool pending = h->TakePendingRecalc();
    Scale now;
    const bool scaleKnown = CurrentScale(&now);
    const bool current = scaleKnown && ColumnsCoverView(now);
    if ((pending || scaleKnown) && !current) RecalcScreenPoints();

    const int pMin = h->ValueToScreenLinear(h->GetMin());
    const int pMax = h->ValueToScreenLinear(h->GetMax());
    const int xShift = h->ValueToScreenLinear(0.0) - pMin;
    int yShift = 0;
    if (m_yMode == 2) yShift = ((v->ValueToScreenLinear(v->GetMin()) - v->ValueToScreenLinear(v->GetMax())) / 4) * m_channelOffset;

    const int count = GetColumnCount();
    if (count == 0) return;
    const int a = BinarySearchScreenX(m_columns.data(), 0, count - 1, pMin + 1, xShift);
    const int b = BinarySearchScreenX(m_columns.data(), 0, count - 1, pMax - 1, xShift);
    const int n = b - a;
    if (n <= 0) return;
    // The window grows with the plot: a plot wider than the first buffer
    // never writes past its end.
    if (static_cast<size_t>(n) > m_window.size()) m_window.resize(n);
    for (int i = 0; i < n; ++i) {
        const QPoint& c = m_columns[a + i];
        m_window[i] = QPoint(c.x() + xShift, c.y() + yShift);
    }
    m_windowCount = n;
}

void CWaveLineSeries::DrawAll(QPainter* painter) {
    if (!m_visible || !painter) return;
    const QPen saved = painter->pen();
    painter->setPen(QPen(QColor::fromRgba(m_color), m_penWidth, Qt::SolidLine));
    painter->setBackgroundMode(Qt::TransparentMode);
    // The columns are vertical strokes on whole pixels: drawn without
    // antialiasing they stay sharp and cost half as much.
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (m_windowCount > 0) painter->drawPolyline(m_window.data(), m_windowCount);
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
    painter->setPen(saved);
}

void CWaveLineSeries::Draw(QPainter* painter) {
    DrawAll(painter);
}

void CWaveLineSeries::DrawLegend(QPainter* painter, const QRect& rect) {
    if (!painter || !m_visible) return;
    const QPen saved = painter->pen();
    painter->setPen(QPen(QColor::fromRgba(m_color), m_penWidth, static_cast<Qt::PenStyle>(m_penStyle)));
    const int y = rect.center().y();
    painter->drawLine(rect.left(), y, rect.left() + 20, y);
    painter->drawText(rect.left() + 24, y + painter->fontMetrics().ascent() / 2, m_name);
    painter->setPen(saved);
}

bool CWaveLineSeries::IsPointOnSeries(const QPoint& screen, int* index) const {
    for (int i = 0; i + 1 < m_windowCount; i += 2) {
        const QPoint& hi = m_window[i];
        const QPoint& lo = m_window[i + 1];
        if (hi.x() == screen.x() && screen.y() >= std::min(hi.y(), lo.y()) - 2 &&
            screen.y() <= std::max(hi.y(), lo.y()) + 2) {
            if (index) *index = i / 2;
            return true;
        }
    }
    if (index) *index = -1;
    return false;
}
