// Reading and reducing the key finder's input.
#include "keyaudio.h"

#include "reducedreader.h"

bool ReadKeyAudio(const std::string& path, KeyAudio& audio, std::string& error)
{
    CReducedReader reader;
    if (!reader.open(path)) {
        error = reader.error();
        return false;
    }
    audio.rate = reader.rate();
    audio.samples.clear();
    // Reading ends at next's first false. Only open reports a failure, so true follows whatever
    // ended the loop.
    while (reader.next(audio.samples)) {
    }
    return true;
}
