// The BPM a detection gives the song: none, the chosen value, or (where the
// octave is truly in doubt) the user's choice between it and its other
// octave, asked through the message service unless the "DontShowBPMPopup"
// setting says not to ask (then the chosen value stands).
#pragma once

#include "bpmdecision.h"

class QWidget;

// 0 when there is no estimate.
int ConfirmBpm(const BpmChoice& choice, QWidget* parent);
