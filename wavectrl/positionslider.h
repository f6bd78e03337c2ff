// The strip under the waveform that shows the whole song: a mini waveform of
// the peaks, a dark band over the part the chart shows and a white line at
// the play position. Left clicks and drags move the position. Its value is the
// decode-stream byte position / 100.
#pragma once

#include <QMutex>
#include <QPixmap>
#include <QWidget>
#include <vector>

class PositionSlider : public QWidget {
    Q_OBJECT
public:
    explicit PositionSlider(QWidget* parent);
    ~PositionSlider() override;

    double value() const { return m_value; }
    double maximum() const { return m_maximum; }
    double minimum() const { return m_minimum; }
    void SetVisibleWindow(double start, double end);
    double GetWindowStart() const { return m_windowStart; }
    double GetWindowEnd() const { return m_windowEnd; }
    // Copies count values of each array (right may be null: a mono song).
    void SetPeaks(const short* left, const short* right, int count);
    int GetPeakCount() const { return m_peakCount; }
    void InvalidateOverview();
    void ClearOverview();
    const QPixmap& GetOverview() const { return m_overview; }

signals:
    void valueChanged(double value);

public slots:
    void setValue(double x, bool emitSignal);
    void setValue(double x);
    void setRange(double a, double b);
    void setMaximum(double x);
    void setMinimum(double x);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void MoveTo(int x);
    void BuildOverview();

    double m_value = 0;
    double m_maximum = 0;
    double m_minimum = 0;
    double m_windowEnd = 0;
    double m_windowStart = 0;
    std::vector<short> m_leftPeaks;
    std::vector<short> m_rightPeaks;
    int m_peakCount = 0;
    mutable QMutex m_peakLock;
    QPixmap m_overview;
    bool m_overviewCleared = false;  // the song was closed: no waveform
};
