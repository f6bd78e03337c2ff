// The chord dictionary: chord types (a label suffix and 24 weights, bass then
// treble, relative to the root) from an optional "chord.dict" file or the
// built-in table of 18 types, expanded over the 12 roots (pitch classes count
// from A), followed by the no-chord entry "N". Every profile is normalised to
// unit root-mean-square. In the built-in table the note a seventh or sixth
// chord adds to its triad weighs 0.7 in the treble, the other notes 1.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace chordrec {

struct ChordDictionary {
    std::vector<std::string> names;
    std::vector<float> profiles;            // 24 per entry
    std::vector<std::vector<int>> notes;    // MIDI notes that spell each entry
    int size() const { return int(names.size()); }
};

struct ChordType {
    std::string suffix;
    std::vector<float> weights;  // 12 bass, then 12 treble, by semitones above the root
};

// The 18 plain suffixes followed by the 18 Harte suffixes.
std::vector<std::string> BuiltinChordTypeNames();
// 18 profiles of 24 weights.
std::vector<float> BuiltinChordProfiles();

// The folders searched for "chord.dict": VAMP_PATH split at ':', else the
// usual Vamp plug-in folders of this system.
std::vector<std::string> ChordDictionaryFolders();

// The most chord types a dictionary takes: 3,073 entries, whose decoding
// stays within a few tens of megabytes even for an hour of audio.
constexpr int kMaxChordTypes = 256;

// Reads the chord types of a "chord.dict" text. Lines whose numbers are not
// 24 finite values are rejected with a line on stderr; after kMaxChordTypes
// types the rest of the text is refused with one line on stderr.
std::vector<ChordType> ParseChordTypes(std::istream& in);
std::vector<ChordType> ParseChordTypes(const std::string& text);

// Expands chord types into the dictionary (without searching for a file).
ChordDictionary ExpandChordTypes(const std::vector<ChordType>& types, float boostN, float harte);

// Searches for "chord.dict" (reporting on stderr), falls back to the built-in
// types, and expands them.
ChordDictionary LoadChordDictionary(float boostN, float harte);

}  // namespace chordrec
