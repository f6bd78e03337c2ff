// A vertical input level meter: a bar lit from the bottom up to the level,
// a line and a number for the held peak (held a little over a second), and
// "Clip" on red when the peak reaches the top of the scale.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QLabel;

class CRecordLevelMeter : public QWidget {
    Q_OBJECT
public:
    CRecordLevelMeter(float minimumDb, float maximumDb, QWidget* parent);

    void setInterval(int ms);
    void setLevel(float db);  // clamped to the scale (minus infinity: the minimum)
    void start();
    void stop();              // at rest: level and held peak at the minimum
    float level() const { return levelDb; }
    QString labelText() const;

public slots:
    void onUpdate();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateLevelLabel(float db);
    double fill(float db) const;

    QLabel* label;
    float minimum;
    float maximum;
    float levelDb;
    float heldDb;
    qint64 labelTime = 0;  // ms since the epoch; 0 never
    QTimer timer;
    int interval = 1000;
};
