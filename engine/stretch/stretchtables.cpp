#include "stretchtables.h"

#include <mutex>

const float* StretchWelchTable()
{
    static float table[kStretchWelchSize];
    static std::once_flag once;
    std::call_once(once, [] {
        for (int k = 0; k < kStretchWelchSize; ++k) {
            double x = (k - 2048) * 0.00048828125;
            table[k] = static_cast<float>(1.0 - x * x);
        }
    });
    return table;
}

void StretchMakeNoiseTable(int8_t* table)
{
    // A fixed-seed linear congruential generator giving draws in 0..32767, so the
    // table (and with it the output) never depends on the clock or on RAND_MAX.
    uint32_t state = 0x2545F491u;
    auto draw = [&state]() {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    };
    for (int i = 0; i < kStretchNoiseSize; ++i) {
        double sum = 0.0;
        for (int r = 0; r < 12; ++r) sum += draw() * 3.0518509e-05;
        table[i] = static_cast<int8_t>(static_cast<int>(sum * 0.08333333333333333 * 16.0));
    }
}

void StretchMakeSemitoneTable(float* table)
{
    for (int i = 0; i < kStretchSemitoneCount; ++i)
        table[i] = static_cast<float>(13.75 * std::pow(2.0, i * 0.08333333333333333));
}
