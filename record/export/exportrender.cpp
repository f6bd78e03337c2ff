/*
 * Renders an export plan from a decoded source into a WAV file. RenderExport opens the decoder and
 * a held temporary file beside the target. Render then goes through every piece of the plan once
 * per pass: it has the host apply the piece's effects, seeks, and then either copies frames or
 * feeds them through a time-stretch instance. Progress goes to the host, which can cancel. The
 * temporary file replaces the target only when every piece, the writer's close and the commit
 * succeed; on any failure it is removed.
 */
#include "exportrender.h"

#include "audiofuncs.h"
#include "exportwriter.h"
#include "heldtemporary.h"
#include "logging.h"
#include "stretch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Feeds one piece's source frames to the time-stretch instance, and no more:
// the instance sees the end of its input exactly at the piece's end.
struct PieceInput {
    lvaudio::Handle stream = 0;
    int channels = 0;
    // Frames still owed to the stretcher; at 0 the reader reports the end of input.
    std::int64_t framesLeft = 0;
    std::vector<float> buffer;  // interleaved
};

int readPieceInput(float** out, int frames, void* user)
{
    auto* input = static_cast<PieceInput*>(user);
    const int want = int(std::min<std::int64_t>(frames, input->framesLeft));
    if (want <= 0 || !out) return 0;
    input->buffer.resize(size_t(want) * size_t(input->channels));
    const std::int64_t got = lvaudio::Read(input->stream, input->buffer.data(), want);
    if (got <= 0) {
        input->framesLeft = 0;
        return 0;
    }
    for (std::int64_t i = 0; i < got; ++i) {
        // De-interleaves: buffer holds L R L R ..., and out gets one array per channel.
        for (int c = 0; c < input->channels; ++c) out[c][i] = input->buffer[size_t(i) * input->channels + c];
    }
    input->framesLeft -= got;
    // A short read means the source has ended, so the piece is treated as finished.
    if (got < want) input->framesLeft = 0;
    // The result is a byte count of float samples over all channels: 100 stereo frames give 800.
    return int(got) * input->channels * 4;
}

class Render {
public:
    // totalFrames is at least 1, so the progress fraction never divides by zero.
    Render(lvaudio::Handle stream, const lvaudio::ChannelInfo& info, const ExportRenderSettings& settings,
           ExportRenderHost* host, ExportWavWriter& writer, std::int64_t totalFrames)
        : stream(stream), rate(info.rate), channels(info.channels), settings(settings), host(host),
          writer(writer), totalFrames(std::max<std::int64_t>(1, totalFrames))
    {
    }

    ExportRenderResult piece(const ExportPiece& piece)
    {
        // The host sets this piece's effects on the stream before any of its frames are read.
        if (host) host->applyExportEffects(stream, piece.values);
        if (!lvaudio::Seek(stream, piece.fromFrame)) {
            LV_ERRORV("Cannot seek the render stream to frame", qint64(piece.fromFrame));
            return ExportRenderResult::SourceFailed;
        }
        // A piece with no pitch or tempo change is copied; every other piece goes through the
        // stretcher.
        return piece.plain() ? copy(piece) : stretch(piece);
    }

private:
    ExportRenderResult copy(const ExportPiece& piece)
    {
        // One second of interleaved samples per read: 88200 floats at 44100 Hz stereo.
        std::vector<float> buffer(size_t(rate) * size_t(channels));
        std::int64_t left = piece.toFrame - piece.fromFrame;
        while (left > 0) {
            const std::int64_t want = std::min<std::int64_t>(left, rate);
            std::int64_t got = lvaudio::Read(stream, buffer.data(), want);
            if (got <= 0) break;  // the stream ended early: the piece ends here
            // The writer applies the volume, and a failed write ends the whole export.
            if (!writer.write(buffer.data(), got, settings.volume)) return ExportRenderResult::WriteFailed;
            left -= got;
            // Progress counts written frames against totalFrames, which comes from the plan's
            // output frames.
            if (!advance(got)) return ExportRenderResult::Cancelled;
        }
        return ExportRenderResult::Ok;
    }

    ExportRenderResult stretch(const ExportPiece& piece)
    {
        PieceInput input;
        input.stream = stream;
        input.channels = channels;
        input.framesLeft = piece.toFrame - piece.fromFrame;
        // The read callback gets &input, so input must outlive the instance, which is released
        // before this method returns.
        StretchInstance* instance =
            StretchCreate(settings.lambda, settings.quality, channels, float(rate), readPieceInput, &input);
        if (!instance) {
            LV_ERROR("Cannot create the time-stretch instance for the export");
            return ExportRenderResult::StretchFailed;
        }
        // Pitch is stored in hundredths of a semitone and tempo in hundredths of a percent: pitch
        // 150 is 1.5 semitones, and tempo 12500 is 125.
        StretchSetPropertyValue(kStretchPropertyPitchRatio,
                                PitchFactorFromSemitones(piece.values.pitch / 100.0, settings.tuningCents), instance);
        StretchSetPropertyValue(kStretchPropertyTimeRatio, TimeFactorFromTempo(piece.values.tempo / 100.0), instance);
        StretchSetPropertyValue(kStretchPropertyFormantRatio, settings.formantFactor, instance);

        std::vector<float> planar(size_t(rate) * size_t(channels));
        std::vector<float*> outputs(static_cast<size_t>(channels));
        // Each channel's output array is its own one-second slice of planar.
        for (int c = 0; c < channels; ++c) outputs[size_t(c)] = planar.data() + size_t(c) * size_t(rate);
        std::vector<float> interleaved(planar.size());

        ExportRenderResult result = ExportRenderResult::Ok;
        // The output length is fixed in advance from the tempo, and the loop stops there even if
        // the library could give more.
        const std::int64_t target = piece.outputFrames();
        std::int64_t produced = 0;
        while (produced < target) {
            const int request = int(std::min<std::int64_t>(target - produced, rate));
            const int n = StretchProcess(outputs.data(), request, instance);
            // No output means the library has run dry; the missing frames are filled with silence
            // below.
            if (n <= 0) break;
            for (int i = 0; i < n; ++i) {
                for (int c = 0; c < channels; ++c) interleaved[size_t(i) * channels + c] = outputs[size_t(c)][i];
            }
            if (!writer.write(interleaved.data(), n, settings.volume)) {
                result = ExportRenderResult::WriteFailed;
                break;
            }
            produced += n;
            if (!advance(n)) {
                result = ExportRenderResult::Cancelled;
                break;
            }
        }
        // Released on every way out of the loop, including a write failure and a cancel.
        StretchRelease(instance);
        // The library ends within a few frames of the exact length: the piece
        // is held to it, so the pieces after it stay in time.
        if (result == ExportRenderResult::Ok && produced < target && !writer.writeSilence(target - produced))
            result = ExportRenderResult::WriteFailed;
        return result;
    }

    bool advance(std::int64_t frames)
    {
        done += frames;
        // Without a host the render never cancels; the fraction is capped at 1.
        return !host || host->exportProgress(std::min(1.0, double(done) / double(totalFrames)));
    }

    lvaudio::Handle stream;
    int rate;
    int channels;
    const ExportRenderSettings& settings;
    ExportRenderHost* host;
    ExportWavWriter& writer;
    std::int64_t totalFrames;
    std::int64_t done = 0;
};


}  // namespace

ExportRenderResult RenderExport(const QString& source, const QString& target, const QVector<ExportPiece>& plan,
                                const ExportRenderSettings& settings, ExportRenderHost* host)
{
    LV_DEBUG("Starting...");
    lvaudio::Handle stream = lvaudio::OpenDecoder(source);
    lvaudio::ChannelInfo info;
    // Only mono or stereo sources with a positive rate are rendered; the decoder is freed on
    // refusal.
    if (!stream || !lvaudio::GetInfo(stream, &info) || info.channels < 1 || info.channels > 2 || info.rate <= 0) {
        if (stream) lvaudio::Free(stream);
        return ExportRenderResult::SourceFailed;
    }
    // A file beside the target that nobody else uses, held while it is written.
    HeldTemporary held;
    const QString temporary =
        held.create(QFileInfo(target).absolutePath(), QStringLiteral(".lvexport-"), QStringLiteral(".wav"))
            ? held.path()
            : QString();
    ExportWavWriter writer;
    // The writer opens the temporary file at the source's rate and channel count; if either step
    // fails, the temporary file is removed before returning.
    if (temporary.isEmpty() || !writer.open(temporary, info.rate, info.channels, ExportWavWriter::subtypeOf(source))) {
        held.remove();
        lvaudio::Free(stream);
        return ExportRenderResult::TargetFailed;
    }

    // The pass count is clamped to 0..100. With zero passes nothing is rendered, yet the file is
    // still closed and committed.
    const int passes = std::clamp(settings.passes, 0, 100);
    // The progress total covers all passes, so the fraction rises once across the whole export.
    Render render(stream, info, settings, host, writer, ExportPlanOutputFrames(plan) * passes);
    ExportRenderResult result = ExportRenderResult::Ok;
    // A failing piece ends its pass, and the loop condition also skips every later pass.
    for (int pass = 0; pass < passes && result == ExportRenderResult::Ok; ++pass) {
        for (const ExportPiece& piece : plan) {
            result = render.piece(piece);
            if (result != ExportRenderResult::Ok) break;
        }
    }
    // Effects are removed and the stream freed before the writer closes, whatever the result.
    if (host) host->removeExportEffects(stream);
    lvaudio::Free(stream);

    // A close failure counts only when nothing failed earlier, so the first cause is the one
    // returned.
    if (!writer.close() && result == ExportRenderResult::Ok) result = ExportRenderResult::WriteFailed;
    // Whatever else the file takes (the song's tags) goes into it before it
    // takes the target's place: the target is never changed in place.
    if (result == ExportRenderResult::Ok && host) host->finishExportFile(temporary);
    if (result == ExportRenderResult::Ok && !held.commit(target)) result = ExportRenderResult::TargetFailed;
    // On any failure, including a failed commit, the temporary file is removed.
    if (result != ExportRenderResult::Ok) held.remove();
    LV_DEBUG("Done");
    return result;
}
