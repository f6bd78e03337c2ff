/*
 * Places and draws the flags of the chart's bands. SpreadBandFlags walks the flag pixels in order,
 * remembering where the previous flag or its text ends and pushing each flag just past that.
 * ChartFlagPath gives the pointed outline that DrawChartFlag fills with a top-to-bottom gradient
 * and then strokes.
 */
#include "chartoverlaylayout.h"

#include <QLinearGradient>
#include <QPainter>
#include <limits>

QVector<int> SpreadBandFlags(const QVector<int>& positions, const std::function<int(int)>& textWidth, int flagHalf,
                             int textOffset, int leftmost, int rightmost) {
    const int gap = 3;
    QVector<int> drawn;
    // Starts far left, halved so that adding gap and flagHalf cannot overflow, so the first flag
    // is held back only by leftmost.
    int previousRight = std::numeric_limits<int>::min() / 2;
    for (int i = 0; i < positions.size(); ++i) {
        // With flagHalf 5 and textOffset 8, a flag at 10 with text 20 wide ends at 38, so a next
        // flag wanted at 12 moves to 38 + 3 + 5 = 46.
        const int x = qMax(qMax(positions[i], leftmost), previousRight + gap + flagHalf);
        if (x - flagHalf > rightmost) break;
        drawn.append(x);
        const int width = textWidth ? textWidth(i) : 0;
        // A flag without text blocks only its own width.
        previousRight = width > 0 ? x + textOffset + width : x + flagHalf;
    }
    return drawn;
}

QPainterPath ChartFlagPath(const QRect& flag) {
    const int x1 = flag.left(), y1 = flag.top(), x2 = flag.right(), y2 = flag.bottom();
    // Halves round up: a flag from 0 to 9 narrows from row 5 to its point at column 5.
    const int ym = y1 + (y2 - y1 + 1) / 2;
    const int xm = x1 + (x2 - x1 + 1) / 2;
    QPainterPath path;
    path.moveTo(x1, y1);
    path.lineTo(x1, ym);
    path.lineTo(xm, y2);
    path.lineTo(x2, ym);
    path.lineTo(x2, y1);
    path.closeSubpath();
    return path;
}

void DrawChartFlag(QPainter* painter, const QRect& flag, QRgb top, QRgb bottom, QRgb outline) {
    const QPainterPath path = ChartFlagPath(flag);
    QLinearGradient gradient(flag.left(), flag.top(), flag.left(), flag.bottom());
    gradient.setColorAt(0, QColor(top));
    gradient.setColorAt(1, QColor(bottom));
    painter->fillPath(path, gradient);
    painter->strokePath(path, QPen(QColor(outline), 1));
}
