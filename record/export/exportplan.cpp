/*
 * Turns the loops and the master values into an ordered list of frame ranges to render, and sums
 * their output length after tempo scaling. No audio is read.
 */
#include "exportplan.h"

#include <algorithm>
#include <cmath>

std::int64_t ExportPiece::outputFrames() const
{
    const std::int64_t in = std::max<std::int64_t>(0, toFrame - fromFrame);
    // A tempo of 10000 or a non-positive tempo keeps the length; at 20000, 44100 input frames give
    // 22050.
    if (values.tempo == 10000 || values.tempo <= 0) return in;
    return std::llround(double(in) * 10000.0 / double(values.tempo));
}

std::int64_t ExportFrameOf(double seconds, int rate, std::int64_t lengthFrames)
{
    if (!std::isfinite(seconds) || seconds <= 0 || rate <= 0) return 0;
    // Rounds to the nearest frame: at 44100 Hz, 1.5 s gives 66150. NaN, zero or negative seconds
    // give frame 0.
    const double frame = std::floor(double(rate) * seconds + 0.5);
    return frame >= double(lengthFrames) ? lengthFrames : std::int64_t(frame);
}

namespace {

ExportPiece pieceOf(const ExportSection& values, std::int64_t from, std::int64_t to, int number)
{
    ExportPiece piece;
    piece.fromFrame = from;
    // An inverted range becomes empty instead of negative.
    piece.toFrame = std::max(from, to);
    piece.values = values;
    piece.sectionNumber = number;
    return piece;
}

}  // namespace

QVector<ExportPiece> BuildExportPlan(int selector, const QVector<ExportSection>& loops,
                                     const ExportSection& master, std::int64_t lengthFrames, int rate)
{
    QVector<ExportPiece> plan;
    if (selector >= 0) {
        // An index out of range or an incomplete loop gives an empty plan.
        if (selector >= loops.size() || !loops[selector].complete) return plan;
        const ExportSection& loop = loops[selector];
        plan.append(pieceOf(loop, ExportFrameOf(loop.start, rate, lengthFrames),
                            ExportFrameOf(loop.end, rate, lengthFrames), selector + 1));
        return plan;
    }

    // Complete loops by start time; equal starts keep the store's order.
    QVector<int> order;
    for (int i = 0; i < loops.size(); ++i) {
        if (loops[i].complete) order.append(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return loops[a].start < loops[b].start; });

    std::int64_t at = 0;  // where the whole song has got to
    for (int n = 0; n < order.size(); ++n) {
        const ExportSection& loop = loops[order[n]];
        std::int64_t from = ExportFrameOf(loop.start, rate, lengthFrames);
        const std::int64_t to = ExportFrameOf(loop.end, rate, lengthFrames);
        if (selector == kExportEntireSong) {
            if (from > at) plan.append(pieceOf(master, at, from, -1));
            // A loop that starts inside the previous one is cut to start at at. A loop lying
            // wholly within it is skipped, and at never moves back.
            from = std::max(from, at);
            if (to <= from) continue;
            at = to;
        }
        // For kExportAllLoops, from is not adjusted, so overlapping loops each render in full.
        // Section numbers follow the sorted order.
        if (to > from) plan.append(pieceOf(loop, from, to, n + 1));
    }
    // The tail after the last loop gets the master values, and so does the whole song when no loop
    // is complete.
    if (selector == kExportEntireSong && at < lengthFrames) plan.append(pieceOf(master, at, lengthFrames, -1));
    return plan;
}

std::int64_t ExportPlanOutputFrames(const QVector<ExportPiece>& plan)
{
    std::int64_t total = 0;
    for (const ExportPiece& piece : plan) total += piece.outputFrames();
    return total;
}
