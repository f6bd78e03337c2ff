// A full disk (a file-size limit on a child process) gives result 5 for every
// edit and leaves the source as it was.
#include "audiotestfiles.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace edittest;

namespace {

TEST(DiskFull, EveryEditReportsAShortWrite)
{
    const QString child = QString::fromUtf8(qgetenv("LV_AUDIOEDIT_CHILD"));
    ASSERT_FALSE(child.isEmpty());
    const QString dir = lvtest::MakeTempDir("full");
    const QString src = dir + "/söng.wav";
    ASSERT_TRUE(WriteAudio(src, MakePattern(3 * 44100, 2)));  // about 530 kB
    ASSERT_TRUE(WriteAudio(src + ".mono.wav", MakePattern(1000, 1)));
    const QByteArray before = FileBytes(src);

    for (const char* edit : {"gain", "fadeout", "copy", "deleteright", "swap", "silence", "insert", "onechannel",
                             "tomono", "bits", "rate", "clicks"}) {
        SCOPED_TRACE(edit);
        const QString dst = dir + "/" + edit + ".wav";
        // 100 kB: the limit is reached in the middle of the work (in the tail for "gain").
        const lvtest::ProcessResult r = lvtest::Run("prlimit", {"--fsize=100000", "--", child, edit, src, dst});
        EXPECT_FALSE(r.crashed) << r.err.constData();
        EXPECT_EQ(r.exitCode, 5) << r.out.constData() << r.err.constData();
        // Without the limit the same edit succeeds.
        const lvtest::ProcessResult free = lvtest::Run(child, {edit, src, dst});
        EXPECT_EQ(free.exitCode, 0) << free.err.constData();
    }
    EXPECT_EQ(FileBytes(src), before);
}

}  // namespace
