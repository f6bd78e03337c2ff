// The benchmark's floor for key detection: Krumhansl and Kessler's probe-tone
// profiles correlated with a plain chromagram (4096-point spectra folded
// onto the nearest pitch class, summed over the song).
#pragma once

#include <QString>

#include <string>

// The key as "Abm"; "" when the file cannot be read or is silent.
QString PlainKrumhanslKey(const std::string& path);
