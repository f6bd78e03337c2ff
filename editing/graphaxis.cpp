/*
 * Extends the chart core's standard axis with pixel-based scroll arithmetic and its own tick
 * drawing. The scroll methods convert between value spans and the chart widget's width. DrawTicks
 * clears the grid's ticks and walks from the first tick through GetNextTick, at most kMaxTicks
 * times. Each tick goes through DrawTick, which draws the mark and label and records the pixel in
 * the grid.
 */
#include "graphaxis.h"

#include <QPainter>
#include <QWidget>
#include <cmath>
#include <limits>

#include "peakspersecond.h"
#include "wavechartowner.h"
#include "wavegrid.h"

int GraphAxis::WidgetWidth() const
{
    QWidget* w = m_owner ? m_owner->GetChartWidget() : nullptr;
    // The width is never below 1, so the divisions by it elsewhere in this file cannot divide by
    // zero.
    return w ? std::max(1, w->width()) : 1;
}

double GraphAxis::ScreenSpanToValue(int pixels) const
{
    if (m_min == m_max) return 0.0;
    // The axis length in pixels, whichever way the start and end pixels run.
    const int length = static_cast<int>(std::lround(std::fabs(double(m_endPixel - m_startPixel))));
    return length == 0 ? 0.0 : pixels * (m_max - m_min) / length;
}

void GraphAxis::GetScrollMetrics(int* extent, int* position) const
{
    double sMin = 0, sMax = 0;
    GetSeriesMinMax(&sMin, &sMax);
    int e = 1, p = 1;
    if (m_max != m_min && sMax != sMin) {
        // For example, a series 0..1000 with 0..100 visible over 500 pixels gives 0.2 per pixel
        // and an extent of 5000. With m_min at 300 the position is 0.3 × 5000 = 1500. Both values
        // are held within int range.
        const double x = std::ceil((sMax - sMin) / ((m_max - m_min) / WidgetWidth()));
        e = static_cast<int>(std::min(x, 2.0e9));
        p = static_cast<int>(std::clamp((m_min - sMin) / (sMax - sMin) * e, -2.0e9, 2.0e9));
    }
    if (extent) *extent = e;
    if (position) *position = p;
}

void GraphAxis::ScrollByPixels(int from, int to, bool backwards)
{
    // The value of one pixel times the pixels dragged: 100 visible over 500 pixels, dragged 50
    // pixels, moves the range by 10.
    const double d = (m_max - m_min) / WidgetWidth() * (to - from);
    if (backwards) SetZoomRange(m_min - d, m_max - d);
    else SetZoomRange(m_min + d, m_max + d);
    if (m_owner) m_owner->RefreshAutoAxes();
}

void GraphAxis::DrawTicks(QPainter* painter)
{
    if (!m_visible || !painter) return;
    painter->save();
    painter->setBackgroundMode(Qt::TransparentMode);
    painter->setPen(QPen(QColor::fromRgba(m_textColor), 0));
    m_grid->ClearTicks();
    // Starts far to the left, so the first label never counts as overlapping an earlier one.
    m_lastLabelRight = std::numeric_limits<int>::min() / 2;
    // Under 10 seconds visible, only even-numbered ticks are drawn, with fine labels.
    const bool fine = m_max != m_min && (m_max - m_min) / PeaksPerSecond < 10.0;
    if (m_min == m_max) {
        DrawTick(painter, m_min, fine);
    } else {
        double t = GetFirstTick();
        for (int count = 0; count < kMaxTicks; ++count) {
            if (!fine || count % 2 == 0) DrawTick(painter, t, fine);
            double next = 0;
            if (!GetNextTick(t, &next)) break;
            t = next;
        }
    }
    painter->restore();
}

void GraphAxis::DrawTick(QPainter* painter, double value, bool fine)
{
    int x = 0;
    // An empty range puts its single tick at the middle of the axis.
    if (m_min == m_max) x = (m_startPixel + m_endPixel) / 2;
    else x = m_discrete ? ValueToScreen(value) : ValueToScreenLinear(value);
    const QString text = GetTickLabel(value, fine);
    QFont font(m_fontFamily);
    font.setPixelSize(12);
    painter->setFont(font);
    const QRect box = painter->fontMetrics().boundingRect(QRect(), Qt::AlignCenter, text);
    const int lo = std::min(m_startPixel, m_endPixel), hi = std::max(m_startPixel, m_endPixel);
    const int bottom = m_axisRect.bottom();
    const QPen saved = painter->pen();
    // The mark is drawn only inside the axis, and the label only when its value is visible and
    // PlaceRulerLabel finds room after the last label. The grid records x in every case.
    if (x >= lo && x <= hi) painter->drawLine(x, bottom - 1, x, bottom - 4);
    int left = 0;
    if (IsValueVisible(value) && !text.isEmpty() && PlaceRulerLabel(x, box.width(), lo, hi, &m_lastLabelRight, &left)) {
        painter->setPen(Qt::white);
        painter->drawText(left, bottom - box.height() + 8, text);
    }
    m_grid->AddTick(x);
    painter->setPen(saved);
}
