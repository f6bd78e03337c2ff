// Every supported format opens into a working copy that holds what ffmpeg
// itself decodes from the file.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "openertest.h"
#include "testsupport.h"

using projecttest::Media;

namespace {

struct FormatCase {
    const char* file;
    int channels;  // of the working copy: a video's soundtrack is extracted as stereo, a WMV converted as it is
};

class OpenFormat : public SongOpenerTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(OpenFormat, WorkingCopyHoldsWhatFfmpegDecodes)
{
    const QString source = Media(GetParam().file);
    lvtest::MessageRecorder messages;
    ASSERT_TRUE(opener->openAudioFileUser(source, true)) << source;
    EXPECT_TRUE(messages.requests().empty());

    const QString wav = host.files.GetWorkFilePath();
    EXPECT_TRUE(wav.startsWith(GetFolderSetting("Temp") + "/"));
    EXPECT_TRUE(wav.endsWith("-000000.wav"));
    EXPECT_EQ(host.files.GetSourceFilePath(), source);
    EXPECT_TRUE(host.player->IsOpen());
    EXPECT_TRUE(host.window.isEnabled());

    int channels = 0;
    const long long frames = projecttest::WavFrames(wav, &channels);
    EXPECT_EQ(channels, GetParam().channels);
    EXPECT_EQ(opener->stats().channels, GetParam().channels);
    if (QString(GetParam().file).endsWith(".mid")) {
        EXPECT_GT(frames, 44100);  // one beat at 120 BPM and its release
    } else {
        EXPECT_EQ(frames, projecttest::FfmpegFrames(source, channels));
    }
    EXPECT_EQ(quint64(frames), opener->stats().lengthFrames);
    EXPECT_EQ(host.shownPeakValues, opener->peaks().count);
    EXPECT_GT(opener->peaks().count, 0);

    const QString title = host.window.windowTitle();
    EXPECT_TRUE(title.startsWith("Lorvane 5: " + QFileInfo(source).fileName() + " | ")) << title.toStdString();
    EXPECT_TRUE(title.contains(channels == 1 ? "| Mono |" : "| Stereo |")) << title.toStdString();
    EXPECT_TRUE(host.calls.contains("resetSound"));
    EXPECT_TRUE(host.calls.contains("clean"));
    EXPECT_EQ(host.panel.value("params_info").toString(), QString());
}

// Built twice, so that the audio and the video formats run side by side.
#ifdef LV_VIDEO_FORMATS
INSTANTIATE_TEST_SUITE_P(Video, OpenFormat,
                         ::testing::Values(FormatCase{"clip.mp4", 2}, FormatCase{"clip.mkv", 2},
                                           FormatCase{"clip.avi", 2}, FormatCase{"clip.wmv", 1}));
#else
INSTANTIATE_TEST_SUITE_P(Audio, OpenFormat,
                         ::testing::Values(FormatCase{"song.wav", 2}, FormatCase{"song.mp3", 2},
                                           FormatCase{"song.flac", 2}, FormatCase{"song.ogg", 2},
                                           FormatCase{"song.aiff", 2}, FormatCase{"song.m4a", 2},
                                           FormatCase{"song.aac", 2}, FormatCase{"song.ac3", 2},
                                           FormatCase{"song.wma", 2}, FormatCase{"song.mid", 2}));
#endif

}  // namespace
