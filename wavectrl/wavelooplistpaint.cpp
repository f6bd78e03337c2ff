// The loop band: flags at the edges, numbers and labels, edge lines through
// the waveform, the loop areas, and the loop detail box.
#include <QFontMetrics>
#include <QMutexLocker>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "chartoverlaylayout.h"
#include "peakspersecond.h"
#include "waveaxis.h"
#include "wavelooplist.h"

namespace {
// Keeps the label font's other settings but switches to a fixed-width family at 12 px.
// BuildDetailsText relies on this when it picks the widest line by character count, and the padded
// lines line up on their colons.
QFont DetailFont(const QFont& labelFont) {
    QFont f = labelFont;
    f.setFamily(QStringLiteral("Courier New"));
    f.setPixelSize(12);
    return f;
}

// "h:mm:ss.hh" of a time in seconds.
QString DetailTime(double t) {
    // Seconds are truncated, and hundredths come from the fractional part. The 1e-6 keeps a value
    // such as 0.29 * 100 = 28.999... at 29. For 3725.5 this gives 1:02:05.50.
    const long long s = static_cast<long long>(t);
    const int hundredths = static_cast<int>((t - std::floor(t)) * 100 + 1e-6);
    return QString::asprintf("%lld:%02lld:%02lld.%02d", s / 3600, (s / 60) % 60, s % 60, hundredths);
}
}  // namespace

// Converts seconds into the axis's units (peaks) and adds half a peak before the axis maps the
// value to a pixel. m_axis must be set; every caller checks this first.
int CWaveLoopList::TimeToPixel(double seconds) const {
    return m_axis->ValueToScreen(seconds * PeaksPerSecond + 0.5);
}

// Builds the items in two passes: first each record's edge lines, flags and area, then the flags
// carrying numbers and labels, spread out. layoutValid stays false until the whole layout is built
// under the lock, and Draw skips drawing while it is false.
void CWaveLoopList::Layout(const QRect& r, ChartOverlayLayout* layout, bool* layoutValid) {
    *layoutValid = false;
    layout->loopItems.clear();
    QMutexLocker locker(&m_lock);
    if (!m_axis || m_records.isEmpty()) {
        *layoutValid = true;
        return;
    }
    const QFontMetrics fm(m_labelFont);
    for (int i = 0; i < m_records.size(); ++i) {
        const LoopRecord& rec = m_records[i];
        const bool complete = rec.IsComplete();
        LoopLayoutItem item;
        item.index = i;
        item.label = rec.label;
        // A loop in making (one edge set) says so, and how it goes on.
        if (!complete && rec.start >= 0) item.label += QStringLiteral(" - right-click sets the end, Esc drops it");
        else if (!complete && rec.end >= 0) item.label += QStringLiteral(" - B sets the start, Esc drops it");
        // Holds the pixel of each set edge; it is only read for the area, which needs both edges
        // set.
        int x[2] = {0, 0};
        for (int j = 0; j < 2; ++j) {
            const double edge = (j == 0) ? rec.start : rec.end;
            if (edge < 0) {
                item.edgeUnset[j] = true;
                continue;
            }
            item.edgeUnset[j] = false;
            // Index 0 or 1 picks the start or end pen of a complete loop, and 2 the pen of either
            // edge of a loop in making. The same index picks the brush in Draw.
            item.penIndex[j] = complete ? j : 2;
            x[j] = TimeToPixel(edge);
            // The edge line starts 25 px above the band, where the 22 px flag (47 to 26 px above)
            // ends, so line and flag meet.
            item.edgeLine[j] = QLine(x[j], r.top() - 25, x[j], r.bottom());
            item.flag[j] = QRect(QPoint(x[j] - 11, r.top() - 47), QPoint(x[j] + 10, r.top() - 26));
            item.startOfComplete[j] = (j == 0 && complete);
            // The start's flag carries the number and the label; a loop in
            // making that has only its end carries them there.
            if (j == 0 || item.edgeUnset[0]) item.labelEdge = j;
        }
        // The area starts one pixel right of the start line so that it doesn't cover the line.
        // With edges at 100 and 160 it is 59 px wide from x=101, and it spans the band's full
        // height.
        if (!item.edgeUnset[0] && !item.edgeUnset[1]) {
            item.hasArea = true;
            item.greyed = m_loopsDisabled || rec.bypass;
            item.area = QRect(x[0] + 1, r.top(), std::abs(x[1] - (x[0] + 1)), r.bottom() - r.top() + 1);
        }
        layout->loopItems.append(item);
    }
    // The flags with the loops' numbers and labels: close ones are spread
    // out, left to right, so that every one stays readable.
    auto labelX = [layout](int k) {
        const LoopLayoutItem& item = layout->loopItems[k];
        return item.edgeLine[item.labelEdge].x1();
    };
    // This is false when neither edge is set, because the label edge is then unset too.
    auto labelled = [layout](int k) { return !layout->loopItems[k].edgeUnset[layout->loopItems[k].labelEdge]; };
    QVector<int> order;  // those in view (ones left of it stay where they are, unseen)
    for (int k = 0; k < layout->loopItems.size(); ++k)
        if (labelled(k) && labelX(k) >= r.left()) order.append(k);
    // The stable sort keeps record order for loops on the same pixel, so ties spread the same way
    // on every redraw.
    std::stable_sort(order.begin(), order.end(), [&labelX](int a, int b) { return labelX(a) < labelX(b); });
    QVector<int> pixels;
    for (int k : order) pixels.append(labelX(k));
    const QVector<int> spread = SpreadBandFlags(
        pixels,
        [&](int n) {
            const QString& label = layout->loopItems[order[n]].label;
            return label.isEmpty() ? 0 : fm.horizontalAdvance(label);
        },
        11, 15, r.left() + 11);
    // Labelled loops left of view keep their real pixel here, so their labelMoved stays false.
    QVector<int> drawn(layout->loopItems.size());
    for (int k = 0; k < layout->loopItems.size(); ++k) drawn[k] = labelled(k) ? labelX(k) : 0;
    for (int n = 0; n < order.size(); ++n) drawn[order[n]] = spread[n];
    for (int k = 0; k < layout->loopItems.size(); ++k) {
        if (!labelled(k)) continue;
        LoopLayoutItem& item = layout->loopItems[k];
        const int e = item.labelEdge, at = labelX(k), xs = drawn[k];
        // Rebuilds the label edge's flag at the spread position, replacing the one from the first
        // pass.
        item.flag[e] = QRect(QPoint(xs - 11, r.top() - 47), QPoint(xs + 10, r.top() - 26));
        item.numberText = QString::number(item.index + 1);
        // The number is centred on the flag, and the label starts 15 px right of the centre, past
        // the flag's right side at +10.
        item.numberPos = QPoint(xs - fm.horizontalAdvance(item.numberText) / 2, r.top() - 35);
        item.labelPos = QPoint(xs + 15, r.top() - 35);
        item.labelMoved = xs != at;
        // The leader runs from the spread flag's bottom to the real edge pixel, one px lower.
        if (item.labelMoved) item.labelLeader = QLine(xs, item.flag[e].bottom(), at, item.flag[e].bottom() + 1);
    }
    *layoutValid = true;
}

void CWaveLoopList::Draw(QPainter* painter, const QRect& r, const ChartOverlayLayout& layout,
                         bool layoutValid) const {
    if (!m_axis || !layoutValid) return;
    const QFont savedFont = painter->font();
    painter->setFont(m_labelFont);
    // The clip reaches 55 px above the band so the flags (up to 47 px above) stay visible.
    // ReplaceClip drops any earlier clip.
    painter->setClipRect(QRect(r.left(), r.top() - 55, r.right(), r.bottom()), Qt::ReplaceClip);
    painter->setBackgroundMode(Qt::OpaqueMode);
    painter->setBackground(QBrush(QColor::fromRgba(0xFFBAD2ED)));
    // Edge lines, the other flags and areas first; the flags with the
    // numbers and labels last, so that no other flag covers them.
    for (const int pass : {0, 1}) {
        for (const LoopLayoutItem& item : layout.loopItems) {
            for (int j = 0; j < 2; ++j) {
                if (item.edgeUnset[j]) continue;
                const QPen savedPen = painter->pen();
                const QBrush savedBrush = painter->brush();
                painter->setPen(m_edgePens[item.penIndex[j]]);
                painter->setBrush(m_edgeBrushes[item.penIndex[j]]);
                if (pass == 0) painter->drawLine(item.edgeLine[j]);
                painter->setRenderHint(QPainter::Antialiasing, true);
                if (pass == 1 && j == item.labelEdge) {
                    // The start of a complete loop gets its own flag colours; every other flag
                    // uses the second set.
                    if (item.startOfComplete[j])
                        DrawChartFlag(painter, item.flag[j], 0x008038, 0x005A38, 0x39B54A);
                    else
                        DrawChartFlag(painter, item.flag[j], 0xEA1C24, 0x7C1E2B, 0xFF2930);
                    if (item.labelMoved) painter->drawLine(item.labelLeader);
                    // Saving and restoring around the text keeps the transparent background and
                    // the text pens from reaching later flags and lines.
                    painter->save();
                    painter->setBackground(QBrush(Qt::transparent));
                    painter->setBackgroundMode(Qt::TransparentMode);
                    painter->setPen(Qt::white);
                    painter->drawText(item.numberPos, item.numberText);
                    painter->setPen(Qt::black);
                    painter->drawText(item.labelPos, item.label);
                    painter->restore();
                } else if (pass == 0 && j != item.labelEdge) {
                    DrawChartFlag(painter, item.flag[j], 0xEA1C24, 0x7C1E2B, 0xFF2930);
                }
                painter->setPen(savedPen);
                painter->setBrush(savedBrush);
            }
            if (pass == 0 && item.hasArea) {
                const QPen savedPen = painter->pen();
                const QBrush savedBrush = painter->brush();
                const QPainter::CompositionMode savedMode = painter->compositionMode();
                painter->setPen(m_areaPen);
                painter->setBrush(item.greyed ? m_greyedAreaBrush : m_areaBrush);
                // This raster op combines the brush with the pixels below (NOT source XOR
                // destination) instead of covering them. The mode is restored right after.
                painter->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
                painter->drawRect(item.area);
                painter->setCompositionMode(savedMode);
                painter->setPen(savedPen);
                painter->setBrush(savedBrush);
            }
        }
    }
    painter->setFont(savedFont);
}

// Appends to layout->detailLines without clearing them first. The box is anchored 17 px right of
// the loop start's pixel, and the lines are 14 px apart.
void CWaveLoopList::BuildDetailsText(const QRect& p, int loopIndex, ChartOverlayLayout* layout) {
    QMutexLocker locker(&m_lock);
    if (!ValidIndex(loopIndex) || !m_axis) return;
    const LoopRecord& rec = m_records[loopIndex];
    const int x0 = TimeToPixel(rec.start) + 17;
    const QFont font = DetailFont(m_labelFont);
    const QStringList lines = {
        QStringLiteral(" "),
        rec.label + QStringLiteral(" - details:"),
        QStringLiteral(" "),
        QStringLiteral("          S: %1").arg(DetailTime(rec.start)),
        QStringLiteral("          E: %1").arg(DetailTime(rec.end)),
        QStringLiteral(" "),
        QString::asprintf("      Pitch: %.2f", rec.pitch / 100.0),
        QString::asprintf("      Tempo: %.2f", rec.tempo / 100.0),
        rec.count == -1 ? QStringLiteral("      Count: infinite") : QString::asprintf("      Count: %d", rec.count),
        QString::asprintf("      Delay: %d", rec.delay),
        QString::asprintf("         VR: %d", rec.vocalReduction),
        QStringLiteral("         EQ: %1").arg(rec.preset.name),
        QStringLiteral(" "),
        QStringLiteral("Speed trainer settings:"),
        QStringLiteral(" "),
        QString::asprintf("     Start tempo: %d", rec.trainerStart),
        QString::asprintf("       End tempo: %d", rec.trainerEnd),
        QString::asprintf("       %% change: %d", rec.trainerChange),
        QStringLiteral("       ST bypass: %1").arg(rec.trainerBypass ? QStringLiteral("on") : QStringLiteral("off")),
        QStringLiteral(" "),
    };
    // Picks the line with the most characters; with the fixed-width font, that is also the widest.
    // On a tie the first line wins.
    int longest = 0;
    for (int k = 1; k < lines.size(); ++k)
        if (lines[k].size() > lines[longest].size()) longest = k;
    const int w = QFontMetrics(font).horizontalAdvance(lines[longest]);
    for (int k = 0; k < lines.size(); ++k) {
        LoopDetailLine line;
        line.text = lines[k];
        line.pos = QPoint(x0 + 6, p.top() - 4 + 14 * k);
        // Each box is 20 px tall but boxes step by 14 px, so neighbours overlap and the white fill
        // has no gaps. For k=0 the box spans p.top()-16 to p.top()+3, and for k=1 it spans
        // p.top()-2 to p.top()+17.
        line.box = QRect(QPoint(x0 - 4, p.top() - 16 + 14 * k), QPoint(x0 + w + 15, p.top() + 3 + 14 * k));
        layout->detailLines.append(line);
    }
}

// Does nothing until BuildDetailsText has added lines. Each line's box is filled white before its
// text is drawn, so the waveform doesn't show through.
void CWaveLoopList::DrawDetails(QPainter* painter, const QRect& r, const ChartOverlayLayout& layout,
                                bool layoutValid) const {
    if (!layoutValid || layout.detailLines.isEmpty()) return;
    const QFont savedFont = painter->font();
    painter->setFont(DetailFont(m_labelFont));
    painter->setClipRect(QRect(r.left(), r.top() - 17, r.right(), r.bottom() + 17), Qt::ReplaceClip);
    painter->setBackgroundMode(Qt::OpaqueMode);
    painter->setBackground(QBrush(Qt::white));
    for (const LoopDetailLine& line : layout.detailLines) {
        painter->fillRect(line.box, Qt::white);
        painter->drawText(line.pos, line.text);
    }
    painter->setFont(savedFont);
}
