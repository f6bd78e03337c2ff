// A stand-in for the chart that owns axes and series: counts redraw requests
// and hands out a plot rectangle.
#pragma once

#include <QRect>

#include "wavechartowner.h"

class FakeChartOwner : public CWaveChartOwner {
public:
    explicit FakeChartOwner(const QRect& plot = QRect(QPoint(0, 72), QPoint(999, 567))) : plot(plot) {}
    void RefreshCtrl(bool) override { ++refreshes; }
    void RefreshAutoAxes() override { ++autoAxes; }
    QRect GetPlotRect() const override { return plot; }
    QWidget* GetChartWidget() override { return nullptr; }
    QRect plot;
    int refreshes = 0;
    int autoAxes = 0;
};
