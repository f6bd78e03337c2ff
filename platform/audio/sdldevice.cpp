#include "sdldevice.h"

#include "lvaudio.h"

#include <QtGlobal>

namespace lvaudio {

namespace {
// SDL's own reports go through the program's message handler like any other
// library's: its warnings and errors as warnings, the rest as debug lines.
void SdlLogToMessageHandler(void*, int, SDL_LogPriority priority, const char* message)
{
    if (priority >= SDL_LOG_PRIORITY_WARN) qWarning("SDL: %s", message);
    else qDebug("SDL: %s", message);
}
}  // namespace

SDL_AudioDeviceID OpenSdlDevice(bool capture, int rate, SDL_AudioFormat format, int channels, int frames,
                                SDL_AudioCallback callback, void* user, int* framesGot, int* error)
{
    // The program decides what SIGINT and SIGTERM do, not SDL.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_LogSetOutputFunction(&SdlLogToMessageHandler, nullptr);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = ErrDriver;
        return 0;
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = format;
    want.channels = Uint8(channels);
    want.samples = Uint16(frames);
    want.callback = callback;
    want.userdata = user;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &want, &have, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        *error = ErrDevice;
        return 0;
    }
    if (framesGot) *framesGot = have.samples;
    SDL_PauseAudioDevice(device, 0);
    return device;
}

void CloseSdlDevice(SDL_AudioDeviceID device)
{
    if (device == 0) return;
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace lvaudio
