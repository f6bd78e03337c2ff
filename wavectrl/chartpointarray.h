// The points of a series with their cached x and y ranges, sorted by x, by y
// or not at all, with a binary search over the sort key.
#pragma once

#include <cstdint>
#include <vector>

struct ChartPoint {
    int32_t x;
    int16_t y;
};

// The x and y ranges of one run of consecutive points (the last run may be
// shorter): a whole run that falls on one screen column is taken at once.
struct ChartPointBlock {
    int32_t xMin, xMax;
    int16_t yMin, yMax;
};

class ChartPointArray {
public:
    explicit ChartPointArray(int initialCapacity);

    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }
    ChartPoint* At(int index);
    const ChartPoint* At(int index) const;
    bool GetXMinMax(double* min, double* max) const;
    bool GetYMinMax(double* min, double* max) const;

    // Replaces the points by x[i], y[i] (count n; null arrays with n 0 empty it).
    void Load(const int* x, const short* y, int n);
    // 1 sorted by x, 2 sorted by y, anything else unsorted; sorts at once.
    void SetOrdering(int ordering);
    int GetOrdering() const { return m_ordering; }
    void RecalcMinMax();

    // The ranges of points [k * size, (k + 1) * size) for the block sizes
    // 16, 256 and 4096 (levels 0, 1, 2), kept by Load and SetOrdering (a
    // point changed through At is not counted). A column thousands of points
    // wide is taken in a few blocks of the upper levels.
    static constexpr int kBlockSize = 16;
    static constexpr int kBlockLevels = 3;
    static constexpr int BlockSize(int level) { return kBlockSize << (4 * level); }
    const std::vector<ChartPointBlock>& Blocks(int level = 0) const { return m_blocks[level]; }

    // Binary search on the sort key between lo and hi.
    int FindIndex(int lo, int hi, double key) const;
    // The indexes whose key lies in [a, b]; false when empty.
    bool IndexRange(double a, double b, int* first, int* last) const;

private:
    void Sort();
    void RebuildBlocks();
    double KeyOf(int index) const;

    double m_xMin = 0, m_xMax = 0, m_yMin = 0, m_yMax = 0;
    std::vector<ChartPoint> m_points;
    std::vector<ChartPointBlock> m_blocks[kBlockLevels];
    int m_capacity;
    int m_count = 0;
    int m_initialCapacity;
    int m_ordering = 1;
};
