#include "areaclamps.h"

namespace {
bool Limit(double& value, double limit)
{
    value = limit;
    return false;
}
}  // namespace

bool ClampPlayAreaEnd(const SGraphAreas& a, double songPoints, int pps, double& value, bool isEnd)
{
    if (!a.playAreaOn) return false;
    const double m = 0.5 * pps;
    if (isEnd) {
        if (value < a.playStart + m) return Limit(value, a.playStart + m);
        if (value > songPoints) return Limit(value, songPoints);
        if (a.fadeAreaOn && value < a.fadeInPoint) return Limit(value, a.fadeInPoint);
        if (a.editAreaOn && value < a.editEnd + m) return Limit(value, a.editEnd + m);
        return true;
    }
    if (value < 0) return Limit(value, 0);
    if (value > a.playEnd) return Limit(value, a.playEnd);
    if (a.fadeAreaOn && value > a.fadeOutPoint) return Limit(value, a.fadeOutPoint);
    if (a.editAreaOn && value > a.editStart - m) return Limit(value, a.editStart - m);
    if ((a.playEnd - value) / pps < 0.5 && (value - a.playEnd) / pps < 0.5) return Limit(value, a.playStart);
    return true;
}

bool ClampEditAreaEnd(const SGraphAreas& a, double songPoints, int pps, double& value, bool isEnd)
{
    const double m = 0.5 * pps;
    if (a.playAreaOn && value < a.playStart + m) return Limit(value, a.playStart + m);
    if (a.playAreaOn && value > a.playEnd - m) return Limit(value, a.playEnd - m);
    if (!a.playAreaOn && value < 0) return Limit(value, 0);
    if (!a.playAreaOn && value > songPoints) return Limit(value, songPoints);
    if (!isEnd) {
        if (a.editAreaOn && value > a.editEnd) return Limit(value, a.editEnd);
        if (a.fadeAreaOn && value < a.fadeOutPoint) return Limit(value, a.fadeOutPoint);
    } else {
        if (a.editAreaOn && value < a.editStart) return Limit(value, a.editStart);
        if (a.fadeAreaOn && value > a.fadeInPoint) return Limit(value, a.fadeInPoint);
    }
    return true;
}

bool ClampFadePoint(const SGraphAreas& a, double songPoints, double& value, bool isFadeOut, bool* refuse)
{
    *refuse = false;
    if (a.playAreaOn) {
        if (value < a.playStart) return Limit(value, a.playStart);
        if (value > a.playEnd) return Limit(value, a.playEnd);
    } else {
        if (value < 0) {
            *refuse = true;
            return false;
        }
        if (value > songPoints) return Limit(value, songPoints);
    }
    if (isFadeOut && value > a.editStart) return Limit(value, a.editStart);
    if (!isFadeOut && value < a.editEnd) return Limit(value, a.editEnd);
    return true;
}
