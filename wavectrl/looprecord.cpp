/*
 * Defines the loop store's limit and resets a record while keeping its count.
 */
#include "looprecord.h"

const int MaxLoopCount = 300;

void LoopRecord::Reset() {
    const int keptCount = count;
    *this = LoopRecord();
    count = keptCount;
}
