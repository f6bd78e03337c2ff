// Click and pop removal on one channel's samples in memory.
//
// A burst is a place where the short-term energy (the mean square of a few
// samples) reaches threshold / 10 times the energy around it (the mean square
// of the 4096 samples centred on it).  A burst no longer than twice the
// short-term width is replaced by a straight line between the samples on
// either side.  Short-term widths of maxSpikeWidth / wrc for wrc =
// maxSpikeWidth / 4, halved down to 1, are tried in turn; a width below 4
// examines nothing.  Every sample of the buffer is examined, the first and
// last ones included.
#pragma once

#include <QtGlobal>

class CEditProgress;

class ClickPopRemover {
public:
    ClickPopRemover(float* buffer, qint64 sampleCount, int threshold, int maxSpikeWidth, int sampleRate,
                    CEditProgress* progress);

    // Cleans the whole buffer in place and reports progress; false when the
    // receiver asked it to stop (the buffer is then partly cleaned).
    bool process();

    // When several channels are cleaned one after the other: this run is run
    // `index` of `count`, and only the last one reports completion.
    void setProgressShare(int index, int count);

    // The short-term widths that process() examines, in order.
    static int passWidth(int maxSpikeWidth, int pass);  // 0 when there is no such pass

private:
    bool processPass(int width, int pass, int passes);
    void repair(qint64 left, qint64 right);
    bool reportProgress(int percent);

    float* buffer;
    qint64 sampleCount;
    int sampleRate;
    int threshold;
    int maxSpikeWidth;
    int separation = 4096;  // samples in the surrounding-energy window
    CEditProgress* progress;
    int shareIndex = 0;
    int shareCount = 1;
};
