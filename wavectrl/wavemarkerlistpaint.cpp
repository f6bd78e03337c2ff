// The marker band: flags with numbers and labels, and the marker tails.
#include <QFontMetrics>
#include <QMutexLocker>
#include <QPainter>
#include <algorithm>

#include "chartoverlaylayout.h"
#include "peakspersecond.h"
#include "waveaxis.h"
#include "wavemarkerlist.h"

// Converts seconds into the axis's units (peaks) and adds half a peak before the axis maps the
// value to a pixel. m_axis must be set; every caller checks this first.
int CWaveMarkerList::TimeToPixel(double seconds) const {
    return m_axis->ValueToScreen(seconds * PeaksPerSecond + 0.5);
}

// layoutValid is false while items are being rebuilt under the lock, and true once they are
// complete, including when there is no axis or no marker.
void CWaveMarkerList::Layout(const QRect& r, ChartOverlayLayout* layout, bool* layoutValid) {
    *layoutValid = false;
    layout->markerItems.clear();
    QMutexLocker locker(&m_lock);
    if (m_axis && !m_records.isEmpty()) {
        // With a 16 px font, numbers and labels sit 2 px lower.
        const int dy = m_labelFont.pixelSize() == 16 ? 2 : 0;
        const QFontMetrics fm(m_labelFont);
        // The markers in view, left to right; close ones are spread out so
        // that every number and label stays readable.
        QVector<QPair<int, int>> shown;  // pixel, index
        for (int i = 0; i < m_records.size(); ++i) {
            const int x = TimeToPixel(m_records[i].position);
            // The range is half-open, so a marker exactly at r.right() is not shown.
            if (r.left() <= x && x < r.right()) shown.append({x, i});
        }
        // The stable sort keeps record order among markers on the same pixel, so they spread in
        // the same order on every redraw.
        std::stable_sort(shown.begin(), shown.end(),
                         [](const QPair<int, int>& a, const QPair<int, int>& b) { return a.first < b.first; });
        QVector<int> pixels;
        for (const auto& m : shown) pixels.append(m.first);
        // Flags pushed past the band's right end are not laid out: a song
        // with thousands of markers costs a bandful of them per drawing.
        const int bandRight = r.left() + r.right();
        const QVector<int> drawn = SpreadBandFlags(
            pixels,
            [&](int k) {
                const QString& label = m_records[shown[k].second].label;
                return label.isEmpty() ? 0 : fm.horizontalAdvance(label);
            },
            11, 13, r.left() + 11, bandRight);
        for (int k = 0; k < drawn.size(); ++k) {
            const int i = shown[k].second, at = shown[k].first, x = drawn[k];
            MarkerLayoutItem item;
            item.index = i;
            // Flags are 22 px squares 73 to 52 px above the band, above the loop band's flags.
            item.flag = QRect(QPoint(x - 11, r.top() - 73), QPoint(x + 10, r.top() - 52));
            // The number is the record's index plus 1, so it follows list order, not screen order.
            item.numberText = QString::number(i + 1);
            item.numberPos = QPoint(x - fm.horizontalAdvance(item.numberText) / 2, r.top() - 61 + dy);
            item.label = m_records[i].label;
            item.labelPos = QPoint(x + 13, r.top() - 61 + dy);
            item.moved = x != at;
            // A moved flag gets a leader line from its bottom at the spread x to the marker's real
            // pixel, 3 px lower.
            if (item.moved) item.leader = QLine(x, item.flag.bottom(), at, item.flag.bottom() + 3);
            layout->markerItems.append(item);
        }
    }
    *layoutValid = true;
}

void CWaveMarkerList::Draw(QPainter* painter, const QRect& r, const ChartOverlayLayout& layout,
                           bool layoutValid) const {
    if (!layoutValid) return;
    const QPen savedPen = painter->pen();
    const QBrush savedBrush = painter->brush();
    const QFont savedFont = painter->font();
    painter->setPen(m_flagPen);
    painter->setBrush(m_flagBrush);
    painter->setFont(m_labelFont);
    const int size = m_labelFont.pixelSize();
    // The clip reaches size + 62 px above the band so that the flags and the text in this font
    // fit. Qt::ReplaceClip drops any earlier clip.
    painter->setClipRect(QRect(r.left(), r.top() - size - 62, r.right(), r.bottom()), Qt::ReplaceClip);
    for (const MarkerLayoutItem& item : layout.markerItems) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        DrawChartFlag(painter, item.flag, 0x0173E8, 0x1B30C3, 0x27AAE1);
        const QPen before = painter->pen();
        // The leader gets its own pen. Then number and label are drawn, and the pen saved before
        // is restored for the next flag.
        if (item.moved) {
            painter->setPen(QPen(QColor(0x27AAE1), 1));
            painter->drawLine(item.leader);
        }
        painter->setPen(Qt::white);
        painter->drawText(item.numberPos, item.numberText);
        painter->setPen(QColor::fromRgba(0xFF0000FF));
        painter->drawText(item.labelPos, item.label);
        painter->setPen(before);
    }
    painter->setBrush(savedBrush);
    painter->setPen(savedPen);
    painter->setFont(savedFont);
}

// A valid index lays out only that marker's tail. Any other index, such as -1, lays out a tail for
// every marker. Each tail runs from 55 px above the band to its bottom.
void CWaveMarkerList::LayoutTails(const QRect& p, int markerIndex, ChartOverlayLayout* layout) {
    layout->tails.clear();
    QMutexLocker locker(&m_lock);
    if (!m_axis) return;
    auto tail = [&](int i) {
        const int x = TimeToPixel(m_records[i].position);
        layout->tails.append(QLine(x, p.top() - 55, x, p.bottom()));
    };
    if (ValidIndex(markerIndex)) {
        tail(markerIndex);
    } else {
        for (int i = 0; i < m_records.size(); ++i) tail(i);
    }
}

void CWaveMarkerList::DrawTails(QPainter* painter, const QRect& r, const ChartOverlayLayout& layout,
                                bool layoutValid) const {
    if (!layoutValid || layout.tails.isEmpty()) return;
    painter->setClipRect(QRect(r.left(), r.top() - 55, r.right(), r.bottom()), Qt::ReplaceClip);
    const QPen savedPen = painter->pen();
    painter->setPen(QPen(Qt::white, 1, Qt::SolidLine));
    // All tails are drawn as 1 px white lines in a single drawLines call.
    painter->drawLines(layout.tails);
    painter->setPen(savedPen);
}
