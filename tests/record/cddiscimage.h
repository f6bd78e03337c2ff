// A CD image made by the test: a CUE sheet with CD-Text titles over a BIN of
// sox-made tracks (raw 16-bit stereo at 44,100 Hz), for ripping without a drive.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include "testsupport.h"

namespace {

// Two audio tracks (1 s and 2 s) or one long one, raw 16-bit stereo, with CD-Text.
struct Disc {
    QString cue;
    QByteArray tracks[2];
};

inline Disc makeDisc(const QString& dir, const QStringList& titles, const QStringList& seconds = {"1", "2"})
{
    Disc disc;
    QByteArray bin;
    for (int i = 0; i < seconds.size(); ++i) {
        const QString raw = dir + QString("/t%1.raw").arg(i);
        EXPECT_EQ(lvtest::Run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-L", "-t", "raw",
                                      raw, "synth", seconds[i], "sine", QString::number(440 + 220 * i), "gain", "-6"})
                      .exitCode,
                  0);
        QFile f(raw);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        disc.tracks[i] = f.readAll();
        bin += disc.tracks[i];
    }
    QFile binFile(dir + "/disc.bin");
    EXPECT_TRUE(binFile.open(QIODevice::WriteOnly));
    binFile.write(bin);
    disc.cue = dir + "/disc.cue";
    QFile cue(disc.cue);
    EXPECT_TRUE(cue.open(QIODevice::WriteOnly));
    QByteArray text = "TITLE \"Practice Disc\"\nFILE \"disc.bin\" BINARY\n";
    qint64 sectors = 0;
    for (int i = 0; i < seconds.size(); ++i) {
        text += QString("  TRACK %1 AUDIO\n").arg(i + 1, 2, 10, QChar('0')).toUtf8();
        if (i < titles.size()) text += "    TITLE \"" + titles[i].toUtf8() + "\"\n";
        text += QString("    INDEX 01 %1:%2:%3\n")
                    .arg(sectors / 75 / 60, 2, 10, QChar('0'))
                    .arg(sectors / 75 % 60, 2, 10, QChar('0'))
                    .arg(sectors % 75, 2, 10, QChar('0'))
                    .toUtf8();
        sectors += disc.tracks[i].size() / 2352;
    }
    cue.write(text);
    return disc;
}

}  // namespace
