// The window's output device paced to its producers, the song's and the
// metronome's threads: before the device takes a block, it waits until each
// has that block queued. Tests that compare what is heard with the song's
// beats or seams then hear what the program makes, however long a busy
// machine holds those threads up; where the sound still runs dry, the
// program left it dry.
#pragma once

#include "audiotesthelpers.h"
#include "metronome.h"
#include "stretchplayer.h"
#include "windowfixture.h"

#include <memory>

namespace lvwin {

inline std::unique_ptr<audiotest::DevicePacer>& pacer()
{
    static std::unique_ptr<audiotest::DevicePacer> p;
    return p;
}

// Paces the device to the streams the window plays now: again after a song
// is opened or Play made the metronome's stream.
inline void paceToWindow()
{
    if (!pacer()) pacer() = std::make_unique<audiotest::DevicePacer>();
    CStretchPlayer* engine = window().getEngine();
    Metronome* metronome = window().getMetronome();
    pacer()->pace({{engine->GetPlaybackStream(), [engine] { return engine->IsProducing(); }},
                   {metronome->clickStream(), [metronome] { return metronome->isRunning(); }}});
}

// Before the window closes.
inline void stopPacing() { pacer().reset(); }

}  // namespace lvwin
