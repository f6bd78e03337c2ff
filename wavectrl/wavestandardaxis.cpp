/*
 * Works out tick positions and labels for a linear wave axis. RefreshTickIncrement picks a step of
 * 1, 2, 5 or 10 times a power of ten from the value range and pixel length, and sets the label
 * precision with it. RefreshFirstTick then places the first tick on a step multiple at or just
 * above m_min, and GetNextTick walks on from there to m_max. GetTickLabel writes a tick as a time,
 * a plain number or an amplitude label.
 */
#include "wavestandardaxis.h"

#include <cmath>

#include "peakspersecond.h"

namespace {
// Digits after the point for a step: -floor(log10(step)) when positive.
int PrecisionOfStep(double step) {
    // Zero, negative, NaN or infinite steps give 0 digits. Example: step 0.05 gives log10 -1.3,
    // floor -2, so 2 digits.
    if (!(step > 0) || !std::isfinite(step)) return 0;
    const double p = -std::floor(std::log10(step));
    return p > 0 ? static_cast<int>(p) : 0;
}
}  // namespace

void CWaveStandardAxis::SetTickIncrement(bool automatic, double step) {
    m_autoTickStep = automatic;
    if (!automatic) {
        m_tickStep = step;
        m_labelPrecision = PrecisionOfStep(step);
    }
}

bool CWaveStandardAxis::GetNextTick(double current, double* next) const {
    if (m_tickStep == 0 || !next) return false;
    const double n = current + m_tickStep;
    if (!(n > current)) return false;  // a step that does not move on ends the walk
    *next = n;
    // The next value is written even when it passes m_max; false then tells the caller to stop.
    return n <= m_max;
}

int CWaveStandardAxis::SnapToTickCentre(double value) const {
    if (m_tickStep == 0) return ValueToScreenLinear(value);
    // The tiny nudge away from zero keeps a value sitting on a tick, stored just under it in
    // binary, in that tick's cell. Example: value 7, step 2 gives cell 3, centre 7.
    const double n = std::trunc((value + (value < 0 ? -1e-10 : 1e-10)) / m_tickStep);
    return ValueToScreenLinear(n * m_tickStep + m_tickStep / 2);
}

void CWaveStandardAxis::RefreshTickIncrement() {
    if (m_max == m_min) {
        m_tickStep = 0;
        return;
    }
    const double range = std::fabs(m_max - m_min);
    // One tick per 40 pixels horizontally, 20 vertically; 400 horizontal pixels give 10 ticks.
    int n = std::abs((m_endPixel - m_startPixel) / (m_horizontal ? 40 : 20));
    if (n == 0) {
        // An axis shorter than one tick spacing keeps its step, unless that
        // step would cover the range with more ticks than an axis ever shows.
        if (m_tickStep > 0 && range / m_tickStep <= kMaxTicks) return;
        n = 1;
    }
    const double raw = range / n;
    if (!(raw > 0) || !std::isfinite(raw)) {
        m_tickStep = 0;
        return;
    }
    // Example: range 0.37 over 10 ticks gives raw 0.037, k -2, base 0.01; 5 x 0.01 is the first
    // factor reaching 0.037, so the step is 0.05 with 2 digits.
    const int k = static_cast<int>(std::floor(std::log10(raw)));
    const double base = std::pow(10.0, k);
    const int p = k < 0 ? -k : 0;
    for (double factor : {1.0, 2.0, 5.0}) {
        if (factor * base >= raw) {
            m_tickStep = factor * base;
            m_labelPrecision = p;
            return;
        }
    }
    // A raw step above 5 x base, such as 7, becomes 10 x base, which needs one digit fewer.
    m_tickStep = 10 * base;
    m_labelPrecision = p > 0 ? p - 1 : 0;
}

void CWaveStandardAxis::RefreshFirstTick() {
    if (m_tickStep == 0 || m_min == 0 || !std::isfinite(m_min)) {
        m_firstTick = m_min;
        return;
    }
    const double step = std::fabs(m_tickStep);
    // Example: m_min -7, step 5 truncates to -5; -5 is not below -7 and -10 is, so -5 stays.
    double first = std::trunc(m_min / step) * step;
    for (int guard = 0; first < m_min && guard < 4; ++guard) first += step;
    for (int guard = 0; first - step >= m_min && guard < 4; ++guard) first -= step;
    m_firstTick = first;
}

QString CWaveStandardAxis::GetTickLabel(double value, bool milliseconds) const {
    if (m_timeLabels) {
        const double u = value / PeaksPerSecond;
        if (u < 0 || !std::isfinite(u)) return QString();
        // Whole milliseconds with a small tolerance, so that a tick at 0.29 s
        // (0.28999... in binary) is not written as 0:00.289.
        const long long ms = static_cast<long long>(std::floor(u * 1000 + 1e-6));
        const long long minutes = ms / 60000;
        const long long seconds = (ms / 1000) % 60;
        if (milliseconds)
            return QString::asprintf("%lld:%02lld.%03lld", minutes, seconds, ms % 1000);
        return QString::asprintf("%lld:%02lld", minutes, seconds);
    }
    // Non-finite values count as 0; casting truncates toward zero.
    const long long v = std::isfinite(value) ? static_cast<long long>(value) : 0;
    switch (m_channelMode) {
    case 0:
        return QString::number(value, 'f', m_labelPrecision);
    case 1:
        // Only the listed sample values get a label; any other tick gets an empty one.
        switch (v) {
        case 0: return QStringLiteral("  0");
        case 16384: return QStringLiteral(" 25");
        case 32768: return QStringLiteral(" 50");
        case 49152: return QStringLiteral("  75");
        case -16384: return QStringLiteral("-25");
        case -32768: return QStringLiteral("-50");
        case -49152: return QStringLiteral("-75");
        default: return QString();
        }
    case 2:
        switch (v) {
        case 32768: return QStringLiteral("  0");
        case 49152: return QStringLiteral(" 50");
        case 16384: return QStringLiteral("-50");
        case -32768: return QStringLiteral("  0");
        case -16384: return QStringLiteral(" 50");
        case -49152: return QStringLiteral("-50");
        default: return QString();
        }
    default:
        return QString();
    }
}
