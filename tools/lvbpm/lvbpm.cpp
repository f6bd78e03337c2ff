// lvbpm FILE: prints the BPM the window shows for the file (any sound file
// the program opens through libsndfile): a whole number, or "-" where it
// shows none (too short, no beat, unreadable). Where the window asks which
// of two octaves is meant, it prints the value the question offers as its
// default and says so on the standard error stream. The analysis is the
// window's: the reduced copy of the song, the detection, the choice.
// Exit code 0 when a value or "-" was printed for a readable file, 1 on a
// bad command line, 2 when the file cannot be read (then "-" too).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysiscopies.h"
#include "beatdetector.h"
#include "bpmdecision.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: lvbpm FILE\n", stderr);
        return 1;
    }
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/lvbpm-XXXXXX";
    if (!mkdtemp(folder.data())) {
        std::perror("lvbpm: no temporary folder");
        return 2;
    }
    const std::string keyCopy = folder + "/key.wav", bpmCopy = folder + "/bpm.wav";
    BpmChoice choice;
    const bool readable = MakeAnalysisCopies(argv[1], keyCopy, bpmCopy, {}, {}) == AnalysisCopyResult::Made;
    if (readable) {
        BeatDetector detector;
        choice = ChooseBpm(detector.analyseFile(bpmCopy));
    }
    std::remove(keyCopy.c_str());
    std::remove(bpmCopy.c_str());
    rmdir(folder.c_str());
    if (!readable) std::fprintf(stderr, "lvbpm: cannot read %s\n", argv[1]);
    if (choice.known && choice.ask)
        std::fprintf(stderr, "lvbpm: the window asks: %d or %d BPM (%d is the default)\n", choice.bpm,
                     choice.alternative, choice.bpm);
    if (choice.known) std::printf("%d\n", choice.bpm);
    else std::puts("-");
    return readable ? 0 : 2;
}
