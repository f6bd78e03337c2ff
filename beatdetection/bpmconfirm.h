// The BPM a detection gives the song: none, the chosen value, or (where the
// octave is in doubt, and for every value of kAskHalfFrom or more) the
// user's choice between it and its other octave, asked through the message
// service unless the "DontShowBPMPopup" setting says not to ask: then a
// pair whose higher value is kAskHalfFrom or more gives the lower one, any
// other pair the chosen value.
#pragma once

#include "bpmdecision.h"

class QWidget;

// 0 when there is no estimate.
int ConfirmBpm(const BpmChoice& choice, QWidget* parent);
