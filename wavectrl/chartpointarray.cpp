/*
 * Holds chart points (int x, short y) in a buffer that only grows, with m_count telling how many
 * are live. Depending on the ordering they stay in load order or are stably sorted by x or by y,
 * and IndexRange finds index bounds by binary search on that key. Load and SetOrdering each
 * re-sort and rebuild a pyramid of min/max blocks: level 0 sums up kBlockSize consecutive points,
 * each level above 16 blocks of the one below. The overall bounds are recomputed by Load only, as
 * reordering cannot change them.
 */
#include "chartpointarray.h"

#include <algorithm>

// A negative capacity counts as 0; the buffer starts filled with default points.
ChartPointArray::ChartPointArray(int initialCapacity)
    : m_points(std::max(0, initialCapacity)),
      m_capacity(std::max(0, initialCapacity)),
      m_initialCapacity(m_capacity) {}

ChartPoint* ChartPointArray::At(int index) {
    return (index >= 0 && index < m_count) ? &m_points[index] : nullptr;
}

const ChartPoint* ChartPointArray::At(int index) const {
    return (index >= 0 && index < m_count) ? &m_points[index] : nullptr;
}

bool ChartPointArray::GetXMinMax(double* min, double* max) const {
    if (m_count == 0) return false;
    if (min) *min = m_xMin;
    if (max) *max = m_xMax;
    return true;
}

bool ChartPointArray::GetYMinMax(double* min, double* max) const {
    if (m_count == 0) return false;
    if (min) *min = m_yMin;
    if (max) *max = m_yMax;
    return true;
}

void ChartPointArray::Load(const int* x, const short* y, int n) {
    // A negative count, or a positive one with a null array, loads nothing.
    if (n < 0 || (n > 0 && (!x || !y))) n = 0;
    if (n > m_capacity) {
        // A larger load replaces the buffer with one exactly n long; a smaller one reuses it, so
        // the buffer never shrinks.
        std::vector<ChartPoint>(n).swap(m_points);
        m_capacity = n;
    }
    for (int i = 0; i < n; ++i) m_points[i] = ChartPoint{x[i], y[i]};
    m_count = n;
    // Sorting must come before the blocks, which sum up consecutive points in their sorted order.
    Sort();
    RecalcMinMax();
    RebuildBlocks();
}

void ChartPointArray::SetOrdering(int ordering) {
    m_ordering = ordering;
    Sort();
    RebuildBlocks();
}

void ChartPointArray::RebuildBlocks() {
    auto widen = [](ChartPointBlock* b, const ChartPointBlock& part) {
        b->xMin = std::min(b->xMin, part.xMin);
        b->xMax = std::max(b->xMax, part.xMax);
        b->yMin = std::min(b->yMin, part.yMin);
        b->yMax = std::max(b->yMax, part.yMax);
    };
    std::vector<ChartPointBlock>& base = m_blocks[0];
    // Rounded up, so the last block may be partial; with no points there are no blocks and
    // m_points[from] is never read.
    base.resize(size_t((m_count + kBlockSize - 1) / kBlockSize));
    for (size_t k = 0; k < base.size(); ++k) {
        const int from = int(k) * kBlockSize, to = std::min(m_count, from + kBlockSize);
        ChartPointBlock b{m_points[from].x, m_points[from].x, m_points[from].y, m_points[from].y};
        for (int i = from + 1; i < to; ++i) widen(&b, ChartPointBlock{m_points[i].x, m_points[i].x, m_points[i].y, m_points[i].y});
        base[k] = b;
    }
    // Each upper block spans 16 blocks of the level below.
    for (int level = 1; level < kBlockLevels; ++level) {
        const std::vector<ChartPointBlock>& below = m_blocks[level - 1];
        std::vector<ChartPointBlock>& blocks = m_blocks[level];
        // Rounded up: 40 blocks below give 3 blocks here, spanning 16, 16 and 8.
        blocks.resize((below.size() + 15) / 16);
        for (size_t k = 0; k < blocks.size(); ++k) {
            const size_t from = k * 16, to = std::min(below.size(), from + 16);
            ChartPointBlock b = below[from];
            for (size_t i = from + 1; i < to; ++i) widen(&b, below[i]);
            blocks[k] = b;
        }
    }
}

void ChartPointArray::Sort() {
    auto begin = m_points.begin(), end = m_points.begin() + m_count;
    // Stable, so points with equal keys keep their load order; any other ordering leaves load
    // order as it is.
    if (m_ordering == 1)
        std::stable_sort(begin, end, [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
    else if (m_ordering == 2)
        std::stable_sort(begin, end, [](const ChartPoint& a, const ChartPoint& b) { return a.y < b.y; });
}

void ChartPointArray::RecalcMinMax() {
    if (m_count == 0) return;
    m_xMin = m_xMax = m_points[0].x;
    m_yMin = m_yMax = m_points[0].y;
    for (int i = 1; i < m_count; ++i) {
        const ChartPoint& p = m_points[i];
        m_xMin = std::min<double>(m_xMin, p.x);
        m_xMax = std::max<double>(m_xMax, p.x);
        m_yMin = std::min<double>(m_yMin, p.y);
        m_yMax = std::max<double>(m_yMax, p.y);
    }
}

double ChartPointArray::KeyOf(int index) const {
    if (m_ordering == 1) return m_points[index].x;
    if (m_ordering == 2) return m_points[index].y;
    return 0.0;
}

// Narrows [lo, hi] by halving and stops next to where `key` falls, at either neighbour: keys 1, 3,
// 5, 7 give index 2 for key 4 and index 0 for key 2; with hi below lo it returns lo.
int ChartPointArray::FindIndex(int lo, int hi, double key) const {
    lo = std::max(lo, 0);
    hi = std::min(hi, m_count - 1);
    if (hi < lo) return lo;
    for (;;) {
        const int mid = lo + (hi - lo) / 2;
        if (KeyOf(mid) > key) {
            if (lo >= mid) return lo;
            hi = mid - 1;
        } else {
            if (mid >= hi) return hi;
            lo = mid + 1;
        }
    }
}

bool ChartPointArray::IndexRange(double a, double b, int* first, int* last) const {
    if (m_count == 0) return false;
    int f = 0, l = m_count - 1;
    if (m_ordering == 1 || m_ordering == 2) {
        f = FindIndex(0, m_count - 1, a);
        // The second search starts at f, so l is never below f; unsorted points give the whole
        // array.
        l = FindIndex(f, m_count - 1, b);
    }
    if (first) *first = f;
    if (last) *last = l;
    return true;
}
