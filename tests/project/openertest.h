// The test window and opener shared by the open-road tests.
#pragma once

#include <gtest/gtest.h>

#include <QDir>

#include <memory>

#include "configuration.h"
#include "generalfuncs.h"
#include "mediafixtures.h"
#include "songopener.h"
#include "testhost.h"

// Each test gets a new CSongOpener on the fixture's host, whose title maker calls back into that
// opener. The FFmpeg program is set to "ffmpeg" on both sides, so a test that changes it cannot
// affect the next one.
class SongOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        projecttest::InitProgramOnce();
        SetFFmpegProgram("ffmpeg");
        opener = std::make_unique<CSongOpener>(host);
        host.titleMaker = [this] { return opener->windowTitle(QString(), true); };
    }
    void TearDown() override
    {
        opener.reset();
        SetFFmpegProgram("ffmpeg");
    }
    // Names of every file in Temp, hidden ones included, sorted by name.
    QStringList TempFiles() const
    {
        return QDir(GetFolderSetting("Temp")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    TestSongHost host;
    std::unique_ptr<CSongOpener> opener;
};
