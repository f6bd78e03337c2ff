#include "areaclamps.h"

#include <algorithm>

namespace {
// Moves value into [lo, hi]: below lo it becomes lo, above hi it becomes hi.
// True when it was inside. Taking the tightest bound on each side keeps the
// areas in order even after a step that crosses several neighbours at once.
bool Within(double& value, double lo, double hi)
{
    if (value < lo) {
        value = lo;
        return false;
    }
    if (value > hi) {
        value = hi;
        return false;
    }
    return true;
}
}  // namespace

bool ClampPlayAreaEnd(const SGraphAreas& a, double songPoints, int pps, double& value, bool isEnd)
{
    if (!a.playAreaOn) return false;
    const double m = 0.5 * pps;
    if (isEnd) {
        double lo = a.playStart + m;
        if (a.fadeAreaOn) lo = std::max(lo, a.fadeInPoint);
        if (a.editAreaOn) lo = std::max(lo, a.editEnd + m);
        return Within(value, lo, songPoints);
    }
    double hi = a.playEnd;
    if (a.fadeAreaOn) hi = std::min(hi, a.fadeOutPoint);
    if (a.editAreaOn) hi = std::min(hi, a.editStart - m);
    if (!Within(value, 0, hi)) return false;
    // A start within half a second of the end stays where it was.
    if ((a.playEnd - value) / pps < 0.5 && (value - a.playEnd) / pps < 0.5) {
        value = a.playStart;
        return false;
    }
    return true;
}

bool ClampEditAreaEnd(const SGraphAreas& a, double songPoints, int pps, double& value, bool isEnd)
{
    const double m = 0.5 * pps;
    double lo = a.playAreaOn ? a.playStart + m : 0.0;
    double hi = a.playAreaOn ? a.playEnd - m : songPoints;
    if (!isEnd) {
        if (a.editAreaOn) hi = std::min(hi, a.editEnd);
        if (a.fadeAreaOn) lo = std::max(lo, a.fadeOutPoint);
    } else {
        if (a.editAreaOn) lo = std::max(lo, a.editStart);
        if (a.fadeAreaOn) hi = std::min(hi, a.fadeInPoint);
    }
    return Within(value, lo, hi);
}

bool ClampFadePoint(const SGraphAreas& a, double songPoints, double& value, bool isFadeOut, bool* refuse)
{
    *refuse = false;
    if (!a.playAreaOn && value < 0) {
        *refuse = true;
        return false;
    }
    double lo = a.playAreaOn ? a.playStart : 0.0;
    double hi = a.playAreaOn ? a.playEnd : songPoints;
    if (isFadeOut) hi = std::min(hi, a.editStart);
    else lo = std::max(lo, a.editEnd);
    return Within(value, lo, hi);
}
