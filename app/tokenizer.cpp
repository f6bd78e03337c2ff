/*
 * Split walks the line once, skipping blanks and cutting each word at the next blank or, for a
 * word opened by a double quote, at the next quote (or at the line's end when none follows); each
 * word is copied into its own allocation and recorded in four parallel arrays that grow together.
 * Release frees all of it and is called first by Split.
 */
#include "tokenizer.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr int kGrowBy = 10;

template <typename T>
bool growArray(T*& array, int newCapacity)
{
    // On failure realloc leaves the old array in place, so the record keeps the words already
    // found.
    void* grown = std::realloc(array, sizeof(T) * size_t(newCapacity));
    if (!grown) return false;
    array = static_cast<T*>(grown);
    return true;
}
}  // namespace

void Tokenizer::Release()
{
    if (words) {
        for (int i = 0; i < count; ++i) std::free(words[i]);
    }
    std::free(words);
    std::free(lengths);
    std::free(starts);
    std::free(ends);
    words = nullptr;
    lengths = nullptr;
    starts = nullptr;
    ends = nullptr;
    count = 0;
    capacity = 0;
}

void Tokenizer::Split(const char* line)
{
    Release();
    if (!line) return;
    const size_t lineLength = std::strlen(line);
    size_t pos = 0;
    while (true) {
        while (line[pos] == ' ') ++pos;
        if (line[pos] == '\0') return;

        size_t start = pos;
        char delimiter = ' ';
        if (line[pos] == '"') {
            delimiter = '"';
            start = pos + 1;
        }
        const char* found = static_cast<const char*>(
            std::memchr(line + start, delimiter, lineLength - start));
        const size_t end = found ? size_t(found - line) : lineLength;

        if (count == capacity) {
            const int newCapacity = capacity + kGrowBy;
            if (!growArray(words, newCapacity) || !growArray(lengths, newCapacity) ||
                !growArray(starts, newCapacity) || !growArray(ends, newCapacity))
                return;  // out of memory: keep the words found so far
            capacity = newCapacity;
        }
        const size_t length = end - start;
        char* word = static_cast<char*>(std::malloc(length + 1));
        if (!word) return;
        std::memcpy(word, line + start, length);
        word[length] = '\0';
        words[count] = word;
        lengths[count] = int(length);
        starts[count] = int(start);
        ends[count] = int(end);
        ++count;

        // The last word ended at the terminating NUL, so nothing follows it.
        if (end >= lineLength) return;
        pos = end + 1;
    }
}
