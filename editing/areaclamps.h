// The rules that keep the areas in order: playStart <= fadeOutPoint <=
// editStart <= editEnd <= fadeInPoint <= playEnd, with half a second between
// the play area and the edit area. Used by the scrub buttons and the drags.
#pragma once

#include "graphareas.h"

// Each clamp returns true when value is acceptable unchanged; otherwise it
// replaces value by the limit and returns false. songPoints is the song's
// length in graph points, pps the graph points per second.
bool ClampPlayAreaEnd(const SGraphAreas& a, double songPoints, int pps, double& value, bool isEnd);
bool ClampEditAreaEnd(const SGraphAreas& a, double songPoints, int pps, double& value, bool isEnd);
// The fade point rule of a scrub step: clamped into the play area (or the
// song), then kept outside the edit area. Returns false when the value had
// to be changed; *refuse is set when a value below 0 ends the step.
bool ClampFadePoint(const SGraphAreas& a, double songPoints, double& value, bool isFadeOut, bool* refuse);
