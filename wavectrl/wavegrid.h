// The grid lines of an axis: dashes down the plot for a horizontal axis,
// channel centre lines and dashes across it for a vertical one.
#pragma once

#include <QLine>
#include <QList>

class CWaveChartOwner;
class QPainter;

struct ChartGridLine {
    QLine line;
    int kind = 0;  // 0 dashes across, 1 channel centre, 2 zero and top, 3 dashes down
};

class CWaveGrid {
public:
    CWaveGrid() = default;
    virtual ~CWaveGrid();
    CWaveGrid(const CWaveGrid&) = delete;
    CWaveGrid& operator=(const CWaveGrid&) = delete;

    void SetParent(CWaveChartOwner* owner) { m_owner = owner; }
    void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    void SetColor(unsigned int argb) { m_color = argb; }

    void ClearTicks() { m_tickPositions.clear(); }
    void AddTick(int pixel) { m_tickPositions.append(pixel); }
    const QList<int>& GetTickPositions() const { return m_tickPositions; }

    void BuildLines();
    const QList<ChartGridLine*>& GetLines() const { return m_lines; }
    void Draw(QPainter* painter) const;

private:
    void DeleteLines();

    QList<ChartGridLine*> m_lines;
    unsigned int m_color = 0xFF808080;
    CWaveChartOwner* m_owner = nullptr;
    bool m_visible = true;
    QList<int> m_tickPositions;
    bool m_horizontal = true;
};
