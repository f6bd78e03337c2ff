// The BPM a detection gives the song: the rounded estimate, or half of it
// when it is 150 or more and the user (or the "DontShowBPMPopup" setting)
// says so.
#pragma once

class QWidget;

// 0 when the analysis failed. Asks through the message service.
int ConfirmBpm(double estimate, bool failed, QWidget* parent);
