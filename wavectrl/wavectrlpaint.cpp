// CWaveCtrl: layout and painting of the back buffer, and the mouse events
// re-sent to the owner window.
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>
#include <cmath>

#include "peakspersecond.h"
#include "waveaxis.h"
#include "wavectrl.h"
#include "waveseries.h"

namespace {
// Builds the chart picture in the back buffer and forwards the mouse to the owner window. Redraw
// runs the layout steps, which fill m_layout and set m_layoutValid, then paints the background and
// every overlay from that layout. It next saves the pixels where the cursor goes, along with a
// signature of the drawn state, and paints the play cursor on top. MoveCursorOnly reuses those
// pixels to move just the cursor while the signature matches. paintEvent only copies the buffer,
// and mouse events are re-sent as chart events unless the owner's "capturing" property is set.
const char* const kChordFamily = "Myriad Pro Semibold";

QFont ChordFont(int points) {
    QFont f(QString::fromLatin1(kChordFamily));
    // Zero or negative sizes, such as an unset m_chordFontSize, keep the font's default point
    // size.
    if (points > 0) f.setPointSize(points);
    return f;
}
}  // namespace

void CWaveCtrl::Redraw(bool axisFlag) {
    // A hidden widget is not drawn; the stale flag makes the next paintEvent ask for a redraw.
    if (isHidden()) {
        m_staleWhileHidden = true;
        return;
    }
    m_staleWhileHidden = false;
    if (m_songLength < 0) m_songLength = 0;
    // Without a time axis nothing is laid out and only the background is painted, because
    // DrawOverlays is skipped as well.
    if (TimeAxis()) {
        RecalcLayout(axisFlag);
        LayoutPlayCursor();
        for (CWaveAxis* axis : m_axes)
            if (axis) axis->PlaceScrollBar();
    }
    // The cursor-only path is closed before the null-buffer check, so an empty buffer never lets
    // MoveCursorOnly restore old pixels.
    m_cursorOnlyReady = false;
    if (m_backBuffer.isNull()) return;
    ++m_redrawCount;
    QPainter painter(&m_backBuffer);
    DrawBackground(&painter);
    if (TimeAxis()) DrawOverlays(&painter);
    painter.end();
    // The pixels under the cursor are saved after the overlays are painted but before the cursor
    // is, so putting them back erases the cursor exactly. The signature taken at the same moment
    // lets MoveCursorOnly tell whether anything besides the play position has changed since.
    if (TimeAxis() && m_layoutValid) {
        SaveUnderCursor();
        m_drawnSignature = DrawnStateSignature();
        m_cursorOnlyReady = true;
    }
    painter.begin(&m_backBuffer);
    DrawPlayCursor(&painter);
    painter.end();
    update();
}

void CWaveCtrl::SaveUnderCursor() {
    const QLine line = m_layout.cursorLine;
    // The saved area covers 5 pixels either side of the line and a little above and below it,
    // enough for the triangles, which reach 3 pixels sideways. A line at x 100 from y 68 to y 266
    // saves x 95..105 and y 66..269. Intersecting with the buffer keeps the copy inside it near
    // the edges.
    m_underCursorRect = QRect(QPoint(line.x1() - 5, line.y1() - 2), QPoint(line.x1() + 5, line.y2() + 3))
                            .intersected(m_backBuffer.rect());
    m_underCursor = m_backBuffer.copy(m_underCursorRect);
}

bool CWaveCtrl::MoveCursorOnly() {
    // Only display mode 1 moves the cursor with the play position; in mode 0 LayoutPlayCursor
    // keeps it at the centre. A held gate, a hidden widget, a missing time axis or layout, or a
    // null buffer sends the caller to a full redraw.
    if (!m_cursorOnlyReady || m_waveDisplayMode != 1 || m_refreshCounter <= 0 || isHidden() || !TimeAxis() ||
        !m_layoutValid || m_backBuffer.isNull())
        return false;
    // A chord box that starts or stops holding the cursor changes colour.
    const int x = TimeAxis()->ValueToScreen(m_playPosition);
    // The test matches the one LayoutChordBoxes used: a box spans from left to left plus width,
    // both ends inclusive.
    for (const ChordBox& box : qAsConst(m_layout.chordBoxes)) {
        const bool active = box.rect.left() <= x && x <= box.rect.left() + box.rect.width();
        if (active != box.active) return false;
    }
    // The play position is not part of the signature, so any other change forces a full redraw.
    if (DrawnStateSignature() != m_drawnSignature) return false;
    QPainter painter(&m_backBuffer);
    // Source mode copies the saved pixels over exactly as they are, alpha included, instead of
    // blending them over the old cursor.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(m_underCursorRect.topLeft(), m_underCursor);
    painter.end();
    // The old rectangle is kept so the update covers both where the cursor was and where it is
    // now.
    const QRect old = m_underCursorRect;
    LayoutPlayCursor();
    SaveUnderCursor();
    painter.begin(&m_backBuffer);
    DrawPlayCursor(&painter);
    painter.end();
    ++m_cursorOnlyCount;
    update(old.united(m_underCursorRect));
    return true;
}

namespace {
// Mixes values into a 64-bit signature (FNV-1a over their bytes).
class Signature {
public:
    template <typename T>
    Signature& operator<<(const T& value) {
        // The object's bytes are hashed as they lie in memory, so equal values mix in the same
        // way, and the order of the << calls changes the result.
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&value);
        for (size_t i = 0; i < sizeof(T); ++i) m_hash = (m_hash ^ bytes[i]) * 1099511628211ull;
        return *this;
    }
    // A QString's own bytes hold only a pointer to its shared text, so the text's qHash is mixed
    // in instead.
    Signature& operator<<(const QString& text) { return *this << qHash(text); }
    quint64 value() const { return m_hash; }

private:
    quint64 m_hash = 1469598103934665603ull;
};
}  // namespace

// Everything a redraw draws, apart from the play cursor.
quint64 CWaveCtrl::DrawnStateSignature() {
    Signature sig;
    // The play position is left out, so the signature stays equal while only the cursor moves; the
    // chord boxes that depend on it are checked separately in MoveCursorOnly. The axis minimum and
    // maximum are included, so scrolling or zooming forces a full redraw.
    sig << width() << height() << m_hidden << m_backgroundColor << m_songLength << m_selectionStart
        << m_selectionEnd << m_selectionChannel << m_hoveredChord << m_overlayFontSize << m_chordFontSize
        << m_loops.IsEnabled() << m_markers.m_showTails << m_waveDisplayMode;
    if (m_hoverItem) sig << m_hoverItem->type << m_hoverItem->value << m_hoverItem->edge;
    for (const CWaveAxis* axis : m_axes)
        if (axis) sig << axis->GetMin() << axis->GetMax() << axis->IsVisible() << axis->GetChannelMode();
    for (const CWaveSeries* series : qAsConst(m_series))
        sig << series->GetPointCount() << series->GetColor() << series->IsVisible() << series->GetId();
    for (const ChordEntry& chord : qAsConst(m_chords)) sig << chord.time() << chord.name();
    const int loops = m_loops.Count();
    for (int i = 0; i < loops; ++i) {
        const LoopRecord* r = m_loops.GetLoop(i);
        sig << r->start << r->end << r->bypass << r->showDetails << r->label << r->pitch << r->tempo << r->count
            << r->delay << r->vocalReduction << r->preset.name << r->trainerStart << r->trainerEnd
            << r->trainerChange << r->trainerBypass;
    }
    const int markers = m_markers.Count();
    for (int i = 0; i < markers; ++i) {
        const MarkerRecord* m = m_markers.GetMarker(i);
        sig << m->position << m->label;
    }
    return sig.value();
}

void CWaveCtrl::RecalcLayout(bool axisFlag) {
    // The layout counts as invalid while it is rebuilt. The stores receive the flag and may change
    // it, and it is set true only after every step has run.
    m_layoutValid = false;
    // The plot area comes first because every later step reads m_plotRect and the axis ranges and
    // pixel mapping that this step sets.
    LayoutPlotArea(axisFlag);
    if (!m_hidden) LayoutSeries();
    LayoutChordBoxes();
    LayoutSelection();
    // The marker and loop bands use the plot rectangle with its top moved down 3 pixels, the same
    // rectangle DrawOverlays hands to their Draw calls.
    const QRect r = m_plotRect.adjusted(0, 3, 0, 0);
    m_markers.Layout(r, &m_layout, &m_layoutValid);
    m_loops.Layout(r, &m_layout, &m_layoutValid);
    LayoutLoopDetailsAndTails();
    LayoutHoveredChordBox();
    m_layoutValid = true;
}

QRect CWaveCtrl::PlotRectFor(const QSize& size) {
    // The rectangle leaves 72 pixels above for the bands drawn by DrawBackground and 33 below for
    // the chord row. An 800 by 300 chart gets x 0..799 and y 72..267, and its chord row then runs
    // from 267 to 296.
    return QRect(QPoint(0, 72), QPoint(size.width() - 1, size.height() - 33));
}

void CWaveCtrl::LayoutPlotArea(bool axisFlag) {
    m_plotRect = PlotRectFor(size());
    for (int slot = 0; slot < 4; ++slot) {
        CWaveAxis* axis = m_axes[slot];
        // While the chart is hidden, only slot 1, the time axis, is laid out; DrawAxes draws the
        // same set.
        if (!axis || (m_hidden && slot != 1)) continue;
        axis->SetAxisRect(axisFlag, m_plotRect, m_plotRect);
        axis->RefreshTickIncrementAndFirst();
        axis->RefreshTicks();
    }
}

void CWaveCtrl::LayoutSeries() {
    // The series get a rectangle one pixel wider and taller than the plot rectangle: right 799 and
    // bottom 267 become 800 and 268.
    const QRect r(m_plotRect.topLeft(), QPoint(m_plotRect.right() + 1, m_plotRect.bottom() + 1));
    for (CWaveSeries* series : qAsConst(m_series)) {
        series->SetPlotRect(r);
        series->UpdatePlotRect();
    }
}

void CWaveCtrl::LayoutChordBoxes() {
    m_layout.chordBoxes.clear();
    const CWaveAxis* axis = TimeAxis();
    const double min = axis->GetMin(), max = axis->GetMax();
    const int cursorX = axis->ValueToScreen(m_playPosition);
    const QFontMetrics fit(ChordFont(14));
    double prevStart = 0;
    QString prevName;
    // The box of the previous chord, which lasts until `start`.
    auto boxUntil = [&](double start) {
        // A box is made only when the previous chord's span overlaps the view [min, max] and its
        // name is not "N". Both ends are clamped to the view before they are turned into pixels.
        if (start >= min && prevStart <= max && prevName != QLatin1String("N")) {
            const int xa = axis->ValueToScreen(qMax(prevStart, min));
            const int xb = axis->ValueToScreen(qMin(start, max));
            ChordBox box;
            box.rect = QRectF(xa, m_plotRect.bottom(), xb - xa, 30);
            // Corners are rounded by 10 pixels, or by half the width for boxes under 21 pixels
            // wide: a 12-pixel box gets a radius of 6.
            box.radius = (xb - xa < 21) ? (xb - xa) / 2 : 10;
            box.active = xa <= cursorX && cursorX <= xb;
            // Whether the name fits is measured with the 14-point chord font.
            box.textFits = fit.horizontalAdvance(prevName) < xb - xa;
            box.name = prevName;
            m_layout.chordBoxes.append(box);
        }
    };
    for (const ChordEntry& chord : qAsConst(m_chords)) {
        // Chord times in seconds become axis values through PeaksPerSecond, with 0.5 added. Each
        // chord's box is emitted only once the next chord's start is known.
        const double start = chord.time() * PeaksPerSecond + 0.5;
        boxUntil(start);
        prevStart = start;
        prevName = chord.name();
    }
    // The last chord lasts to the song's end.
    if (!m_chords.isEmpty()) boxUntil(m_songLength * PeaksPerSecond + 0.5);
}

void CWaveCtrl::LayoutSelection() {
    m_layout.selection = ChartSelectionLayout();
    // Nothing is laid out while the chart is hidden or while either edge is negative, and the
    // cleared layout then draws nothing.
    if (m_hidden || m_selectionStart < 0 || m_selectionEnd < 0) return;
    const int x1 = TimeToPixel(m_selectionStart), x2 = TimeToPixel(m_selectionEnd);
    const int top = m_plotRect.top(), bottom = m_plotRect.bottom();
    const int middle = top + (bottom - top) / 2;
    int ya = top + 1, yb = bottom;
    // Channel 1 covers the upper half, channel 2 the lower half, and any other value the whole
    // height. With top 72 and bottom 267 the middle is 169, so channel 1 gives y 73..169, channel
    // 2 gives 170..267 and channel 3 gives 73..267.
    if (m_selectionChannel == 1) yb = middle;
    if (m_selectionChannel == 2) ya = middle + 1;
    m_layout.selection.rect = QRect(QPoint(x1, ya), QPoint(x2, yb));
    m_layout.selection.startEdge = QLine(x1, ya, x1, yb);
    m_layout.selection.endEdge = QLine(x2, ya, x2, yb);
    m_layout.selection.label = SelectionLabel();
}

void CWaveCtrl::LayoutLoopDetailsAndTails() {
    m_layout.detailLines.clear();
    m_layout.tails.clear();
    if (m_hidden) return;
    const ChartHoverItem* hover = m_hoverItem;
    // Loop details are laid out only for a hovered loop with edge 0 whose record asks for details.
    if (hover && hover->type == 1 && hover->edge == 0) {
        const LoopRecord* loop = m_loops.GetLoop(hover->value);
        if (loop && loop->showDetails) m_loops.BuildDetailsText(m_plotRect, hover->value, &m_layout);
    }
    // With tails switched on, every marker gets one (-1); otherwise only a hovered marker whose
    // index is still inside the store does.
    if (m_markers.m_showTails)
        m_markers.LayoutTails(m_plotRect, -1, &m_layout);
    else if (hover && hover->type == 0 && hover->value >= 0 && hover->value < m_markers.Count())
        m_markers.LayoutTails(m_plotRect, hover->value, &m_layout);
}

void CWaveCtrl::LayoutHoveredChordBox() {
    m_layout.textBoxes.clear();
    if (m_hoveredChord < 0 || m_hoveredChord >= m_chords.size()) return;
    const CWaveAxis* axis = TimeAxis();
    const double min = axis->GetMin(), max = axis->GetMax();
    const double a = m_chords[m_hoveredChord].time() * PeaksPerSecond + 0.5;
    // The last chord's span ends at the view's maximum, not at the song's end.
    const double b = (m_hoveredChord + 1 < m_chords.size())
                         ? m_chords[m_hoveredChord + 1].time() * PeaksPerSecond + 0.5
                         : max;
    // Nothing is shown when the span lies wholly outside the view.
    if (!(b >= min && max >= a)) return;
    const int centre = (axis->ValueToScreen(qMax(a, min)) + axis->ValueToScreen(qMin(b, max))) / 2;
    const int right = axis->ValueToScreen(max);
    // The 70-pixel box is centred on the visible span, moved left when it would pass the axis'
    // right end, and never starts left of 0. With the right end at 799, centre 500 gives 465..534
    // and centre 780 gives 729..798.
    const int x1 = qMax(0, right < centre + 35 ? right - 70 : centre - 35);
    ChartTextBox box;
    box.rect = QRect(QPoint(x1, m_plotRect.bottom() - 20), QPoint(x1 + 69, m_plotRect.bottom() - 3));
    box.text = m_chords[m_hoveredChord].name();
    m_layout.textBoxes.append(box);
}

void CWaveCtrl::LayoutPlayCursor() {
    // The validity flag is saved and restored, so this step can run alone from MoveCursorOnly, or
    // after RecalcLayout, without changing whether the layout counts as valid.
    const bool wasValid = m_layoutValid;
    m_layoutValid = false;
    const int left = m_plotRect.left(), right = m_plotRect.right();
    const int top = m_plotRect.top(), bottom = m_plotRect.bottom();
    // In mode 0 the cursor stays at the middle of the plot; otherwise it follows the play position
    // on the time axis.
    const int x = (m_waveDisplayMode == 0) ? left + (right - left) / 2 : TimeAxis()->ValueToScreen(m_playPosition);
    m_layout.cursorLine = QLine(x, top - 4, x, bottom - 1);
    QPainterPath upper;
    // The upper triangle points down with its tip on the plot top; the lower one points up with
    // its tip 4 pixels above the bottom.
    upper.moveTo(x, top);
    upper.lineTo(x - 3, top - 4);
    upper.lineTo(x + 3, top - 4);
    upper.closeSubpath();
    QPainterPath lower;
    lower.moveTo(x, bottom - 4);
    lower.lineTo(x - 3, bottom);
    lower.lineTo(x + 3, bottom);
    lower.closeSubpath();
    m_layout.upperTriangle = upper;
    m_layout.lowerTriangle = lower;
    m_layoutValid = wasValid;
}

void CWaveCtrl::DrawBackground(QPainter* painter) {
    const int w = width(), h = height();
    // A 3-pixel frame goes round the widget, then three bands, each 24 pixels high, fill y 2..73
    // above the plot, which starts at 72.
    painter->fillRect(QRect(QPoint(0, 0), QPoint(w - 1, h - 1)), QColor(QRgb(m_backgroundColor)));
    painter->setPen(QPen(QColor(0x3B3B3B), 3));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRect(QPoint(0, 0), QPoint(w - 3, h - 3)));
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillRect(QRect(QPoint(2, 2), QPoint(w - 4, 25)), QColor(0xA3A3A3));
    painter->fillRect(QRect(QPoint(2, 26), QPoint(w - 4, 49)), QColor(0x646464));
    painter->fillRect(QRect(QPoint(2, 50), QPoint(w - 4, 73)), QColor(0x353535));
}

void CWaveCtrl::DrawOverlays(QPainter* painter) {
    // The call order is the stacking order: later parts are painted over earlier ones.
    if (!m_layoutValid) return;
    DrawAxes(painter);
    if (!m_hidden) DrawSeries(painter);
    DrawChordRow(painter);
    DrawSelection(painter);
    const QRect r = m_plotRect.adjusted(0, 3, 0, 0);
    m_markers.Draw(painter, r, m_layout, m_layoutValid);
    m_loops.Draw(painter, r, m_layout, m_layoutValid);
    m_loops.DrawDetails(painter, r, m_layout, m_layoutValid);
    m_markers.DrawTails(painter, r, m_layout, m_layoutValid);
    DrawTextBoxes(painter);
    // DrawSelection leaves the plot clip on for the markers, loops and text boxes; it is switched
    // off here so that nothing painted after it is clipped.
    painter->setClipping(false);
}

void CWaveCtrl::DrawAxes(QPainter* painter) {
    for (int slot = 0; slot < 4; ++slot)
        if (m_axes[slot] && (!m_hidden || slot == 1)) m_axes[slot]->Draw(painter);
}

void CWaveCtrl::DrawSeries(QPainter* painter) {
    for (CWaveSeries* series : qAsConst(m_series)) series->DrawAll(painter);
}

void CWaveCtrl::DrawChordRow(QPainter* painter) {
    if (!m_layoutValid) return;
    const int left = m_plotRect.left(), right = m_plotRect.right(), top = m_plotRect.bottom();
    // The row is 30 pixels high, starting at the plot's bottom line, the same height as the chord
    // boxes.
    const int bottom = top + 29;
    painter->save();
    painter->fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), QColor(0xA5A5A5));
    painter->setPen(QColor(0x3A3A3A));
    painter->drawLine(left, top, right, top);
    painter->drawLine(left, bottom, right, bottom);
    QLinearGradient normal(0, top, 0, bottom), active(0, top, 0, bottom);
    normal.setColorAt(0, QColor(0x5D5D5D));
    normal.setColorAt(1, QColor(0x2A2A2A));
    active.setColorAt(0, QColor(0xCF0000));
    active.setColorAt(1, QColor(0x4E0000));
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setFont(ChordFont(m_chordFontSize));
    for (const ChordBox& box : qAsConst(m_layout.chordBoxes)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(box.active ? QBrush(active) : QBrush(normal));
        painter->drawRoundedRect(box.rect, box.radius, box.radius);
        // A name that did not fit when laid out is left out, so only the coloured box is drawn.
        if (box.textFits) {
            painter->setPen(box.active ? QColor(Qt::white) : QColor(0xA6A6A6));
            painter->drawText(box.rect, Qt::AlignCenter, box.name);
        }
        // A black line then traces the box's bottom edge, its bottom-right corner and its right
        // edge, drawn after the fill so that it lies on top. Arc angles are given in sixteenths of
        // a degree.
        const double x = box.rect.x(), y = box.rect.y(), w = box.rect.width(), h = box.rect.height();
        const double r = box.radius;
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawLine(QPointF(x + r, y + h), QPointF(x + w - r, y + h));
        painter->drawArc(QRectF(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r), 1 * 16, -90 * 16);
        painter->drawLine(QPointF(x + w, y + r), QPointF(x + w, y + h - r));
    }
    painter->restore();
}

void CWaveCtrl::DrawSelection(QPainter* painter) {
    // The clip is set before the early return, so it also holds for the parts drawn after the
    // selection.
    painter->setClipRect(m_plotRect.adjusted(1, 0, 0, 0), Qt::ReplaceClip);
    if (m_hidden || m_selectionStart < 0 || m_selectionEnd < 0) return;
    const ChartSelectionLayout& sel = m_layout.selection;
    const QPen savedPen = painter->pen();
    const QBrush savedBrush = painter->brush();
    const QPainter::CompositionMode savedMode = painter->compositionMode();
    const bool savedAntialias = painter->testRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(QColor(0x0000FF), 1));
    painter->setBrush(QBrush(QColor(0x0000FF), Qt::SolidPattern));
    // This raster operation combines the blue fill with the pixels below instead of covering them,
    // so the waveform stays visible inside the selection.
    painter->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter->drawRect(sel.rect);
    painter->setCompositionMode(savedMode);
    painter->setPen(QPen(QColor(0x00FF00), 1));
    painter->drawLine(sel.startEdge);
    painter->drawLine(sel.endEdge);
    painter->setFont(font());
    const QFontMetrics fm(font());
    const int w = fm.horizontalAdvance(sel.label);
    const QRect rect = sel.rect;
    // The label box is centred on the selection and is as wide as the text: edges at 100 and 300
    // with a 50-pixel label give x 175..224.
    const QRect box(QPoint((rect.left() + rect.right()) / 2 - w / 2, rect.top() + 2),
                    QPoint((rect.left() + rect.right()) / 2 - w / 2 + w - 1, rect.top() + fm.height() + 1));
    painter->setPen(Qt::white);
    painter->setBrush(Qt::white);
    painter->drawRect(box);
    painter->setPen(Qt::black);
    painter->drawText(box, Qt::AlignCenter, sel.label);
    painter->setRenderHint(QPainter::Antialiasing, savedAntialias);
    painter->setPen(savedPen);
    painter->setBrush(savedBrush);
}

void CWaveCtrl::DrawTextBoxes(QPainter* painter) {
    for (const ChartTextBox& box : qAsConst(m_layout.textBoxes)) {
        // Each box is drawn between save and restore, so the font, brush and pen set for it do not
        // carry over into later drawing.
        painter->save();
        QFont f = painter->font();
        f.setFamily(QString::fromLatin1(kChordFamily));
        f.setPointSize(12);
        painter->setFont(f);
        painter->setBrush(Qt::white);
        painter->setPen(Qt::white);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->drawRect(box.rect);
        painter->setPen(Qt::black);
        painter->drawText(box.rect, Qt::AlignCenter, box.text);
        painter->restore();
    }
}

void CWaveCtrl::DrawPlayCursor(QPainter* painter) {
    if (!m_layoutValid) return;
    // Clipping is switched off because the cursor line and its upper triangle reach 4 pixels above
    // the plot rectangle.
    painter->setClipping(false);
    painter->setPen(QPen(Qt::white, 1));
    painter->drawLine(m_layout.cursorLine);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(m_layout.upperTriangle, Qt::white);
    painter->fillPath(m_layout.lowerTriangle, Qt::white);
}

void CWaveCtrl::paintEvent(QPaintEvent*) {
    // The first paint, and the first paint after a redraw skipped while hidden, ask for a redraw
    // through the gate. While the gate is held, the old buffer is copied as it is.
    if (!m_firstPaintDone || m_staleWhileHidden) {
        m_firstPaintDone = true;
        RefreshCtrl(false);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_backBuffer);
}

void CWaveCtrl::resizeEvent(QResizeEvent* event) {
    m_backBuffer = QPixmap(size());
    m_backBuffer.fill(Qt::transparent);
    ResetAxesRange();
    // The new buffer is drawn at once, whatever the gate says, and the gate's
    // count stays what the callers made it.
    Redraw(false);
    QWidget::resizeEvent(event);
}

bool CWaveCtrl::IsOwnerCapturing() const {
    // This reads a dynamic property of the owner; a missing property gives an invalid QVariant,
    // which reads as false.
    return m_owner && m_owner->property("capturing").toBool();
}

void CWaveCtrl::SendChartEvent(int type, QMouseEvent* source) {
    if (!m_owner) return;
    // A new event with the chart-event type copies the positions, buttons and modifiers, so
    // positions stay in the chart's coordinates. sendEvent delivers it at once and returns after
    // the owner has handled it.
    QMouseEvent event(static_cast<QEvent::Type>(type), source->localPos(), source->windowPos(),
                      source->screenPos(), source->button(), source->buttons(), source->modifiers());
    QCoreApplication::sendEvent(m_owner, &event);
}

void CWaveCtrl::mousePressEvent(QMouseEvent* event) {
    if (IsOwnerCapturing()) return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    // A plain left press needs an owner. It shows the horizontal resize cursor and moves the
    // pointer to the top of the screen at the same x and back before the event is sent. Ctrl with
    // left sends WaveCtrlPressEvent. A right press over the selection sends nothing, because its
    // release is sent as ChartSelectionMenuEvent. Other combinations are ignored.
    if (event->button() == Qt::LeftButton && mods == Qt::NoModifier) {
        if (!m_owner) return;
        setCursor(Qt::SizeHorCursor);
        const QPoint g = event->globalPos();
        QCursor::setPos(g.x(), 0);
        QCursor::setPos(g.x(), g.y());
        SendChartEvent(ChartLeftPressEvent, event);
    } else if (event->button() == Qt::LeftButton && mods == Qt::ControlModifier) {
        SendChartEvent(WaveCtrlPressEvent, event);
    } else if (event->button() == Qt::RightButton && !IsCursorOnSelection()) {
        SendChartEvent(ChartRightPressEvent, event);
    }
}

void CWaveCtrl::mouseReleaseEvent(QMouseEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Releases are forwarded even while the owner is capturing, unlike presses and moves.
    if (event->button() == Qt::LeftButton && mods == Qt::NoModifier) {
        SendChartEvent(ChartLeftReleaseEvent, event);
    } else if (event->button() == Qt::LeftButton && mods == Qt::ControlModifier) {
        SendChartEvent(ChartRightReleaseEvent, event);
    } else if (event->button() == Qt::RightButton) {
        SendChartEvent(IsCursorOnSelection() ? ChartSelectionMenuEvent : ChartRightReleaseEvent, event);
    }
}

void CWaveCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (IsOwnerCapturing()) return;
    SendChartEvent(ChartMouseMoveEvent, event);
}

void CWaveCtrl::wheelEvent(QWheelEvent* event) {
    if (IsOwnerCapturing() || !m_owner) return;
    // The original wheel event itself is sent to the owner, not a copy.
    QCoreApplication::sendEvent(m_owner, event);
}

void CWaveCtrl::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Leaving the widget drops the hovered chord and redraws with the axis flag set.
    m_hoveredChord = -1;
    RefreshCtrl(true);
}
