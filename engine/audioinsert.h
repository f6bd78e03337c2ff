// Block-wise file inserts and channel conversions.
//
// Like the range edits (audioedit.h) each writes a complete new destination
// from the source and returns an AudioEditResult.  A position past the end of
// the source appends.  A song or a file to insert whose channel layout the
// edit cannot take is refused: 1 for the song, 4 for the file to insert.
#pragma once

#include "audioeditresult.h"

#include <QString>
#include <QtGlobal>

// Spreading n mono samples at the start of `block` to n stereo frames in
// place (from the last frame backwards).
void SpreadMonoToBoth(double* block, qint64 n);
void SpreadMonoToLeft(double* block, qint64 n);
void SpreadMonoToRight(double* block, qint64 n);

// silentFrames frames of 0.0 in every channel inserted before frame position.
AudioEditResult InsertSilenceIntoFile(const QString& source, const QString& destination, qint64 position,
                                      qint64 silentFrames);
// The whole insert file (same channel count as the source) before position.
AudioEditResult InsertAudioFileAt(const QString& source, const QString& destination,
                                  const QString& insertFile, qint64 position);
// A mono file into a stereo song, both channels shifted; during the insert
// mode 1 puts it left (right silent), 2 right (left silent), 3 in both.
AudioEditResult InsertMonoIntoStereo(const QString& source, const QString& destination,
                                     const QString& monoFile, qint64 position, int insertMode);
// A mono file into one channel (1 left, 2 right) of a stereo song; only that
// channel is shifted, the other runs on and ends in silence.
AudioEditResult InsertMonoIntoOneChannel(const QString& source, const QString& destination,
                                         const QString& monoFile, qint64 position, int channel);
// A stereo file into a mono song: its left channel (4), right channel (5) or
// the mix of both (6; their sum when one of its channels is silent).
AudioEditResult InsertStereoIntoMono(const QString& source, const QString& destination,
                                     const QString& stereoFile, qint64 position, int insertMode);
// Frames start to end - 1 of a mono file as stereo: left (1), right (2), both (3).
AudioEditResult ConvertMonoToStereo(const QString& source, const QString& destination, qint64 start,
                                    qint64 end, int channelMode);
// Frames start to end - 1 of a stereo file as mono: the mean of left and
// right, their sum when one channel of the file is silent.
AudioEditResult ConvertStereoToMono(const QString& source, const QString& destination, qint64 start,
                                    qint64 end);
// Which channels of a file hold only 0.0 samples (all true when the file
// cannot be opened).  Left is the first channel, right the second; allSilent
// covers every channel.
void GetChannelSilence(const QString& path, bool* leftSilent, bool* rightSilent, bool* allSilent);
