// A set of points drawn against one horizontal and one vertical axis.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class CWaveAxis;
class CWaveChartOwner;
class QPainter;

// Subclasses supply the points, the hit tests and the drawing. This class only keeps the name,
// colour, visibility, plot rectangle, axes and id.
class CWaveSeries {
public:
    explicit CWaveSeries(CWaveChartOwner* owner);
    CWaveSeries(const CWaveSeries&) = delete;
    CWaveSeries& operator=(const CWaveSeries&) = delete;

    virtual int GetPointCount() const = 0;
    virtual QPoint GetScreenPoint(int index) const = 0;
    virtual bool GetYMinMax(double* min, double* max) const = 0;
    virtual bool GetXMinMax(double* min, double* max) const = 0;
    virtual bool GetVisibleXMinMax(double* min, double* max) const = 0;
    virtual bool GetVisibleYMinMax(double* min, double* max) const = 0;
    virtual ~CWaveSeries();
    virtual bool IsPointOnSeries(const QPoint& screen, int* index) const = 0;
    // Does nothing by default; only series that cache screen points need to override it.
    virtual void RecalcScreenPoints() {}
    virtual bool GetVisibleIndexRange(int* first, int* last) const = 0;
    virtual void DrawLegend(QPainter* painter, const QRect& rect) = 0;
    virtual void Draw(QPainter* painter) = 0;
    virtual void DrawAll(QPainter* painter) = 0;
    virtual void ForwardToItems(int value) = 0;
    virtual void UpdatePlotRect() = 0;

    void SetColor(unsigned int argb);
    unsigned int GetColor() const { return m_color; }
    void SetName(const QString& name) { m_name = name; }
    QString GetName() const { return m_name; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    void SetPlotRect(const QRect& rect) { m_plotRect = rect; }
    QRect GetPlotRect() const { return m_plotRect; }
    unsigned int GetId() const { return m_id; }

    // Stores both pointers as given; either may be null, and ValueToScreen then uses 0 for that
    // coordinate.
    void SetAxes(CWaveAxis* horizontal, CWaveAxis* vertical);
    CWaveAxis* GetHorizontalAxis() const { return m_horizontalAxis; }
    CWaveAxis* GetVerticalAxis() const { return m_verticalAxis; }
    // Called by an axis that is being destroyed.
    void ForgetAxis(CWaveAxis* axis);

    void ValueToScreen(double x, double y, QPoint* out) const;

protected:
    // May be null; SetColor checks before asking for a refresh.
    CWaveChartOwner* m_owner;
    CWaveAxis* m_verticalAxis = nullptr;
    CWaveAxis* m_horizontalAxis = nullptr;
    QString m_name;
    bool m_visible = true;
    // ARGB, as passed to SetColor.
    unsigned int m_color = 0xFF000000;
    QRect m_plotRect{0, 0, 0, 0};
    // Set once at construction from s_nextId, which is incremented for each series, so ids differ
    // until the unsigned counter wraps around.
    unsigned int m_id;

private:
    static unsigned int s_nextId;
};
