// What the chart parts (axes, series) need of the chart that owns them.
#pragma once

#include <QRect>

class QWidget;

class CWaveChartOwner {
public:
    virtual ~CWaveChartOwner() = default;
    // Redraws the chart (or marks a redraw pending while redraws are held).
    virtual void RefreshCtrl(bool axisFlag) = 0;
    // Lets the axes refresh their scroll state and automatic ranges.
    virtual void RefreshAutoAxes() = 0;
    // The rectangle the series are plotted in.
    virtual QRect GetPlotRect() const = 0;
    // Parent widget of the axes' scroll bars; may be null.
    virtual QWidget* GetChartWidget() = 0;
};
