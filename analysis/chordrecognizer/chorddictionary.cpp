// Chord types, the "chord.dict" reader and the expansion over the 12 roots.
#include "chorddictionary.h"

#include "regularfile.h"

#include <ext/stdio_filebuf.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace chordrec {

namespace {

// Index r here is also row r of kBassNames, and ExpandChordTypes counts both from the same root,
// so the two orders must stay the same.
const char* const kRootNames[12] = {"A", "Bb", "B", "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab"};

// Plain bass names of a slash chord, by root and semitones above it.
const char* const kBassNames[12][12] = {
    {"A", "", "B", "C", "C#", "D", "", "E", "", "F#", "G", "G#"},
    {"Bb", "", "C", "Db", "D", "Eb", "", "F", "", "G", "Ab", "A"},
    {"B", "", "C#", "D", "D#", "E", "", "F#", "", "G#", "A", "A#"},
    {"C", "", "D", "Eb", "E", "F", "", "G", "", "A", "Bb", "B"},
    {"C#", "", "D#", "E", "E#", "F#", "", "G#", "", "A#", "B", "B#"},
    {"D", "", "E", "F", "F#", "G", "", "A", "", "B", "C", "C#"},
    {"Eb", "", "F", "Gb", "G", "Ab", "", "Bb", "", "C", "Db", "D"},
    {"E", "", "F#", "G", "G#", "A", "", "B", "", "C#", "D", "D#"},
    {"F", "", "G", "Ab", "A", "Bb", "", "C", "", "D", "Eb", "E"},
    {"F#", "", "G#", "A", "A#", "B", "", "C#", "", "D#", "E", "E#"},
    {"G", "", "A", "Bb", "B", "C", "", "D", "", "E", "F", "F#"},
    {"Ab", "", "Bb", "Cb", "C", "Db", "", "Eb", "", "F", "Gb", "G"},
};
// Used instead of kBassNames when harte is non-zero, with the same columns of semitones above the
// root.
const char* const kHarteBassNames[12] = {"1", "", "2", "b3", "3", "4", "", "5", "", "6", "b7", "7"};

// The treble weight of the note a seventh or sixth chord adds to its triad.
// Weighed like the other notes, the added note had to sound at about half
// the level of the triad's notes before the chord won over the triad, and a
// seventh voiced low or inside the chord often sounds weaker. Sevenths and
// sixths weigh alike, so Am7 and C6 (the same notes) part by their bass.
constexpr float kAddedNoteWeight = 0.7f;

// Entries with the same name but a different bass set are separate types. The first two "" entries
// differ only in whether the root has bass weight.
struct BuiltinType {
    const char* plain;
    const char* harte;
    std::vector<int> bass;    // semitones with weight 1 in the bass half
    std::vector<int> treble;  // semitones with weight 1 in the treble half
    int added = -1;           // a semitone with kAddedNoteWeight in the treble half
};

// This is built once on first use. Its order fixes the order of both BuiltinChordTypeNames and
// BuiltinChordProfiles, which LoadChordDictionary pairs by index.
const std::vector<BuiltinType>& BuiltinTypes()
{
    static const std::vector<BuiltinType> types = {
        {"", "", {0}, {0, 4, 7}},
        {"", "", {}, {0, 4, 7}},
        {"m", ":min", {0}, {0, 3, 7}},
        {"m", ":min", {}, {0, 3, 7}},
        {"m7b5", ":hdim7", {10}, {0, 3, 6, 10}},
        {"m7b5", ":hdim7", {0}, {0, 3, 6, 10}},
        {"6", ":maj6", {0}, {0, 4, 7}, 9},
        {"7", ":7", {0}, {0, 4, 7}, 10},
        {"maj7", ":maj7", {0}, {0, 4, 7}, 11},
        {"m7", ":min7", {0}, {0, 3, 7}, 10},
        {"m6", ":min6", {0}, {0, 3, 7}, 9},
        {"", "", {4}, {0, 4, 7}},
        {"", "", {7}, {0, 4, 7}},
        {"dim", ":dim", {0}, {0, 3, 6}},
        {"aug", ":aug", {0}, {0, 4, 8}},
        {"", "", {2}, {0, 4, 7}},
        {"", "", {10}, {0, 4, 7}},
        {"7", ":7", {4}, {0, 4, 7}, 10},
    };
    return types;
}

// Commas, semicolons, spaces and tabs only separate, "=" is a token of its own, and empty tokens
// are dropped. For example, "m = 1,0;0" gives "m", "=", "1", "0", "0".
std::vector<std::string> SplitTokens(const std::string& line)
{
    std::vector<std::string> tokens;
    std::string current;
    auto flush = [&]() {
        if (!current.empty())
            tokens.push_back(current);
        current.clear();
    };
    for (char ch : line) {
        if (ch == ',' || ch == ';' || ch == ' ' || ch == '\t') {
            flush();
        } else if (ch == '=') {
            flush();
            tokens.push_back("=");
        } else {
            current += ch;
        }
    }
    flush();
    return tokens;
}

// A finite decimal number, or nothing.
bool ParseWeight(const std::string& token, float* value)
{
    const char* begin = token.c_str();
    char* end = nullptr;
    errno = 0;
    // The whole token must be consumed, so "1.0x" and "" are refused, and so are inf and nan.
    const float v = std::strtof(begin, &end);
    if (end == begin || *end != '\0' || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

}  // namespace

// Lists all plain names and then all Harte names, so the Harte name of type i sits at typeCount +
// i.
std::vector<std::string> BuiltinChordTypeNames()
{
    std::vector<std::string> names;
    for (const BuiltinType& t : BuiltinTypes())
        names.push_back(t.plain);
    for (const BuiltinType& t : BuiltinTypes())
        names.push_back(t.harte);
    return names;
}

// Builds 24 weights per type, 0–11 for the bass and 12–23 for the treble, and appends them one
// type after another. For example, the "7" type gets bass[0] = 1, treble 0, 4 and 7 = 1, and
// treble 10 = 0.7.
std::vector<float> BuiltinChordProfiles()
{
    std::vector<float> profiles;
    for (const BuiltinType& t : BuiltinTypes()) {
        std::vector<float> weights(24, 0.0f);
        for (int s : t.bass)
            weights[s] = 1.0f;
        for (int s : t.treble)
            weights[12 + s] = 1.0f;
        if (t.added >= 0)
            weights[12 + t.added] = kAddedNoteWeight;
        profiles.insert(profiles.end(), weights.begin(), weights.end());
    }
    return profiles;
}

std::vector<std::string> ChordDictionaryFolders()
{
    std::vector<std::string> folders;
    // VAMP_PATH is split at ":" and empty parts are skipped. If it yields any folder, only those
    // folders are searched.
    const char* env = std::getenv("VAMP_PATH");
    if (env && *env) {
        std::string path(env), part;
        std::istringstream in(path);
        while (std::getline(in, part, ':'))
            if (!part.empty())
                folders.push_back(part);
        if (!folders.empty())
            return folders;
    }
    if (const char* home = std::getenv("HOME"))
        folders.push_back(std::string(home) + "/vamp");
    if (const char* home = std::getenv("HOME"))
        folders.push_back(std::string(home) + "/.vamp");
    folders.push_back("/usr/local/lib/vamp");
    folders.push_back("/usr/lib/vamp");
    return folders;
}

std::vector<ChordType> ParseChordTypes(const std::string& text)
{
    std::istringstream in(text);
    return ParseChordTypes(in);
}

// A line ending in "\r" is trimmed, and blank lines and lines starting with "#" are skipped.
std::vector<ChordType> ParseChordTypes(std::istream& in)
{
    std::vector<ChordType> types;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> tokens = SplitTokens(line);
        ChordType type;
        size_t first = 0;
        // A line that starts with a name takes it as the suffix, and its weights start two tokens
        // later. A line that starts with "=" has an empty suffix.
        if (!tokens.empty() && tokens[0] != "=") {
            type.suffix = tokens[0];
            first = 2;  // the suffix and the "=" after it
        } else {
            first = 1;
        }
        bool valid = true;
        // The first token that is not a number ends the line and marks it invalid.
        for (size_t i = first; i < tokens.size() && valid; ++i) {
            float v = 0;
            valid = ParseWeight(tokens[i], &v);
            type.weights.push_back(v);
        }
        if (!valid || type.weights.size() != 24) {
            std::cerr << "[Chord Recognizer] chord.dict line " << lineNumber
                      << " ignored: it needs 24 finite numbers" << std::endl;
            continue;
        }
        // Only valid lines count toward the limit. The first valid line past it stops the reading.
        if (int(types.size()) == kMaxChordTypes) {
            std::cerr << "[Chord Recognizer] chord.dict holds more than " << kMaxChordTypes
                      << " chord types: line " << lineNumber << " and the rest of the file are ignored" << std::endl;
            break;
        }
        types.push_back(type);
    }
    return types;
}

// Each type gives 12 chords, one per root, and their names, profiles and notes lists grow in step
// at the same index.
ChordDictionary ExpandChordTypes(const std::vector<ChordType>& types, float boostN, float harte)
{
    ChordDictionary dict;
    for (const ChordType& type : types) {
        const float* b = type.weights.data();
        const float* t = b + 12;
        for (int r = 0; r < 12; ++r) {
            std::string bassName;
            // The bass name comes from the highest interval above the root with a bass weight over
            // 0.99. When there is none, the name has no slash and the root note comes first in
            // notes.
            for (int i = 1; i < 12; ++i)
                if (b[i] > 0.99f)
                    bassName = harte != 0 ? kHarteBassNames[i] : kBassNames[r][i];
            std::vector<int> notes;
            if (bassName.empty())
                notes.push_back(45 + r);
            std::vector<float> profile(24, 0.0f);
            for (int k = 0; k < 12; ++k) {
                // s is pitch k in semitones above root r, kept in 0..11 even though k − r can be
                // negative. For example, r = 3 (C) and k = 7 (E) give s = 4.
                const int s = ((k - r) % 12 + 12) % 12;
                if (b[s] == 1.0f) {
                    profile[k] = 1.0f;
                    notes.push_back(45 + k);
                } else {
                    // A bass weight that is not exactly 1 becomes 0.5 where the treble weight is
                    // exactly 1 for that semitone, and 0 otherwise.
                    profile[k] = t[s] == 1.0f ? 0.5f : 0.0f;
                }
            }
            for (int k = 0; k < 12; ++k) {
                const int s = ((k - r) % 12 + 12) % 12;
                profile[12 + k] = t[s];
                if (t[s] > 0)
                    notes.push_back(63 + (k + 6) % 12);
            }
            std::string name = kRootNames[r] + type.suffix;
            if (!bassName.empty())
                name += "/" + bassName;
            dict.names.push_back(name);
            dict.profiles.insert(dict.profiles.end(), profile.begin(), profile.end());
            dict.notes.push_back(notes);
        }
    }
    // The no-chord entry is always last, with bass 0.5 and treble 1 throughout and no notes.
    dict.names.push_back("N");
    for (int k = 0; k < 24; ++k)
        dict.profiles.push_back(k < 12 ? 0.5f : 1.0f);
    dict.notes.emplace_back();

    // Divides each profile by the root mean square of its 24 weights, which brings that value to
    // 1. For "N" the divisor is first divided by boostN + 1, so its value becomes boostN + 1, for
    // example 1.1 for boostN 0.1. An all-zero profile is left unchanged.
    const int count = dict.size();
    for (int c = 0; c < count; ++c) {
        float* w = dict.profiles.data() + size_t(c) * 24;
        float sum = 0;
        for (int k = 0; k < 24; ++k)
            sum += std::fabs(w[k]) * std::fabs(w[k]) / 24;
        float rms = std::sqrt(sum);
        if (c == count - 1)
            rms /= (boostN + 1);
        if (rms > 0)
            for (int k = 0; k < 24; ++k)
                w[k] /= rms;
    }
    return dict;
}

ChordDictionary LoadChordDictionary(float boostN, float harte)
{
    const std::vector<std::string> folders = ChordDictionaryFolders();
    std::vector<ChordType> types;
    bool found = false;
    // Folders are tried in order, and the first one holding a readable regular chord.dict ends the
    // search.
    for (size_t i = 0; i < folders.size() && !found; ++i) {
        const std::string path = folders[i] + "/chord.dict";
        std::cerr << "Looking for chord.dict in " << path << "...";
        // A regular file only: a FIFO of that name would hold the analysis for ever.
        FileKind kind = FileKind::Missing;
        const int fd = OpenRegularFile(path.c_str(), &kind);
        if (fd >= 0) {
            found = true;
            std::cerr << " success." << std::endl;
            // The buffer takes over fd, so nothing else closes it.
            __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::in | std::ios::binary);  // closes fd
            std::istream file(&buffer);
            types = ParseChordTypes(file);  // read as it goes: the refused rest is never held
        } else if (IsNotRegularFile(kind) && i + 1 < folders.size()) {
            std::cerr << " (not a regular file, not read) ..." << std::endl;
        } else if (i + 1 < folders.size()) {
            std::cerr << " (not found yet) ..." << std::endl;
        } else {
            std::cerr << "* WARNING: failed to find chord dictionary, using default chord dictionary."
                      << std::endl;
        }
    }

    if (found)
        std::cerr << "-----------------> " << types.size() << std::endl;
    // Falls back to the built-in types both when no file was found and when the file held no valid
    // line.
    if (types.empty()) {
        if (found)
            std::cerr << "[Chord Recognizer] no valid line in chord.dict, using the default chord dictionary"
                      << std::endl;
        const std::vector<std::string> names = BuiltinChordTypeNames();
        const std::vector<float> profiles = BuiltinChordProfiles();
        const size_t typeCount = BuiltinTypes().size();
        for (size_t i = 0; i < typeCount; ++i) {
            ChordType type;
            // Harte suffixes are chosen only when harte is exactly 1, while ExpandChordTypes picks
            // Harte bass names for any non-zero harte.
            type.suffix = names[harte == 1.0f ? typeCount + i : i];
            type.weights.assign(profiles.begin() + i * 24, profiles.begin() + (i + 1) * 24);
            types.push_back(type);
        }
    }
    return ExpandChordTypes(types, boostN, harte);
}

}  // namespace chordrec
