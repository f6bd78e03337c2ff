// lvchords FILE.wav: prints "time name" for every chord change the
// recogniser finds (time in seconds with three decimals). The recogniser's
// progress lines go to stderr. Exit code 0 on success, 1 on a bad command
// line, 2 when the file cannot be analysed.
#include "chordfile.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lvchords FILE.wav\n");
        return 1;
    }
    const chordrec::ChordRunResult result = chordrec::RecognizeChordsInFile(QString::fromUtf8(argv[1]));
    if (result.status != chordrec::ChordRunStatus::Completed) {
        std::fprintf(stderr, "lvchords: %s\n", result.error.toUtf8().constData());
        return 2;
    }
    for (const ChordEntry& chord : result.chords)
        std::printf("%.3f %s\n", chord.time(), chord.name().toUtf8().constData());
    return 0;
}
