// A series whose points live in a ChartPointArray.
#pragma once

#include <QMap>
#include <memory>

#include "chartpointarray.h"
#include "waveseries.h"

// A label attached to one point of a series (the program attaches none).
class ChartPointLabel {
public:
    virtual ~ChartPointLabel() = default;
    virtual void OnValue(int value, int pointIndex) = 0;
};

class CWaveSeriesBase : public CWaveSeries {
public:
    explicit CWaveSeriesBase(CWaveChartOwner* owner);
    ~CWaveSeriesBase() override;

    int GetPointCount() const override;
    QPoint GetScreenPoint(int index) const override;
    bool GetYMinMax(double* min, double* max) const override;
    bool GetXMinMax(double* min, double* max) const override;
    bool GetVisibleXMinMax(double* min, double* max) const override;
    bool GetVisibleYMinMax(double* min, double* max) const override;
    bool GetVisibleIndexRange(int* first, int* last) const override;
    void ForwardToItems(int value) override;
    virtual void SetOrdering(int ordering);

    ChartPointArray* GetPointArray() const { return m_points.get(); }
    // Takes ownership of the label.
    void SetPointLabel(int pointIndex, ChartPointLabel* label);

protected:
    std::unique_ptr<ChartPointArray> m_points;
    int m_drawnPoints = 0;
    QMap<int, ChartPointLabel*> m_pointLabels;
};
