/*
 * Copies the frames before the section unchanged, then reads the section block by block through a
 * newly prepared reverb into the destination, then copies the rest. Progress is reported after
 * each block, and the receiver can cancel the edit there.
 */
#include "sectionreverb.h"

#include "audioeditblocks.h"
#include "editprogress.h"
#include "logging.h"

#include <memory>
#include <vector>

using namespace audioedit;

AudioEditResult ApplyReverbToSection(const QString& sourcePath, const QString& destinationPath, qint64 first,
                                     qint64 end, const lvaudio::ReverbParameters& parameters,
                                     CEditProgress* progress)
{
    LV_DEBUGV("Reverb time ms", parameters.reverbTimeMs);
    CSoundFile source, destination;
    AudioEditResult result = OpenSourceAndDestination(source, destination, sourcePath, destinationPath);
    if (result != AudioEditOk) return result;
    const int channels = source.channels();
    const qint64 total = source.frames();
    // Clamping keeps 0 <= first <= end <= total, so an end below first gives an empty section and
    // only copying.
    first = qBound<qint64>(0, first, total);
    end = qBound<qint64>(first, end, total);
    std::vector<double> buffer = BlockBuffer(channels);
    result = CopyFrames(source, destination, buffer, first);
    if (result != AudioEditOk) return result;

    auto reverb = std::make_unique<lvaudio::ReverbEffect>();
    if (!reverb->setParameters(parameters)) LV_ERRORV("Reverb parameters out of range, using", "the defaults");
    reverb->prepare(source.sampleRate());
    std::vector<float> block(buffer.size());
    qint64 done = 0;
    const qint64 section = end - first;
    while (done < section) {
        const qint64 n = source.read(block.data(), std::min(kBlockFrames, section - done));
        // A short or failed read ends the loop; failure is told apart from the end of the file
        // after it through source.failed().
        if (n <= 0) break;
        reverb->process(block.data(), int(n), channels);
        if (!destination.write(block.data(), n)) return AudioEditWriteFailed;
        done += n;
        // Percent of the section done, e.g. 4096 of 8192 frames gives 50; the max with 1 keeps an
        // empty section from dividing by zero.
        if (progress && !progress->editProgress(int(done * 100 / std::max<qint64>(section, 1))))
            return AudioEditCancelled;
    }
    if (source.failed()) return AudioEditWriteFailed;
    return CopyFrames(source, destination, buffer);
}
