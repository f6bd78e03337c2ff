// Runs one edit and exits with its result code, so that a test can run it
// under a file-size limit.  Usage: audioedit_child <edit> <source> <destination>
#include "audioconvert.h"
#include "audioedit.h"
#include "audioinsert.h"

#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 4) return 100;
    // Past the file-size limit a write fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const QString src = QString::fromUtf8(argv[2]), dst = QString::fromUtf8(argv[3]);
    const char* edit = argv[1];
    int result = 101;
    if (!std::strcmp(edit, "gain")) result = ApplyGainToRange(src, dst, 0.5, 0, 1000, 3);
    else if (!std::strcmp(edit, "fadeout")) result = FadeOutRange(src, dst, 10, 200000, 3);
    else if (!std::strcmp(edit, "copy")) result = CopyRangeToFile(src, dst, 0, 1 << 30, 3);
    else if (!std::strcmp(edit, "deleteright")) result = DeleteRange(src, dst, 10, 20, 2);
    else if (!std::strcmp(edit, "swap")) result = SwapLeftRight(src, dst);
    else if (!std::strcmp(edit, "silence")) result = InsertSilenceIntoFile(src, dst, 100, 1000);
    else if (!std::strcmp(edit, "insert")) result = InsertAudioFileAt(src, dst, src, 100);
    else if (!std::strcmp(edit, "onechannel")) result = InsertMonoIntoOneChannel(src, dst, src + ".mono.wav", 100, 1);
    else if (!std::strcmp(edit, "tomono")) result = ConvertStereoToMono(src, dst, 0, 1 << 30);
    else if (!std::strcmp(edit, "bits")) result = ConvertBitDepth(src, dst, 24);
    else if (!std::strcmp(edit, "rate")) result = ConvertToSongFormat(src, dst, 48000);
    else if (!std::strcmp(edit, "clicks")) result = RemoveClicksAndPops(src, dst, 200, 20, 0, 1 << 30, 3, 44100, nullptr);
    std::printf("%d\n", result);
    return result;
}
