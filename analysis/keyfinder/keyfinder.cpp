// keyfinder: prints the key of a song.
//
//   keyfinder --audio_file <path> [--explain]
//
// On success one line, written at once: "keyfinder - detectedKey:<key>",
// the key spelled with flats and a trailing "m" for minor ("Abm"). A file
// that cannot be read, or a silent one, prints no such line and ends with a
// non-zero exit code (the reason goes to the standard error stream).
// --explain writes the evidence behind the key to the standard error stream.
#include <cstdio>
#include <cstring>
#include <string>

#include "chordtrack.h"
#include "chromagram.h"
#include "keyaudio.h"
#include "keyestimate.h"

namespace {

// The evidence on the standard error stream, for a look at a wrong key.
void Explain(const Chromagram& chromagram, const KeyEvidence& e)
{
    std::fprintf(stderr, "tuning %+.1f cents, %zu frames\ntreble", chromagram.tuningCents, chromagram.frames.size());
    for (double v : e.treble) std::fprintf(stderr, " %.2f", v);
    std::fputs("\nbass", stderr);
    for (double v : e.bass) std::fprintf(stderr, " %.2f", v);
    std::fputs("\nchords", stderr);
    for (double v : e.chords) std::fprintf(stderr, " %.3f", v);
    std::fprintf(stderr, "\nfirst %d last %d\nscores", e.firstChord, e.lastChord);
    for (double v : KeyScores(e)) std::fprintf(stderr, " %.3f", v);
    std::fputs("\nsequence", stderr);
    const std::vector<int> chords = FrameChords(chromagram);
    for (size_t i = 0; i < chords.size(); ++i) {
        if (i > 0 && chords[i] == chords[i - 1]) continue;
        size_t end = i;
        while (end < chords.size() && chords[end] == chords[i]) ++end;
        std::fprintf(stderr, " %d:%.1f", chords[i], double(end - i) * chromagram.frameSeconds);
    }
    std::fputs("\n", stderr);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string path;
    bool explain = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--audio_file") == 0 && i + 1 < argc) path = argv[++i];
        else if (std::strcmp(argv[i], "--explain") == 0) explain = true;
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
    const Chromagram chromagram = SongChromagram(audio.samples, audio.rate);
    const KeyEvidence evidence = GatherKeyEvidence(chromagram);
    if (explain) Explain(chromagram, evidence);
    const KeyEstimate key = EstimateKey(evidence);
    if (!key.found) {
        std::fputs("keyfinder: no key found (silent or too short)\n", stderr);
        return 3;
    }
    const std::string line = "keyfinder - detectedKey:" + KeyName(key) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    return 0;
}
