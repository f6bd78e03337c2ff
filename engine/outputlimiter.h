// The last stage of everything the program plays: a peak limiter over the
// device's mix (the song after its equaliser, vocal reduction, balance and
// volume, the metronome's click, the preview), so that no sample the device
// gets reaches full scale, however the equaliser boosts. What stays at or
// below the limiter's ceiling passes bit for bit, 1.5 ms later.
#pragma once

// Puts the limiter on the output's chain, for the device's rate; once per
// process (later calls change nothing). True when it is in place.
bool InstallOutputLimiter();
