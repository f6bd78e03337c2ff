// A polyline series. The points are turned into pixel columns (highest and
// lowest screen y of every pixel column) once per view scale; each layout cuts
// the columns inside the view into a window that is drawn as one polyline.
// At a deep zoom (the song many plot widths long) the columns cover only a
// stretch around the view, made again when the view leaves it, so the first
// redraw after a zoom costs the points near the view, not the whole song.
#pragma once

#include <vector>

#include "wavexyseries.h"

class CWaveLineSeries : public CWaveXYSeries {
public:
    // channelOffset: -1 upper series, +1 lower series (shift in y mode 2).
    CWaveLineSeries(CWaveChartOwner* owner, int channelOffset);

    bool IsPointOnSeries(const QPoint& screen, int* index) const override;
    void RecalcScreenPoints() override;
    void DrawLegend(QPainter* painter, const QRect& rect) override;
    void Draw(QPainter* painter) override;
    void DrawAll(QPainter* painter) override;
    void UpdatePlotRect() override;

    // Loads the points (count 0 empties the series); yMode 2: y values as they
    // are, shifted by a quarter of the plot; otherwise doubled, not shifted.
    void SetPoints(const int* x, const short* y, int count, int yMode);
    ChartPoint* PointAt(int index) { return m_points->At(index); }

    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    const QPoint* GetColumns() const { return m_columns.data(); }
    int GetWindowCount() const { return m_windowCount; }
    const QPoint* GetWindow() const { return m_window.data(); }
    int GetYMode() const { return m_yMode; }
    int GetChannelOffset() const { return m_channelOffset; }
    // How often the columns were computed (for tests and benchmarks).
    int GetRecalcCount() const { return m_recalcCount; }
    // Whether the columns cover only a stretch around the view, and which
    // (in x values).
    bool HasColumnStretch() const { return m_stretched; }
    double GetStretchStart() const { return m_stretchStart; }
    double GetStretchEnd() const { return m_stretchEnd; }

    static constexpr int kInitialWindowSize = 12000;
    // Columns cover a stretch when the whole song would be more than this
    // many views wide; the stretch reaches this many views past each side.
    static constexpr double kStretchAbove = 8.0;
    static constexpr double kStretchMargin = 2.0;

private:
    struct Scale {
        double sx = 0, sy = 0, vMin = 0;
        int hStart = 0, vStart = 0, yMode = 0;
        bool operator==(const Scale& o) const {
            return sx == o.sx && sy == o.sy && vMin == o.vMin && hStart == o.hStart && vStart == o.vStart &&
                   yMode == o.yMode;
        }
    };
    bool CurrentScale(Scale* scale) const;
    // The columns made are still good for the view now.
    bool ColumnsCoverView(const Scale& now) const;

    int m_penWidth = 1;
    int m_penStyle = 1;
    std::vector<QPoint> m_columns;
    std::vector<QPoint> m_window;
    int m_windowCount = 0;
    int m_channelOffset;
    int m_yMode = 0;
    Scale m_columnScale;
    bool m_hasColumns = false;
    int m_recalcCount = 0;
    bool m_xAscending = false;  // the points' x never falls: a stretch can be searched
    bool m_stretched = false;
    double m_stretchStart = 0, m_stretchEnd = 0;
};

// Binary search over screen x (plus shift) of a point array.
int BinarySearchScreenX(const QPoint* points, int lo, int hi, int target, int shift);
