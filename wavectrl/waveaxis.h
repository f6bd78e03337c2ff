// A chart axis: maps chart values to pixels of the plot rectangle and back,
// computes its ticks and draws tick marks, tick labels and grid lines.
#pragma once

#include <QLine>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

class CWaveChartOwner;
class CWaveGrid;
class CWaveAxisLabel;
class CWaveScrollBar;
class CWaveSeries;
class QPainter;

// One tick: an optional tick line and an optional label at its base-line start.
struct ChartTickItem {
    bool hasLine = false;
    bool hasLabel = false;
    QLine line;
    QString labelText;
    int labelX = 0;
    int labelY = 0;
};

class CWaveAxis {
public:
    CWaveAxis();
    virtual ~CWaveAxis();
    CWaveAxis(const CWaveAxis&) = delete;
    CWaveAxis& operator=(const CWaveAxis&) = delete;

    // Virtual operations.
    virtual void SetDiscrete(bool discrete);
    virtual double ScreenToValue(int pixel) const;
    virtual double GetTickIncrement() const = 0;
    virtual int SnapToTickCentre(double value) const = 0;
    virtual int ValueToScreenLinear(double value) const;
    virtual void SetPixelRange(int left, int top, int right, int bottom);
    virtual double GetFirstTick() const = 0;
    virtual bool GetNextTick(double current, double* next) const = 0;
    virtual int ValueToScreenDispatch(double value) const = 0;
    virtual QString GetTickLabel(double value, bool milliseconds) const = 0;
    virtual void RefreshTickIncrement() = 0;
    virtual void RefreshFirstTick() = 0;
    virtual void GetScrollSteps(int* pages, int* position) const;
    virtual void ScrollByTenths(int from, int to, bool backwards);
    virtual void PanByPixels(int from, int to);
    virtual void SetZoomRange(double min, double max);

    // Configuration.
    void SetParent(CWaveChartOwner* owner);
    CWaveChartOwner* GetParent() const { return m_owner; }
    void SetHorizontal(bool horizontal);
    bool IsHorizontal() const { return m_horizontal; }
    void SetVisible(bool visible);
    bool IsVisible() const { return m_visible; }
    void SetSecondary(bool secondary) { m_secondary = secondary; }
    bool IsSecondary() const { return m_secondary; }
    bool IsDiscrete() const { return m_discrete; }
    void SetChannelMode(int mode) { m_channelMode = mode; }
    int GetChannelMode() const { return m_channelMode; }
    void SetTextColor(unsigned int argb) { m_textColor = argb; }

    // Range.
    void SetMinMax(double min, double max);
    // Moves the current range, leaving the default range alone; no redraw.
    void SetCurrentRange(double min, double max);
    void ResetRange();
    void RequestSeriesRecalc() { m_pendingRecalcs = m_channelMode; }
    int GetPendingRecalcs() const { return m_pendingRecalcs; }
    // Lowers the pending recalculation count by one; true when it was not 0.
    bool TakePendingRecalc();
    bool RefreshAutoRange() { return false; }
    bool RefreshScreenAutoRange() { return false; }
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    double GetDefaultMin() const { return m_defaultMin; }
    double GetDefaultMax() const { return m_defaultMax; }

    // Mapping.
    int GetAxisLength() const;
    int ValueToScreen(double value) const;
    bool IsValueVisible(double value) const;
    int GetStartPixel() const { return m_startPixel; }
    int GetEndPixel() const { return m_endPixel; }

    // Layout and ticks.
    void SetAxisRect(bool keepEnd, const QRect& axisRect, const QRect& plotRect);
    QRect GetAxisRect() const { return m_axisRect; }
    void RefreshTickIncrementAndFirst();
    void RefreshTicks();
    const QList<ChartTickItem*>& GetTicks() const { return m_ticks; }
    CWaveGrid* GetGrid() const { return m_grid; }
    CWaveAxisLabel* GetLabel() const { return m_label; }

    // Drawing.
    void Draw(QPainter* painter);

    // Series.
    void RegisterSeries(CWaveSeries* series);
    void DetachSeries(CWaveSeries* series);
    const QList<CWaveSeries*>& GetSeries() const { return m_series; }
    void GetSeriesMinMax(double* min, double* max) const;

    // Scroll bar (never shown to the user).
    void CreateScrollBar();
    void PlaceScrollBar();
    CWaveScrollBar* GetScrollBar() const;

    // Plain members the owner sets directly.
    bool m_zoomEnabled = true;
    double m_minSpan = 0.001;

    // More ticks than this are never made, whatever the step.
    static constexpr int kMaxTicks = 1000;

protected:
    void AddTick(double value, bool milliseconds);
    // Where a time ruler's label `width` pixels wide, centred on its tick at
    // `centre`, is drawn: whole inside [lo, hi] with a small margin, and clear
    // of the label before it, whose right edge `*previousRight` holds (and is
    // moved on). False, with nothing moved, when it would touch that label.
    static bool PlaceRulerLabel(int centre, int width, int lo, int hi, int* previousRight, int* x);
    void DrawTicks(QPainter* painter);
    void Redraw();

    int m_startPixel = 0;
    int m_endPixel = 0;
    double m_max = 0;
    double m_min = 0;
    int m_channelMode = 0;
    int m_pendingRecalcs = 0;
    CWaveChartOwner* m_owner = nullptr;
    bool m_horizontal = true;
    bool m_visible = true;
    bool m_secondary = false;
    double m_defaultMin = 0;
    double m_defaultMax = 0;
    bool m_autoTickStep = true;
    bool m_discrete = false;
    QRect m_axisRect{0, 0, 0, 0};
    int m_fontPointSize = 9;
    QString m_fontFamily = QStringLiteral("Arial");
    unsigned int m_textColor = 0xFF000000;
    CWaveGrid* m_grid = nullptr;
    CWaveAxisLabel* m_label = nullptr;
    QList<CWaveSeries*> m_series;
    QPointer<CWaveScrollBar> m_scrollBar;
    QList<ChartTickItem*> m_ticks;
    int m_lastLabelRight = 0;  // right edge of the ruler's last placed label
};
