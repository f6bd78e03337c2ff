/*
 * Turns an axis's tick pixels into grid line segments that the grid owns, then paints them. The
 * lines keep the ticks and plot rectangle from the last BuildLines call.
 */
#include "wavegrid.h"

#include <QPainter>

#include "wavechartowner.h"

CWaveGrid::~CWaveGrid() {
    DeleteLines();
}

void CWaveGrid::DeleteLines() {
    qDeleteAll(m_lines);
    m_lines.clear();
}

void CWaveGrid::BuildLines() {
    // The return comes before the deletion, so a hidden grid keeps its previous lines.
    if (!m_visible) return;
    DeleteLines();
    if (!m_owner) return;
    const QRect plot = m_owner->GetPlotRect();
    const int left = plot.left(), top = plot.top(), right = plot.right(), bottom = plot.bottom();
    for (int j = 0; j < m_tickPositions.size(); ++j) {
        const int p = m_tickPositions[j];
        if (m_horizontal) {
            // 3-pixel dashes every 6 pixels, going up from the bottom; for example, bottom 100 and
            // top 80 give dashes starting at 100, 94, 88 and 82.
            for (int y = bottom; y > top; y -= 6) m_lines.append(new ChartGridLine{QLine(p, y, p, y - 3), 3});
        } else if (j == 2 || j == 6) {
            // On a vertical axis, the tick's index picks the line kind, not its pixel.
            m_lines.append(new ChartGridLine{QLine(left, p, right, p), 1});
        } else if (j == 4 || j == 8) {
            m_lines.append(new ChartGridLine{QLine(left, p, right, p), 2});
        } else {
            for (int x = left; x < right; x += 6) m_lines.append(new ChartGridLine{QLine(x, p, x + 3, p), 0});
        }
    }
}

void CWaveGrid::Draw(QPainter* painter) const {
    if (!m_visible || !painter) return;
    const QPen saved = painter->pen();
    int kind = -1;
    for (const ChartGridLine* line : m_lines) {
        // The pen is only set again when the kind changes from the previous line.
        if (line->kind != kind) {
            kind = line->kind;
            switch (kind) {
            case 0: painter->setPen(QPen(QColor::fromRgba(0xFF9C2D34), 1, Qt::SolidLine)); break;
            case 1: painter->setPen(QPen(QColor::fromRgba(0xFF016DB8), 1, Qt::SolidLine)); break;
            case 2: painter->setPen(QPen(QColor::fromRgba(0xFF949599), 1, Qt::SolidLine)); break;
            default: painter->setPen(QPen(QColor::fromRgba(m_color), 0, Qt::SolidLine)); break;
            }
        }
        painter->drawLine(line->line);
    }
    painter->setPen(saved);
}
