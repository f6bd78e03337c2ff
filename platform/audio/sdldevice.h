// Opening and closing SDL2 audio devices (output and capture).
#pragma once

#include <SDL.h>

namespace lvaudio {

// Opens the default output (capture false) or input device in exactly the
// format asked for (SDL converts to what the hardware takes) and starts it.
// Initialises SDL's audio subsystem for the device.  Returns 0 with *error set
// (ErrDriver: no driver, ErrDevice: no device) when it cannot.
SDL_AudioDeviceID OpenSdlDevice(bool capture, int rate, SDL_AudioFormat format, int channels, int frames,
                                SDL_AudioCallback callback, void* user, int* framesGot, int* error);
// Closes the device (waits for a running callback) and releases the subsystem.
void CloseSdlDevice(SDL_AudioDeviceID device);

}  // namespace lvaudio
