/*
 * Draws a vertical level meter whose state is set from outside and painted on a timer. setLevel
 * only stores the clamped level, and the timer, started by start() at the interval from
 * setInterval (1000 ms by default), calls update() so paintEvent draws the bar at the latest
 * level. paintEvent also moves the held peak line and the label, so the peak and the label change
 * only when a paint runs. stop() halts the timer, resets level, peak and label time, and repaints
 * at once.
 */
#include "recordlevelmeter.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kBarY = 22, kBarWidth = 19, kBarHeight = 60;
}

CRecordLevelMeter::CRecordLevelMeter(float minimumDb, float maximumDb, QWidget* parent)
    : QWidget(parent), minimum(minimumDb), maximum(maximumDb), levelDb(minimumDb), heldDb(minimumDb)
{
    label = new QLabel(this);
    // Wide enough for the widest number of the scale and for "Clip" in the
    // label's 10 point font, whatever font the machine gives for it.
    QFont labelFont = label->font();
    labelFont.setPointSize(10);
    const QFontMetrics fm(labelFont);
    // The label shows the level minus the maximum, which runs from minimum minus maximum up to 0,
    // so the most negative value is the widest text; for a -60 to 0 scale that is "-60.0".
    const QString widest = QString::number(double(minimumDb - maximumDb), 'f', 1);
    const int width = std::max({40, fm.horizontalAdvance(widest) + 8, fm.horizontalAdvance("Clip") + 8});
    setGeometry(0, 0, width, 85);
    setMinimumSize(width, 85);
    label->setGeometry(0, 0, width, 20);
    label->setFixedHeight(20);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("QLabel {background-color: #E6E6E6;}");
    connect(&timer, &QTimer::timeout, this, &CRecordLevelMeter::onUpdate);
    show();
}

void CRecordLevelMeter::setInterval(int ms)
{
    interval = ms;
    timer.setInterval(ms);
}

void CRecordLevelMeter::setLevel(float db)
{
    // NaN is treated as silence; minus infinity needs no special case because the clamp below
    // raises it to the minimum.
    if (std::isnan(db)) db = minimum;
    levelDb = std::fmax(minimum, std::fmin(maximum, db));
}

void CRecordLevelMeter::start() { timer.start(interval); }

void CRecordLevelMeter::stop()
{
    timer.stop();
    // labelTime 0 makes the next paint refresh the label at once, because more than 1000 ms have
    // passed since the epoch.
    levelDb = heldDb = minimum;
    labelTime = 0;
    repaint();
}

void CRecordLevelMeter::onUpdate() { update(); }

QString CRecordLevelMeter::labelText() const { return label->text(); }

double CRecordLevelMeter::fill(float db) const
{
    // Returns how much of the scale a level fills, from 0 at the minimum to 1 at the maximum. For
    // a -60 to 0 scale, -15 dB gives 45 / 60 = 0.75. A scale with no range gives 0.
    return maximum > minimum ? std::fabs(double(db) - minimum) / double(maximum - minimum) : 0.0;
}

void CRecordLevelMeter::updateLevelLabel(float db)
{
    if (db >= maximum) {
        label->setStyleSheet("QLabel {background-color: red;}");
        label->setText("Clip");
    } else {
        label->setStyleSheet("QLabel {background-color: #E6E6E6;}");
        label->setText(QString::asprintf("<span style=\" font-size:10pt;\">%.1f<span>", double(db - maximum)));
    }
    labelTime = QDateTime::currentMSecsSinceEpoch();
}

void CRecordLevelMeter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The scale: red at the top through yellow to green, dark where unlit.
    QLinearGradient ramp(0, kBarY, 0, kBarY + kBarHeight);
    ramp.setColorAt(0.0, QColor(200, 0, 0));
    ramp.setColorAt(0.35, QColor(230, 210, 0));
    ramp.setColorAt(1.0, QColor(0, 190, 0));
    const int barX = (width() - kBarWidth) / 2;
    p.fillRect(barX, kBarY, kBarWidth, kBarHeight, QColor(40, 40, 40));
    // At the minimum no lit part is drawn, only the dark background.
    if (levelDb != minimum) {
        // The lit part runs from y down to the bottom. For fill 0.75, y = int(60 - 45) = 15, so 45
        // pixels are lit.
        const int y = int(kBarHeight - kBarHeight * fill(levelDb));
        p.fillRect(barX, kBarY + y, kBarWidth, kBarHeight - y, ramp);
    }
    // The peak rises at once with the level, and falls only when the label is more than a second
    // old. It then drops to the current level, not gradually.
    if (levelDb > heldDb || QDateTime::currentMSecsSinceEpoch() - labelTime > 1000) {
        heldDb = levelDb;
        updateLevelLabel(levelDb);
    }
    const int yp = int(kBarHeight - kBarHeight * fill(heldDb));
    p.setPen(Qt::white);
    p.drawLine(barX, kBarY + yp, barX + kBarWidth, kBarY + yp);
}
