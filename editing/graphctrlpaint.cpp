// Rendering of the detail editing graph into its cached image.
#include "graphctrl.h"

#include <QPainter>
#include <QPainterPath>

// When refresh is off, it only records refreshPending and returns. Otherwise the image follows the
// widget's size and the layers are painted in order: lane backgrounds, axes and waveform, play
// position, then area brackets on top. update() only schedules paintEvent, which copies the image.
void GraphCtrl::redraw(bool keepEnd)
{
    if (refreshCounter < 1) {
        refreshPending = true;
        return;
    }
    if (image.size() != size()) {
        image = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (image.isNull()) return;
    ++renders;
    // plotRect is rebuilt on each render because drawChart moves its top down a pixel per visible
    // secondary horizontal axis. Without the reset it would creep down on every redraw.
    plotRect = QRect(QPoint(0, kPlotTop), QPoint(width() - 1, height() - 1));
    QPainter painter(&image);
    drawMarkerLanes(&painter, image.rect());
    drawChart(keepEnd, &painter, image.rect());
    drawPlayPosition(&painter);
    drawAreas(&painter);
    update();
}

void GraphCtrl::drawMarkerLanes(QPainter* painter, const QRect& r)
{
    painter->fillRect(r, QColor::fromRgba(0xff373738));
    painter->fillRect(QRect(r.left(), r.top() + 112, r.width(), 30), QColor::fromRgba(0xff666666));
    painter->fillRect(QRect(QPoint(r.left(), r.top() + kBandTop), r.bottomRight()), QColor::fromRgba(waveBackground));
    painter->fillRect(QRect(0, 115, width(), 2), Qt::white);
    painter->fillRect(QRect(0, kBandTop, width(), 20), QColor(0x35, 0x35, 0x35));
}

void GraphCtrl::drawChart(bool keepEnd, QPainter* painter, const QRect&)
{
    if (!axes[1]) return;
    if (songLength_ < 0) songLength_ = 0;
    // The time axis above the plot keeps one pixel row for itself.
    for (int p = 0; p < 4; ++p) {
        GraphAxis* a = axes[p];
        if (!a) continue;
        // The shift happens when the loop reaches that axis, so axes earlier in the loop get the
        // unshifted rect.
        if (a->IsVisible() && a->IsHorizontal() && a->IsSecondary()) plotRect.setTop(plotRect.top() + 1);
        a->SetAxisRect(keepEnd, rect(), plotRect);
        a->RefreshTickIncrementAndFirst();
        a->DrawTicks(painter);
    }
    GraphLineSeries* shown = nullptr;
    // Channel 1 shows the first series. Channel 2 shows the second, or the first when there is
    // only one. Any other value draws no waveform.
    if (shownChannel_ == 1 && !series.isEmpty()) shown = series[0];
    else if (shownChannel_ == 2 && !series.isEmpty()) shown = series.size() > 1 ? series[1] : series[0];
    if (shown) {
        shown->SetPlotRect(plotRect.adjusted(0, 0, 1, 1));
        shown->UpdatePlotRect();
        shown->DrawAll(painter);
        shown->ForwardToItems(0);
    }
    const SGraphAreas& a = *areas_;
    // The edit highlight shows when highlightChannel is 3 or equals the shown channel and both
    // ends are set. The NOT-source-XOR-destination raster op recolours what lies under it instead
    // of covering it. save and restore keep that mode and the clip from reaching later drawing.
    if ((highlightChannel == 3 || highlightChannel == shownChannel_) && a.editAreaOn && a.editStart >= 0 &&
        a.editEnd >= 0) {
        painter->save();
        painter->setClipRect(QRect(QPoint(plotRect.left() + 1, plotRect.top() - 1), plotRect.bottomRight()));
        painter->setPen(QPen(QColor(0x00, 0x00, 0xff), 1));
        painter->setBrush(QColor(0x00, 0x00, 0xff));
        painter->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        const int x0 = pixelOf(a.editStart), x1 = pixelOf(a.editEnd) - 1;
        painter->drawRect(QRect(QPoint(x0, plotRect.top() - 5), QPoint(x1, plotRect.bottom())));
        painter->restore();
    }
}

// Draws a vertical line with a wide triangle at the top and a narrow one at the bottom. The top
// triangle is 20 pixels across with its point 9 below the plot top; the bottom one is 6 across and
// 4 high. At x = 100 the top base runs from 90 to 110.
void GraphCtrl::drawPlayPosition(QPainter* painter)
{
    if (!axes[1]) return;
    const int x = pixelOf(playPosition_);
    const int top = plotRect.top(), bottom = plotRect.bottom();
    painter->save();
    painter->setPen(QPen(Qt::white, 1));
    painter->drawLine(x, top - 1, x, bottom - 1);
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.moveTo(x, top + 9);
    path.lineTo(x + 1, top + 9);
    path.lineTo(x - 10, top - 1);
    path.lineTo(x + 10, top - 1);
    path.closeSubpath();
    path.moveTo(x, bottom - 4);
    path.lineTo(x + 1, bottom - 4);
    path.lineTo(x - 3, bottom);
    path.lineTo(x + 3, bottom);
    path.closeSubpath();
    painter->fillPath(path, Qt::white);
    painter->restore();
}

// Fade markers are painted last, so they lie over the other two where they meet.
void GraphCtrl::drawAreas(QPainter* painter)
{
    const SGraphAreas& a = *areas_;
    if (a.playAreaOn) drawPlayAreaMarkers(painter, a.playStart, a.playEnd);
    if (a.editAreaOn) drawEditAreaMarkers(painter, a.editStart, a.editEnd);
    if (a.fadeAreaOn) drawFadeMarkers(painter, a.fadeOutPoint, a.fadeInPoint);
}

// The start is marked by a line from the image's left edge to its pixel at the lane's height, then
// down to the bottom. The end mirrors this from the right edge, each in its own colour.
void GraphCtrl::drawBrackets(QPainter* painter, double start, double end, int lane, QRgb startColour, QRgb endColour)
{
    if (!axes[1]) return;
    const QRect r = image.rect();
    const int xs = pixelOf(start), xe = pixelOf(end), y = r.top() + lane;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(QColor::fromRgba(startColour), 1));
    painter->drawLine(r.left(), y, xs, y);
    painter->drawLine(xs, y, xs, r.bottom());
    painter->setPen(QPen(QColor::fromRgba(endColour), 1));
    painter->drawLine(r.right(), y, xe, y);
    painter->drawLine(xe, y, xe, r.bottom());
    painter->restore();
}

void GraphCtrl::drawEditAreaMarkers(QPainter* painter, double start, double end)
{
    drawBrackets(painter, start, end, kEditLane, 0xff00ff00, 0xffff0000);
}

void GraphCtrl::drawFadeMarkers(QPainter* painter, double start, double end)
{
    drawBrackets(painter, start, end, kFadeLane, 0xff0000ff, 0xff0000ff);
}

void GraphCtrl::drawPlayAreaMarkers(QPainter* painter, double start, double end)
{
    drawBrackets(painter, start, end, kPlayLane, 0xffffff00, 0xffffff00);
}

void GraphCtrl::paintEvent(QPaintEvent*)
{
    // The first paint forces a render; later paints only copy the cached image, so any change
    // needs redraw().
    if (!firstPaintDone) {
        firstPaintDone = true;
        redraw();
    }
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void GraphCtrl::resizeEvent(QResizeEvent* e)
{
    // Refresh is off while the image is replaced and the axes reset, so one redraw follows.
    // ResetRange sees a plot with 20-pixel margins; redraw then sets plotRect to the full width
    // again.
    enableRefresh(false);
    image = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    plotRect = QRect(QPoint(20, kPlotTop), QPoint(width() - 21, height() - 21));
    for (int p : {1, 0, 3, 2})
        if (axes[p]) axes[p]->ResetRange();
    enableRefresh(true);
    redraw();
    QWidget::resizeEvent(e);
}
