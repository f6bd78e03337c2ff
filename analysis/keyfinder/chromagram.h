// The pitch-class profile of a whole song: short-time spectra (8192-point
// frames, half overlapping) folded onto the twelve pitch classes between
// C2 and C7, summed over the song.
#pragma once

#include <array>
#include <vector>

using Chroma = std::array<double, 12>;  // index 0 = C

Chroma SongChroma(const std::vector<float>& samples, int rate);
