// The linear axis with an automatic tick step of 1, 2 or 5 x 10^n and labels
// as plain numbers, as times or as amplitude percentages.
#pragma once

#include "waveaxis.h"

class CWaveStandardAxis : public CWaveAxis {
public:
    CWaveStandardAxis() = default;

    double GetTickIncrement() const override { return m_tickStep; }
    int SnapToTickCentre(double value) const override;
    double GetFirstTick() const override { return m_firstTick; }
    bool GetNextTick(double current, double* next) const override;
    int ValueToScreenDispatch(double value) const override { return ValueToScreenLinear(value); }
    QString GetTickLabel(double value, bool milliseconds) const override;
    void RefreshTickIncrement() override;
    void RefreshFirstTick() override;

    void SetTimeLabels(bool on) { m_timeLabels = on; }
    bool HasTimeLabels() const { return m_timeLabels; }
    void SetAmplitudeLabelMode(int channelMode) { m_channelMode = channelMode; }
    // automatic false: the step becomes the given one.
    void SetTickIncrement(bool automatic, double step);
    int GetLabelPrecision() const { return m_labelPrecision; }

private:
    bool m_timeLabels = false;
    double m_firstTick = 0;
    double m_tickStep = 4.0;
    int m_labelPrecision = 0;
};
