// keyfinder: prints the key of a song.
//
//   keyfinder --audio_file <path>
//
// On success one line, written at once: "keyfinder - detectedKey:<key>",
// the key spelled with flats and a trailing "m" for minor ("Abm"). A file
// that cannot be read, or a silent one, prints no such line and ends with a
// non-zero exit code (the reason goes to the standard error stream).
#include <cstdio>
#include <cstring>
#include <string>

#include "chromagram.h"
#include "keyaudio.h"
#include "keyestimate.h"

int main(int argc, char** argv)
{
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--audio_file") == 0 && i + 1 < argc) path = argv[++i];
    }
    if (path.empty()) {
        std::fputs("usage: keyfinder --audio_file <path>\n", stderr);
        return 2;
    }
    KeyAudio audio;
    std::string error;
    if (!ReadKeyAudio(path, audio, error)) {
        std::fprintf(stderr, "keyfinder: cannot read %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    const KeyEstimate key = EstimateKey(SongChroma(audio.samples, audio.rate));
    if (!key.found) {
        std::fputs("keyfinder: no key found (silent or too short)\n", stderr);
        return 3;
    }
    const std::string line = "keyfinder - detectedKey:" + KeyName(key) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    return 0;
}
