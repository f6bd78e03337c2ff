// Splits one line of text into words: words are separated by blanks (the space
// character only); a word that starts with a double quote runs to the next
// double quote, so it may hold blanks.
#pragma once

struct Tokenizer {
    int count = 0;              // number of words found
    char** words = nullptr;     // each word, NUL-terminated
    int* lengths = nullptr;     // length of each word in bytes
    int* starts = nullptr;      // offset of the word's first byte (after an opening quote)
    int* ends = nullptr;        // offset of the byte that ended the word (blank, closing quote or NUL)
    int capacity = 0;           // entries of the four arrays (grows by 10)

    Tokenizer() = default;
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;
    ~Tokenizer() { Release(); }

    // Fills the record from a NUL-terminated line (earlier contents are released first).
    void Split(const char* line);
    // Frees every word and the arrays; the record can be split again.
    void Release();
};
