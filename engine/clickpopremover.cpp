#include "clickpopremover.h"

#include "editprogress.h"

#include <algorithm>

ClickPopRemover::ClickPopRemover(float* buffer_, qint64 sampleCount_, int threshold_, int maxSpikeWidth_,
                                 int sampleRate_, CEditProgress* progress_)
    : buffer(buffer_),
      sampleCount(sampleCount_),
      sampleRate(sampleRate_),
      threshold(threshold_),
      maxSpikeWidth(maxSpikeWidth_),
      progress(progress_)
{
}

void ClickPopRemover::setProgressShare(int index, int count)
{
    shareCount = std::max(count, 1);
    shareIndex = std::clamp(index, 0, shareCount - 1);
}

int ClickPopRemover::passWidth(int maxSpikeWidth, int pass)
{
    int wrc = maxSpikeWidth / 4;
    for (int i = 0; i < pass && wrc >= 1; ++i) wrc /= 2;
    return wrc >= 1 ? maxSpikeWidth / wrc : 0;
}

bool ClickPopRemover::process()
{
    int passes = 0;
    while (passWidth(maxSpikeWidth, passes) > 0) ++passes;
    if (buffer && sampleCount > 0) {
        for (int pass = 0; pass < passes; ++pass) {
            if (!processPass(passWidth(maxSpikeWidth, pass), pass, passes)) return false;
        }
    }
    return reportProgress(100);
}

void ClickPopRemover::repair(qint64 left, qint64 right)
{
    // A burst that starts at the first sample has no clean sample before it:
    // it takes the level after it.
    const float rv = buffer[right];
    const float lv = left > 0 ? buffer[left] : rv;
    const float span = static_cast<float>(right - left);
    for (qint64 j = left; j < right; ++j) {
        buffer[j] = (lv * static_cast<float>(right - j) + rv * static_cast<float>(j - left)) / span;
    }
}

bool ClickPopRemover::processPass(int width, int pass, int passes)
{
    const qint64 n = sampleCount;
    const qint64 half = separation / 2;
    const float* x = buffer;
    auto square = [x](qint64 i) { return static_cast<double>(x[i]) * x[i]; };
    // Running sums over the surrounding window [c - half, c + half) and the
    // short window [c, c + width), both cut at the buffer's ends.
    double around = 0.0, shortSum = 0.0;
    auto recompute = [&](qint64 c) {
        around = 0.0;
        for (qint64 i = std::max<qint64>(0, c - half); i < std::min(n, c + half); ++i) around += square(i);
        shortSum = 0.0;
        for (qint64 i = c; i < std::min(n, c + width); ++i) shortSum += square(i);
    };
    recompute(0);

    // Progress after every ten seconds of samples, as a share of all passes.
    qint64 chunk = static_cast<qint64>(std::max(sampleRate, 1)) * 10;
    if (chunk % 8192) chunk += 8192 - chunk % 8192;

    const float factor = static_cast<float>(threshold) / 10.0f;
    qint64 left = -1;
    for (qint64 c = 0; c < n; ++c) {
        if (c > 0 && c % 8192 == 0) recompute(c);  // keeps rounding drift of the running sums away
        const qint64 aroundCount = std::min(n, c + half) - std::max<qint64>(0, c - half);
        const qint64 shortCount = std::min(n, c + width) - c;
        const float ms = static_cast<float>(around / static_cast<double>(aroundCount));
        const float msw = static_cast<float>(shortSum / static_cast<double>(shortCount));
        if (msw > 0.0f && msw >= factor * ms) {
            if (left < 0) left = c;
        } else if (left >= 0) {
            const qint64 right = std::min(c + width, n - 1);
            if (c - left <= 2 * static_cast<qint64>(width) && right > left) {
                repair(left, right);
                recompute(c);
            }
            left = -1;
        }
        // Slide both windows by one sample.
        if (c + half < n) around += square(c + half);
        if (c - half >= 0) around -= square(c - half);
        shortSum -= square(c);
        if (c + width < n) shortSum += square(c + width);

        if ((c + 1) % chunk == 0) {
            const qint64 done = static_cast<qint64>(pass) * n + c + 1;
            if (!reportProgress(static_cast<int>(done * 100 / (static_cast<qint64>(passes) * n)))) return false;
        }
    }
    // A short burst that reaches the last sample: hold the level before it.
    if (left > 0 && n - left <= 2 * static_cast<qint64>(width)) {
        std::fill(buffer + left, buffer + n, buffer[left]);
    }
    return true;
}

bool ClickPopRemover::reportProgress(int percent)
{
    if (!progress) return true;
    return progress->editProgress((shareIndex * 100 + std::clamp(percent, 0, 100)) / shareCount);
}
