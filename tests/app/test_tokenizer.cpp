/*
 * Tests Tokenizer::Split, which breaks a line into words recorded in parallel arrays (words,
 * lengths, starts, ends) with a count and a capacity. Spaces separate words, while tabs and quotes
 * inside a word stay part of it. A word that opens with a double quote runs to the next quote or
 * to the end of the line. One Tokenizer is reused across Split calls, and its arrays grow as
 * needed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tokenizer.h"

namespace {
// Copies each word by pointer and recorded length, so the check does not depend on how words are
// terminated.
std::vector<std::string> words(const Tokenizer& t)
{
    std::vector<std::string> out;
    for (int i = 0; i < t.count; ++i) out.emplace_back(t.words[i], size_t(t.lengths[i]));
    return out;
}
}  // namespace

TEST(Tokenizer, SplitsLinesAsTheTextFormatsNeed)
{
    struct Case {
        const char* line;
        std::vector<std::string> expected;
    };
    // A quote inside a word is kept. A quoted word ends at its closing quote even when no space
    // follows, and a quoted empty word still counts.
    const Case cases[] = {
        {"a  b", {"a", "b"}},
        {"", {}},
        {"     ", {}},
        {"audio \"/home/me/My Song.wav\" 12", {"audio", "/home/me/My Song.wav", "12"}},
        {"name \"no closing quote here", {"name", "no closing quote here"}},
        {"\"\"", {""}},
        {"ab\"c d", {"ab\"c", "d"}},
        {"\"x y\"z", {"x y", "z"}},
        {"tab\tinside word", {"tab\tinside", "word"}},
        {"  lead and trail  ", {"lead", "and", "trail"}},
        {"j\xc3\xb6s\xc3\xa9 \"\xc3\xa4 \xc3\xb6\"", {"j\xc3\xb6s\xc3\xa9", "\xc3\xa4 \xc3\xb6"}},
    };
    for (const Case& c : cases) {
        Tokenizer t;
        t.Split(c.line);
        EXPECT_EQ(words(t), c.expected) << "line: [" << c.line << "]";
    }
}

TEST(Tokenizer, RecordsOffsetsOfQuotedWords)
{
    Tokenizer t;
    t.Split("key \"a b\" 7");
    ASSERT_EQ(t.count, 3);
    // In `key "a b" 7`, the opening quote is at 4, so the word starts at 5 and ends at the closing
    // quote at 8; "7" spans 10 to 11.
    EXPECT_EQ(t.starts[1], 5);  // after the opening quote
    EXPECT_EQ(t.ends[1], 8);    // the closing quote
    EXPECT_EQ(t.starts[2], 10);
    EXPECT_EQ(t.ends[2], 11);   // the terminating NUL
}

TEST(Tokenizer, GrowsWithoutLimitAndHandlesHostileLines)
{
    Tokenizer t;
    t.Split("1 2 3 4 5 6 7 8 9 10 11");
    EXPECT_EQ(t.count, 11);
    // Capacity is 20 after 11 words and 30 after 21 words on the same Tokenizer, so it grows and
    // is not reset between calls.
    EXPECT_EQ(t.capacity, 20);
    t.Split("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21");
    EXPECT_EQ(t.count, 21);
    EXPECT_EQ(t.capacity, 30);

    // Far more words than a 16-bit count could hold, and one word longer than 64 KiB.
    std::string many;
    for (int i = 0; i < 70000; ++i) many += "w ";
    t.Split(many.c_str());
    EXPECT_EQ(t.count, 70000);
    std::string longWord(100000, 'x');
    t.Split(("k " + longWord).c_str());
    ASSERT_EQ(t.count, 2);
    EXPECT_EQ(t.lengths[1], 100000);
    // A null line gives zero words rather than a failure.
    t.Split(nullptr);
    EXPECT_EQ(t.count, 0);
}
