/*
 * Draws the song-overview strip and turns left-button clicks and drags into positions. SetPeaks
 * copies the peak arrays under m_peakLock; paintEvent holds the same lock while it rebuilds the
 * cached overview pixmap from them and draws that pixmap, the translucent band of the visible
 * window and the play line. The cache is dropped by InvalidateOverview, which rebuilds it from the
 * peaks, or replaced by ClearOverview, which leaves a plain background, and it is rebuilt whenever
 * the widget's size differs from the pixmap's.
 */
#include "positionslider.h"

#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <cmath>

namespace {
const QRgb kBackground = 0xBAD2ED;
const QRgb kWave = 0x4000FF;
const QRgb kBorder = 0x878787;
}  // namespace

PositionSlider::PositionSlider(QWidget* parent) : QWidget(parent) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedHeight(27);
}

// Clears the peak vectors under the lock that paintEvent takes.
PositionSlider::~PositionSlider() {
    QMutexLocker locker(&m_peakLock);
    m_leftPeaks.clear();
    m_rightPeaks.clear();
}

// Repaints only when the value changes, but emits valueChanged whenever emitSignal is true, even
// for an unchanged value.
void PositionSlider::setValue(double x, bool emitSignal) {
    // The play line follows every change at once.
    if (x != m_value) update();
    m_value = x;
    if (emitSignal) emit valueChanged(x);
}

void PositionSlider::setValue(double x) {
    setValue(x, true);
}

void PositionSlider::setRange(double a, double b) {
    m_minimum = qMin(a, b);
    m_maximum = qMax(a, b);
    update();
}

// Keeps the maximum at or above the minimum; unlike setRange, it does not repaint.
void PositionSlider::setMaximum(double x) {
    m_maximum = x < m_minimum ? m_minimum : x;
}

void PositionSlider::setMinimum(double x) {
    m_minimum = x > m_maximum ? m_maximum : x;
}

void PositionSlider::SetVisibleWindow(double start, double end) {
    m_windowStart = start;
    m_windowEnd = end;
    update();
}

void PositionSlider::SetPeaks(const short* left, const short* right, int count) {
    setUpdatesEnabled(false);
    {
        QMutexLocker locker(&m_peakLock);
        // A negative count or a null left array leaves no peaks; a null right array makes the song
        // mono.
        if (count < 0 || !left) count = 0;
        m_leftPeaks.assign(left, left + count);
        if (right)
            m_rightPeaks.assign(right, right + count);
        else
            m_rightPeaks.clear();
        m_peakCount = count;
    }
    // A new song's overview is drawn at once, not at the next resize.
    InvalidateOverview();
    setUpdatesEnabled(true);
    update();
}

// A null pixmap with the cleared flag off makes the next paint rebuild the waveform from the
// peaks.
void PositionSlider::InvalidateOverview() {
    m_overview = QPixmap();
    m_overviewCleared = false;
}

// Sets the cleared flag, so later resizes refill the background instead of drawing peaks.
void PositionSlider::ClearOverview() {
    m_overview = QPixmap(size());
    m_overview.fill(QColor(kBackground));
    m_overviewCleared = true;
}

void PositionSlider::mousePressEvent(QMouseEvent* event) {
    // Only the left button on its own counts; a press with other buttons held is ignored.
    if (event->buttons() == Qt::LeftButton) MoveTo(event->pos().x());
}

void PositionSlider::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::LeftButton) MoveTo(event->pos().x());
}

// Maps the pixel linearly onto the range: minimum 0, maximum 1000, width 200 and x 50 give 250; a
// negative x gives the minimum.
void PositionSlider::MoveTo(int x) {
    const int w = width();
    if (w <= 0) return;
    // A drag beyond either end stops at that end.
    m_value = qBound(m_minimum, m_minimum + (m_maximum - m_minimum) * x / w, m_maximum);
    emit valueChanged(m_value);
    update();
}

void PositionSlider::BuildOverview() {
    const int w = width(), h = height();
    // At least 1x1, so a zero-sized widget still gets a valid pixmap.
    m_overview = QPixmap(qMax(1, w), qMax(1, h));
    m_overview.fill(QColor(kBackground));
    const int n = m_peakCount;
    if (n <= 0) return;
    QPainter painter(&m_overview);
    painter.setPen(QColor(kWave));
    // With h 27 the amplitude a is 8 and the midline m is 13, so a peak of 32767 lands at y 21 and
    // -32767 at y 5.
    const int a = h / 2 - 5;
    const double m = h / 2;
    const double dx = static_cast<double>(w) / n;
    const bool stereo = !m_rightPeaks.empty();
    // One polyline through every value, drawn in pieces.
    const int chunk = 65536;
    std::vector<QPointF> points;
    points.reserve(std::min(n, chunk + 1));
    for (int i = 0; i < n; ++i) {
        // Stereo peaks are averaged into one trace.
        const int v = stereo ? (m_leftPeaks[i] + m_rightPeaks[i]) / 2 : m_leftPeaks[i];
        points.emplace_back(i * dx, static_cast<float>(v) * static_cast<float>(a) / 32767.0f + m);
        // Once the buffer holds chunk+1 points it is drawn and restarted from its last point, so
        // the pieces join without a gap.
        if (static_cast<int>(points.size()) > chunk) {
            painter.drawPolyline(points.data(), static_cast<int>(points.size()));
            const QPointF last = points.back();
            points.clear();
            points.push_back(last);
        }
    }
    // A single leftover point draws no segment.
    if (points.size() > 1) painter.drawPolyline(points.data(), static_cast<int>(points.size()));
}

void PositionSlider::paintEvent(QPaintEvent*) {
    QMutexLocker locker(&m_peakLock);
    const int w = width(), h = height();
    // A cache of another size (the strip was resized) is built anew rather
    // than stretched.
    if (m_overview.isNull() || m_overview.size() != size()) {
        if (m_overviewCleared)
            ClearOverview();
        else
            BuildOverview();
    }
    QPainter painter(this);
    painter.drawPixmap(rect(), m_overview);
    const double r = m_maximum - m_minimum;
    if (r > 0) {
        // The band runs from the window's start pixel to one before its end pixel: width 300,
        // range 0..600 and window 150..300 give x 75..149.
        const int x1 = static_cast<int>(w * (m_windowStart - m_minimum) / r);
        const int x2 = static_cast<int>(w * (m_windowEnd - m_minimum) / r) - 1;
        painter.fillRect(QRect(QPoint(x1, 0), QPoint(x2, h - 1)), QColor(0, 0, 0, 100));
        const int x = static_cast<int>(w * (m_value - m_minimum) / r);
        painter.setPen(Qt::white);
        painter.drawLine(x, 0, x, h);
    }
    painter.setPen(QColor(kBorder));
    painter.setBrush(Qt::NoBrush);
    painter.drawRects(QVector<QRect>{rect()});
}
