// The block-feeding loop over a WAV file and the chord-name respelling.
#include "chordfile.h"

#include "chordrecognizer.h"
#include "workingrate.h"

#include <sndfile.h>
#include <vamp-hostsdk/PluginBufferingAdapter.h>
#include <vamp-hostsdk/PluginInputDomainAdapter.h>

#include <memory>
#include <new>
#include <vector>

namespace chordrec {

namespace {

using Vamp::HostExt::PluginBufferingAdapter;
using Vamp::HostExt::PluginInputDomainAdapter;

// Deleter that lets unique_ptr close the libsndfile handle on every return path.
struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// A null flag means the run is never stopped.
bool Stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

ChordRunResult StoppedRun()
{
    ChordRunResult result;
    result.status = ChordRunStatus::Stopped;
    return result;
}

// status keeps its default, Failed.
ChordRunResult Failure(const QString& error)
{
    ChordRunResult result;
    result.error = error;
    return result;
}

int ChordOutputIndex(const Vamp::Plugin& plugin)
{
    // The last output with the identifier "simplechord" wins; -1 means none was found.
    int index = -1;
    const Vamp::Plugin::OutputList outputs = plugin.getOutputDescriptors();
    for (size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i].identifier == "simplechord")
            index = int(i);
    return index;
}

void Append(Vamp::Plugin::FeatureList& collected, Vamp::Plugin::FeatureSet features, int output)
{
    const auto it = features.find(output);
    if (it != features.end())
        collected.insert(collected.end(), it->second.begin(), it->second.end());
}

}  // namespace

namespace {

ChordRunResult RecognizeChords(const QString& wavPath, const std::atomic<bool>* stop)
{
    SF_INFO info = {};
    // sf_strerror(nullptr) reports the error of the failed sf_open.
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(wavPath.toUtf8().constData(), SFM_READ, &info));
    if (!file)
        return Failure(QStringLiteral("Failed to open input file %1: %2").arg(wavPath, sf_strerror(nullptr)));
    if (info.channels < 1 || info.samplerate < 1)
        return Failure(QStringLiteral("Unusable audio format in %1").arg(wavPath));
    // Converts from the file's own rate; a non-empty error() means the rate cannot be handled.
    WorkingRateConverter converter(info.samplerate);
    if (!converter.error().empty())
        return Failure(QStringLiteral("Cannot analyse %1: %2").arg(wavPath, QString::fromStdString(converter.error())));

    // The Vamp wrappers delete the plugin they wrap, so the unique_ptr on the buffering adapter
    // ends up owning the whole chain.
    auto* recognizer = new ChordRecognizer(float(kChordWorkingRate));
    recognizer->setStopFlag(stop);  // the whole-song analysis stops too
    auto* domain = new PluginInputDomainAdapter(recognizer);
    domain->setProcessTimestampMethod(PluginInputDomainAdapter::ShiftData);
    std::unique_ptr<PluginBufferingAdapter> chain(new PluginBufferingAdapter(domain));
    // One mono channel, with step size equal to block size, both taken from the chain's preferred
    // block size.
    const int block = int(chain->getPreferredBlockSize());
    if (block <= 0 || !chain->initialise(1, block, block))
        return Failure(QStringLiteral("Failed to initialise the chord recogniser"));
    if (Stopped(stop))
        return StoppedRun();
    const int output = ChordOutputIndex(*chain);
    if (output < 0)
        return Failure(QStringLiteral("Failed to identify chords output"));

    const int channels = info.channels;
    std::vector<float> interleaved(size_t(block) * channels);
    std::vector<float> mono(block);
    std::vector<float> pending;  // working-rate samples not yet handed on
    Vamp::Plugin::FeatureList collected;
    long fed = 0;  // working-rate frames handed on
    // Hands exactly the first block samples of pending to the chain and drops them; callers must
    // ensure pending holds at least block samples. The timestamp comes from the working-rate
    // frames fed so far.
    auto feed = [&]() {
        const float* buffers[1] = {pending.data()};
        const Vamp::RealTime stamp = Vamp::RealTime::frame2RealTime(fed, unsigned(kChordWorkingRate));
        Append(collected, chain->process(buffers, stamp), output);
        pending.erase(pending.begin(), pending.begin() + block);
        fed += block;
    };
    // Fills the path and rate now; %3 is left for the converter's error.
    const QString conversionFailed = QStringLiteral("Cannot convert %1 to %2 Hz: %3").arg(wavPath).arg(kChordWorkingRate);
    sf_count_t done = 0;
    bool flushed = false;
    // Ends once the declared frame count is read, or early on a short or failed read.
    while (done < info.frames) {
        if (Stopped(stop))
            return StoppedRun();
        const sf_count_t n = sf_readf_float(file.get(), interleaved.data(), block);
        if (n <= 0)
            break;
        for (sf_count_t i = 0; i < n; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += interleaved[size_t(i) * channels + c] / float(channels);
            mono[i] = sum;
        }
        done += n;
        // flushed tells the converter this is its last input once the declared frame count is
        // reached.
        flushed = done >= info.frames;
        if (!converter.convert(mono.data(), long(n), flushed, pending))
            return Failure(conversionFailed.arg(QString::fromStdString(converter.error())));
        while (int(pending.size()) >= block) {
            if (Stopped(stop))
                return StoppedRun();
            feed();
        }
    }
    // If reading stopped before the declared count, the converter is flushed here with no new
    // samples.
    if (!flushed && !converter.convert(mono.data(), 0, true, pending))
        return Failure(conversionFailed.arg(QString::fromStdString(converter.error())));
    while (!pending.empty()) {
        if (Stopped(stop))
            return StoppedRun();
        // For example, 100 leftover samples with a block of 16384 get 16284 zeros appended, and
        // the feed then empties pending.
        if (int(pending.size()) < block)
            pending.resize(size_t(block), 0.0f);  // the last block is padded with silence
        feed();
    }
    // The file is closed before the whole-song analysis, which runs inside getRemainingFeatures.
    file.reset();
    if (Stopped(stop))
        return StoppedRun();
    Append(collected, chain->getRemainingFeatures(), output);
    if (Stopped(stop))
        return StoppedRun();

    ChordRunResult result;
    result.status = ChordRunStatus::Completed;
    for (const Vamp::Plugin::Feature& feature : collected) {
        // Seconds from the RealTime seconds and nanoseconds.
        const double time = feature.timestamp.sec + feature.timestamp.nsec / 1000000000.0;
        QString name = QString::fromStdString(feature.label);
        name.replace(QLatin1Char('|'), QLatin1Char('/'));
        // '|' in labels becomes '/' before the root is respelled.
        result.chords.append(ChordEntry(time, RespellSharpRootAsFlat(name)));
    }
    return result;
}

}  // namespace

ChordRunResult RecognizeChordsInFile(const QString& wavPath, const std::atomic<bool>* stop)
{
    try {
        return RecognizeChords(wavPath, stop);
    } catch (const std::bad_alloc&) {
        return Failure(QStringLiteral("Not enough memory to recognise the chords of %1").arg(wavPath));
    }
}

QString RespellSharpRootAsFlat(const QString& name)
{
    // Only a name whose second character is '#' can have a sharp root.
    if (name.size() < 2 || name.at(1) != QLatin1Char('#'))
        return name;
    static const char* const sharps[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    static const char* const flats[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    const QString root = name.left(2);
    for (int i = 0; i < 12; ++i) {
        if (root == QLatin1String(sharps[i])) {
            QString respelled = name;
            // Every occurrence of the same two-character root is replaced. For example, "C#/G#"
            // becomes "Db/G#", while "E#" and "B#" are not in the table and stay unchanged.
            respelled.replace(root, QLatin1String(flats[i]), Qt::CaseSensitive);
            return respelled;
        }
    }
    return name;
}

}  // namespace chordrec
