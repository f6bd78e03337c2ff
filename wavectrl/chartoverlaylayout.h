// The geometry of everything the chart draws over its series, rebuilt on
// every layout pass: play cursor, chord boxes, selection, loop and marker
// band items, loop detail lines, marker tails and text boxes.
#pragma once

#include <QColor>
#include <QLine>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QVector>

#include <functional>
#include <limits>

class QPainter;

struct ChordBox {
    bool active = false;    // the play position lies in this chord
    bool textFits = false;
    QRectF rect;
    int radius = 0;
    QString name;
};

struct ChartTextBox {
    QRect rect{0, 0, 0, 0};
    QString text;
};

struct ChartSelectionLayout {
    QLine startEdge;
    QLine endEdge;
    QRect rect;
    QString label;
};

struct LoopLayoutItem {
    int index = -1;  // of the loop in the store
    bool edgeUnset[2] = {true, true};
    int penIndex[2] = {0, 0};
    QLine edgeLine[2];
    QRect flag[2];
    bool startOfComplete[2] = {false, false};
    QString numberText;
    QString label;
    QPoint numberPos;
    QPoint labelPos;
    int labelEdge = 0;         // the edge whose flag carries the number and the label
    bool labelMoved = false;   // that flag stands right of its edge,
    QLine labelLeader;         // joined to it by this line
    bool greyed = false;
    bool hasArea = false;
    QRect area;
};

struct MarkerLayoutItem {
    int index = -1;  // of the marker in the store
    QRect flag;
    QString numberText;
    QString label;
    QPoint numberPos;
    QPoint labelPos;
    bool moved = false;  // the flag stands right of its position,
    QLine leader;        // joined to it by this line
};

struct LoopDetailLine {
    QString text;
    QPoint pos;
    QRect box;
};

struct ChartOverlayLayout {
    QLine cursorLine;
    QPainterPath upperTriangle;
    QPainterPath lowerTriangle;
    QVector<ChordBox> chordBoxes;
    ChartSelectionLayout selection;
    QVector<LoopLayoutItem> loopItems;
    QVector<MarkerLayoutItem> markerItems;
    QVector<LoopDetailLine> detailLines;
    QVector<QLine> tails;
    QVector<ChartTextBox> textBoxes;
};

// Flags with a number and a text beside them, placed left to right so that
// each stays readable: a flag that would cover the flag, number or text of
// the one before it moves right, past them. `positions` are the flags'
// pixels in ascending order and `textWidth(i)` the width of flag i's text,
// which begins `textOffset` pixels right of a flag's pixel; a flag reaches
// `flagHalf` pixels either side, and none is drawn left of `leftmost` (so a
// flag at the band's left end shows whole). Returns the pixel each flag is
// drawn at, for the flags up to the first one pushed past `rightmost`: the
// ones after it lie beyond the band and are not placed (so a crowd of
// thousands costs no more than a bandful).
QVector<int> SpreadBandFlags(const QVector<int>& positions, const std::function<int(int)>& textWidth, int flagHalf,
                             int textOffset, int leftmost, int rightmost = std::numeric_limits<int>::max());

// The flag of a loop edge or a marker: a square whose lower half narrows to a
// point at the bottom centre, filled with a vertical gradient and outlined.
QPainterPath ChartFlagPath(const QRect& flag);
void DrawChartFlag(QPainter* painter, const QRect& flag, QRgb top, QRgb bottom, QRgb outline);
