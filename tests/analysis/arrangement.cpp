// Arranging, rendering and "recording" the songs.
#include "arrangement.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "miditrack.h"
#include "songmaker.h"
#include "testsupport.h"

namespace lvtest {

namespace {

// Every position and length below is in these ticks, so a bar of n beats spans n × kBeat.
constexpr int kBeat = MidiTrack::kTicksPerBeat;

// The same numbers on every platform (the standard distributions are not).
class Dice {
public:
    // The seed is scrambled before it seeds mt19937, whose output sequence the standard fixes;
    // equal seeds therefore always give equal songs.
    explicit Dice(unsigned seed) : engine(seed * 2654435761u + 12345u) {}
    // Divides the 32-bit output by 2^32, giving a value in [0, 1).
    double uniform() { return double(engine()) / 4294967296.0; }
    // Modulo reduction; n of 0 or 1 gives 0.
    int below(int n) { return n <= 1 ? 0 : int(engine() % uint32_t(n)); }
    bool chance(double p) { return uniform() < p; }
    double gauss()
    {
        // The Box–Muller transform; u is floored at 1e-12 so the log never sees 0.
        const double u = std::max(1e-12, uniform()), v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
    }
    template <typename T>
    const T& pick(const std::vector<T>& list) { return list[size_t(below(int(list.size())))]; }

private:
    std::mt19937 engine;
};

enum Quality { Maj, Min, Dom7, Maj7, Min7 };

// Semitones above the chord's root: 3 tones for triads, 4 for the seventh chords.
std::vector<int> Intervals(Quality q)
{
    switch (q) {
    case Maj: return {0, 4, 7};
    case Min: return {0, 3, 7};
    case Dom7: return {0, 4, 7, 10};
    case Maj7: return {0, 4, 7, 11};
    case Min7: return {0, 3, 7, 10};
    }
    // Reached only for a value outside the enum.
    return {0, 4, 7};
}

struct Chord {
    int root;  // semitones above the tonic
    Quality quality;
};

struct Progression {
    const char* name;
    std::vector<Chord> chords;
};

const std::vector<Progression>& MajorProgressions()
{
    // Chord roots are in semitones above the tonic, so {7, Maj} is the major chord on the fifth
    // degree; the two blues entries have 12 chords, one per bar, and all others have 4.
    static const std::vector<Progression> list = {
        {"I-V-vi-IV", {{0, Maj}, {7, Maj}, {9, Min}, {5, Maj}}},
        {"I-vi-IV-V", {{0, Maj}, {9, Min}, {5, Maj}, {7, Maj}}},
        {"I-IV-vi-V", {{0, Maj}, {5, Maj}, {9, Min}, {7, Maj}}},
        {"vi-IV-I-V", {{9, Min}, {5, Maj}, {0, Maj}, {7, Maj}}},
        {"I-bVII-IV-I", {{0, Maj}, {10, Maj}, {5, Maj}, {0, Maj}}},
        {"ii7-V7-Imaj7-vi7", {{2, Min7}, {7, Dom7}, {0, Maj7}, {9, Min7}}},
        {"I-IV-I-V", {{0, Maj}, {5, Maj}, {0, Maj}, {7, Maj}}},
        {"I-iii-IV-V", {{0, Maj}, {4, Min}, {5, Maj}, {7, Maj}}},
        {"IV-I-V-vi", {{5, Maj}, {0, Maj}, {7, Maj}, {9, Min}}},
        {"blues I7-IV7-V7",
         {{0, Dom7}, {0, Dom7}, {0, Dom7}, {0, Dom7}, {5, Dom7}, {5, Dom7}, {0, Dom7}, {0, Dom7}, {7, Dom7},
          {5, Dom7}, {0, Dom7}, {7, Dom7}}},
    };
    return list;
}

const std::vector<Progression>& MinorProgressions()
{
    static const std::vector<Progression> list = {
        {"i-VI-III-VII", {{0, Min}, {8, Maj}, {3, Maj}, {10, Maj}}},
        {"i-iv-v-i", {{0, Min}, {5, Min}, {7, Min}, {0, Min}}},
        {"i-VII-VI-V", {{0, Min}, {10, Maj}, {8, Maj}, {7, Maj}}},
        {"i-iv-VII-III", {{0, Min}, {5, Min}, {10, Maj}, {3, Maj}}},
        {"i-VI-iv-V", {{0, Min}, {8, Maj}, {5, Min}, {7, Maj}}},
        {"i-III-VII-iv", {{0, Min}, {3, Maj}, {10, Maj}, {5, Min}}},
        {"VI-VII-i-i", {{8, Maj}, {10, Maj}, {0, Min}, {0, Min}}},
        {"i-IV (dorian)", {{0, Min}, {5, Maj}, {0, Min}, {5, Maj}}},
        {"i7-iv7-v7", {{0, Min7}, {5, Min7}, {7, Min7}, {0, Min7}}},
        {"minor blues",
         {{0, Min7}, {0, Min7}, {0, Min7}, {0, Min7}, {5, Min7}, {5, Min7}, {0, Min7}, {0, Min7}, {8, Dom7},
          {7, Dom7}, {0, Min7}, {7, Dom7}}},
    };
    return list;
}

// Groove, Offbeat and Swing are never chosen by the dice; a spec asks for
// them (busyTop, offbeat, swung).
enum Style { Pop, Ballad, Rock, Waltz, Funk, Shuffle, Groove, Offbeat, Swing };
const char* StyleName(Style s)
{
    static const char* names[] = {"pop", "ballad", "rock", "waltz", "funk", "shuffle", "busy top", "offbeat", "swing"};
    // Indexed by Style, so this array must keep the enum's order.
    return names[s];
}

const char* DrumName(int key)
{
    // Used for the description only; any key not listed reads as "snare".
    switch (key) {
    case 39: return "clap";
    case 40: return "snare";
    case 42: return "hi-hat";
    case 46: return "open hi-hat";
    case 54: return "tambourine";
    case 69: return "cabasa";
    case 70: return "maracas";
    case 82: return "shaker";
    default: return "snare";
    }
}

enum Comp { Block, Arpeggio, Strum, Stabs };

// The whole plan of one song, chosen from the seed.
struct Plan {
    Style style = Pop;
    int beatsPerBar = 4;
    int slotBars = 1;          // bars per chord (0: two chords per bar)
    const Progression* verse = nullptr;
    const Progression* chorus = nullptr;
    Comp comp = Block;
    int compProgram = 0;
    int padProgram = -1;       // none
    int bassProgram = 33;
    int bassPattern = 0;
    int melodyProgram = 73;
    bool swing = false;
    // The busy top of a Groove.
    int topKey = 42;           // drum key played on every step
    bool topSixteenths = false;
    int topVelocity = 100;
    int secondTopKey = -1;     // another, in eighths (none)
    int backbeatKey = 38;      // snare or clap on two and four
    int kickPattern = 0;
    int kickVelocity = 100;    // kick and snare, often softer than the top
    int offbeatAccent = 0;     // 0 even, 1 the beats louder, 2 an open hi-hat on each "and"
    // An Offbeat groove's kind; a Swing groove's drums (0 swung hi-hat,
    // 1 jazz ride, 2 shuffle on the snare) and where its "and" falls, as a
    // part of the beat (0.5 straight, 2/3 the triplet shuffle).
    ArrangementSpec::Offbeat offbeatKind = ArrangementSpec::Offbeat::None;
    int swingDrums = 0;
    double swingAt = 2.0 / 3.0;
};

// Semitones of the key's scale (natural minor for minor keys).
const std::vector<int>& Scale(bool minor)
{
    static const std::vector<int> major{0, 2, 4, 5, 7, 9, 11}, natural{0, 2, 3, 5, 7, 8, 10};
    return minor ? natural : major;
}

struct Writer {
    MidiTrack track;
    Dice& dice;
    double ticksPerMs;
    // A Gaussian offset of ms standard deviation, in ticks; at 120 bpm a beat lasts 500 ms, so
    // ticksPerMs is kBeat / 500.
    long jitter(double ms) { return long(std::lround(dice.gauss() * ms * ticksPerMs)); }
    // Uniform within ±spread, then clamped: vel(120) can draw up to 130 and becomes 127.
    int vel(int v, int spread = 10) { return std::clamp(v + dice.below(2 * spread + 1) - spread, 1, 127); }
    // A humanised note (time jitter in ms, velocity spread).
    void play(int channel, int key, int velocity, long start, long length, double ms = 7.0)
    {
        const long shift = jitter(ms);
        // The start never goes below 0; a late note is shortened by half its shift, and no note
        // lasts under 30 ticks.
        track.note(channel, key, vel(velocity), std::max(0L, start + shift), std::max(30L, length - shift / 2));
    }
};

// Chord tones as MIDI keys: the inversion whose middle lies nearest centre.
std::vector<int> Voicing(int tonic, const Chord& chord, int centre, int* previousMiddle)
{
    const std::vector<int> iv = Intervals(chord.quality);
    std::vector<int> best;
    double bestDistance = 1e9;
    // Every inversion is tried in octaves 3 to 6: 12 candidates for a triad and 16 for a seventh
    // chord.
    for (size_t inversion = 0; inversion < iv.size(); ++inversion) {
        for (int octave = 3; octave <= 6; ++octave) {
            std::vector<int> keys;
            int last = -1;
            for (size_t i = 0; i < iv.size(); ++i) {
                // Pitch class placed in the octave; the loop below lifts each later tone above the
                // previous one, so each candidate stacks upward.
                int key = 12 * octave + (tonic + chord.root + iv[(inversion + i) % iv.size()]) % 12;
                while (key <= last) key += 12;
                keys.push_back(key);
                last = key;
            }
            const double middle = (keys.front() + keys.back()) / 2.0;
            // The aim blends the previous middle (60%) with the centre (40%): a previous 66 and a
            // centre of 62 aim at 64.4, so chords move little but drift back toward the centre.
            const double distance = std::fabs(middle - (*previousMiddle * 0.6 + centre * 0.4));
            if (distance < bestDistance) {
                bestDistance = distance;
                best = keys;
            }
        }
    }
    *previousMiddle = (best.front() + best.back()) / 2;
    return best;
}

int BassKey(int tonic, int semitones)
{
    // The pitch class placed from key 24 up, raised to 33 or above: tonic 0 with root 5 gives 29,
    // then 41. Keys stay in 33–44.
    int key = 24 + (tonic + semitones) % 12;
    while (key < 33) key += 12;
    return key;
}

void PlayComp(Writer& w, const Plan& plan, const std::vector<int>& keys, long start, long length, bool loud)
{
    // Chorus slots (loud) play 12 velocity steps above verse and intro.
    const int base = loud ? 78 : 66;
    const long eighth = kBeat / 2;
    switch (plan.comp) {
    case Block: {
        // Hits on a pattern of the slot's beats.
        static const std::vector<std::vector<double>> patterns = {{0, 1, 2, 3}, {0, 1.5, 2, 3}, {0, 2}, {0, 1.5, 3}};
        static const std::vector<std::vector<double>> waltz = {{1, 2}};  // oom-pah-pah: the bass takes the one
        const auto& set = plan.beatsPerBar == 3 ? waltz : patterns;
        // The pattern is chosen by the slot's starting beat modulo the number of patterns: a slot
        // starting on beat 6 takes pattern 2 and hits on beats 0 and 2 of its bar.
        const std::vector<double>& pattern = set[size_t((start / kBeat) % long(set.size()))];
        for (long bar = start; bar < start + length; bar += plan.beatsPerBar * long(kBeat)) {
            for (size_t i = 0; i < pattern.size(); ++i) {
                const long t = bar + long(pattern[i] * kBeat);
                if (t >= start + length) break;
                // Each hit holds until the next hit or the bar's end, cut at the slot's end, less
                // 20 ticks.
                const long next = i + 1 < pattern.size() ? bar + long(pattern[i + 1] * kBeat)
                                                         : bar + plan.beatsPerBar * long(kBeat);
                // The first hit of the pattern is 8 velocity steps louder than the rest.
                for (int key : keys) w.play(0, key, base - (i ? 8 : 0), t, std::min(next, start + length) - t - 20);
            }
        }
        break;
    }
    case Arpeggio: {
        std::vector<int> cycle = keys;
        cycle.push_back(keys.front() + 12);
        // The cycle adds the lowest and second tones an octave up: keys 60, 64, 67 cycle 60, 64,
        // 67, 72, 76.
        cycle.push_back(keys[1 % keys.size()] + 12);
        for (long t = start, i = 0; t < start + length; t += eighth, ++i) {
            const size_t k = size_t(i) % cycle.size();
            // A swung odd eighth moves from half a beat to swingAt of the beat: with 2/3 it lands
            // a third of a beat before the next beat.
            const long on = plan.swing && (i % 2) ? t - eighth + std::lround(plan.swingAt * kBeat) : t;
            // Each note lasts three eighths, so consecutive notes overlap.
            w.play(0, cycle[k], base - 6 - (i % 2 ? 8 : 0), on, eighth * 3);
        }
        break;
    }
    case Stabs: {
        // Short chords on each "and", none on the beats.
        for (long t = start; t < start + length; t += kBeat)
            for (int key : keys) w.play(0, key, base + 12, t + eighth, eighth / 2, 4.0);
        break;
    }
    case Strum: {
        // Down on the beats, up between, some left out.
        static const int mask[8] = {1, 0, 1, 1, 0, 1, 1, 1};
        std::vector<int> strings = keys;
        // The lowest tone an octave down is added as an extra low string.
        strings.insert(strings.begin(), keys.front() - 12);
        for (long t = start, i = 0; t < start + length; t += eighth, ++i) {
            if (!mask[i % 8]) continue;
            const bool down = i % 2 == 0;
            const long on = plan.swing && !down ? t - eighth + std::lround(plan.swingAt * kBeat) : t;
            for (size_t s = 0; s < strings.size(); ++s) {
                // Down strokes run low to high, up strokes high to low and 14 softer; each string
                // starts 8 ms after the one before.
                const size_t idx = down ? s : strings.size() - 1 - s;
                w.play(0, strings[idx], base - (down ? 0 : 14), on + long(s) * long(8 * w.ticksPerMs), eighth * 2, 4.0);
            }
        }
        break;
    }
    }
}

void PlayBass(Writer& w, const Plan& plan, int tonic, const Chord& chord, const Chord& next, long start, long length)
{
    const int root = BassKey(tonic, chord.root);
    const int fifth = root + 7;
    const long beat = kBeat;
    std::vector<std::pair<double, int>> notes;  // beat in the slot, key
    // Whole beats in the slot; the patterns are laid out once per bar and can extend past the
    // slot's end when the slot is half a bar.
    const int beats = int(length / beat);
    for (int b = 0; b < beats; b += plan.beatsPerBar) {
        switch (plan.bassPattern) {
        case 0:  // roots on the strong beats
            notes.push_back({b, root});
            if (plan.beatsPerBar == 4) notes.push_back({b + 2, root});
            break;
        case 1:  // root and fifth
            for (int i = 0; i < plan.beatsPerBar; ++i) notes.push_back({b + i, i % 2 ? fifth : root});
            break;
        case 2:  // driving eighths
            for (int i = 0; i < 2 * plan.beatsPerBar; ++i) notes.push_back({b + i / 2.0, root});
            break;
        case 3: {  // a walk toward the next root
            // A four-beat walk ends a semitone from the next chord's root: below it when that root
            // lies above the fifth, above it otherwise.
            const int target = BassKey(tonic, next.root);
            const int third = root + Intervals(chord.quality)[1];
            notes.push_back({b, root});
            notes.push_back({b + 1, third});
            if (plan.beatsPerBar == 4) {
                notes.push_back({b + 2, fifth});
                notes.push_back({b + 3, target + (target > fifth ? -1 : 1)});
            }
            break;
        }
        default:  // syncopated, with the octave
            notes.push_back({b, root});
            notes.push_back({b + 0.75, root});
            notes.push_back({b + 1.5, root + 12});
            if (plan.beatsPerBar == 4) {
                notes.push_back({b + 2, root});
                notes.push_back({b + 3.5, fifth});
            }
            break;
        }
    }
    for (size_t i = 0; i < notes.size(); ++i) {
        // Each note lasts until the next, the last until the slot's whole-beat end, less 25 ticks;
        // off-beat notes play softer.
        const double end = i + 1 < notes.size() ? notes[i + 1].first : beats;
        const long t = start + long(notes[i].first * beat);
        const bool onBeat = std::fmod(notes[i].first, 1.0) == 0.0;
        w.play(1, notes[i].second, onBeat ? 96 : 82, t, long((end - notes[i].first) * beat) - 25);
    }
}

// A line over the slot: strong beats on chord tones, steps in between.
void PlayMelody(Writer& w, const Plan& plan, int tonic, bool minor, const Chord& chord, long start, long length,
                int* pitch, bool rest)
{
    if (rest) return;
    const std::vector<int> iv = Intervals(chord.quality);
    std::vector<int> chordTones, allowed;
    for (int i : iv) chordTones.push_back((chord.root + i) % 12);
    for (int s : Scale(minor)) {
        bool clash = false;
        // Scale tones a semitone from any chord tone are dropped; the chord tones are added back
        // below, so strong beats always have a target.
        for (int c : chordTones) clash |= (s + 1) % 12 == c || (c + 1) % 12 == s;
        if (!clash) allowed.push_back(s);
    }
    for (int c : chordTones)
        if (std::find(allowed.begin(), allowed.end(), c) == allowed.end()) allowed.push_back(c);
    auto nearest = [&](int target, const std::vector<int>& classes) {
        int best = target, bestDistance = 99;
        // Searches 6 semitones each way for the closest key of an allowed class; on a tie the
        // lower key wins, and with no match the target itself is played.
        for (int k = target - 6; k <= target + 6; ++k) {
            const int pc = ((k - tonic) % 12 + 12) % 12;
            if (std::find(classes.begin(), classes.end(), pc) == classes.end()) continue;
            if (std::abs(k - target) < bestDistance) {
                bestDistance = std::abs(k - target);
                best = k;
            }
        }
        return best;
    };
    static const std::vector<std::vector<double>> rhythms = {
        {1, 1, 1, 1}, {1.5, 0.5, 1, 1}, {0.5, 0.5, 1, 2}, {2, 1, 1}, {1, 0.5, 0.5, 2}, {3, 1}};
    static const std::vector<std::vector<double>> waltz = {{1, 1, 1}, {2, 1}, {1.5, 0.5, 1}};
    const long barTicks = plan.beatsPerBar * long(kBeat);
    for (long bar = start; bar < start + length; bar += barTicks) {
        // Each bar draws a fresh rhythm: durations in beats that fill 4 beats, or 3 in a waltz.
        const std::vector<double>& rhythm = w.dice.pick(plan.beatsPerBar == 3 ? waltz : rhythms);
        double beat = 0;
        for (double d : rhythm) {
            const bool strong = std::fmod(beat, 1.0) == 0.0;
            // A random step of −2 to +2, kept between 57 + the tonic's pitch class and 80: tonic 7
            // gives a floor of 64.
            int target = *pitch + w.dice.below(5) - 2;
            target = std::clamp(target, 60 + tonic % 12 - 3, 80);
            *pitch = nearest(target, strong ? chordTones : allowed);
            const long t = bar + long(beat * kBeat);
            // A rhythm longer than a half-bar slot is cut, and the notes past the slot are not
            // played.
            if (t >= start + length) break;
            w.play(2, *pitch, strong ? 86 : 74, t, long(d * kBeat) - 30, 9.0);
            beat += d;
        }
    }
}

// A bar of an Offbeat groove: the accent on each "and", the kick quiet on
// the beats.
template <typename Hit>
void PlayOffbeatDrums(const Plan& plan, Hit hit)
{
    using Offbeat = ArrangementSpec::Offbeat;
    // The kick velocity is the base of all quiet hits; only the top hits use topVelocity.
    const int quiet = plan.kickVelocity;
    switch (plan.offbeatKind) {
    case Offbeat::Stabs:  // the skank's drums: kick and rim on three, or on one and three
        // An odd kickPattern adds a kick on one to the hit on three.
        if (plan.kickPattern % 2) hit(36, quiet, 0);
        hit(36, quiet, 2);
        hit(37, quiet - 6, 2);
        for (int i = 0; i < 8; ++i) hit(42, i % 2 ? quiet - 4 : quiet - 12, i / 2.0);
        break;
    case Offbeat::OpenTop:
        for (int beat = 0; beat < 4; ++beat) {
            if (plan.kickPattern % 2 || beat % 2 == 0) hit(36, quiet, beat);
            if (beat % 2) hit(plan.backbeatKey, quiet, beat);
            // kickPattern 2 or 3 adds a quiet key-42 hit on each beat, under the top on each
            // "and".
            if (plan.kickPattern >= 2) hit(42, quiet - 10, beat);  // a closed hi-hat on the beats, quieter still
            hit(plan.topKey, plan.topVelocity, beat + 0.5);
        }
        break;
    default:  // even sixteenths, each "and" heavier than the beat
        hit(36, quiet, 0);
        hit(36, quiet - 6, 2);
        hit(plan.backbeatKey, quiet, 1);
        hit(plan.backbeatKey, quiet, 3);
        for (int i = 0; i < 16; ++i) {
            // The third sixteenth of each beat is the "and": it takes topVelocity, and key 46 in
            // place of the top when kickPattern is 2 or 3.
            const bool on = i % 4 == 2;
            hit(on && plan.kickPattern >= 2 ? 46 : plan.topKey, on ? plan.topVelocity : quiet - 4, i / 4.0);
        }
        // An odd kickPattern also puts the backbeat key on each "and", 20 below the top's
        // velocity.
        if (plan.kickPattern % 2)
            for (int beat = 0; beat < 4; ++beat) hit(plan.backbeatKey, plan.topVelocity - 20, beat + 0.5);
        break;
    }
}

// A bar of a Swing groove: the eighths long-short.
template <typename Hit>
void PlaySwingDrums(const Plan& plan, Hit hit)
{
    // Every late hit falls at swingAt of its beat, the value MakePlan picks for the Swing style.
    const double late = plan.swingAt;
    switch (plan.swingDrums) {
    case 0:  // swung hi-hat over kick and snare
        hit(36, plan.kickVelocity, 0);
        hit(36, plan.kickVelocity - 10, 2);
        hit(38, plan.kickVelocity, 1);
        hit(38, plan.kickVelocity, 3);
        for (int beat = 0; beat < 4; ++beat) {
            hit(42, plan.topVelocity, beat);
            hit(42, plan.topVelocity - 16, beat + late);
        }
        break;
    case 1:  // jazz ride: ding, ding-a, ding, ding-a, the hi-hat's foot on two and four
        for (int beat = 0; beat < 4; ++beat) hit(51, plan.topVelocity - (beat % 2 ? 0 : 8), beat);
        hit(51, plan.topVelocity - 20, 1 + late);
        hit(51, plan.topVelocity - 20, 3 + late);
        hit(44, plan.kickVelocity, 1);
        hit(44, plan.kickVelocity, 3);
        hit(36, plan.kickVelocity - 30, 0);
        hit(36, plan.kickVelocity - 30, 2);
        break;
    default:  // a shuffle on the snare, the backbeat louder
        hit(36, plan.kickVelocity, 0);
        hit(36, plan.kickVelocity, 2);
        for (int beat = 0; beat < 4; ++beat) {
            hit(38, beat % 2 ? plan.topVelocity : plan.kickVelocity - 30, beat);
            hit(38, plan.kickVelocity - 36, beat + late);
            hit(42, plan.kickVelocity - 10, beat);
            hit(42, plan.kickVelocity - 20, beat + late);
        }
        break;
    }
}

void PlayDrums(Writer& w, const Plan& plan, long bar, bool fill, bool crash, double bpm)
{
    const long b = kBeat;
    // Drum hits go to channel 9, last 90 ticks and jitter only 3 ms, so the beat stays tighter
    // than the other parts.
    auto hit = [&](int key, int velocity, double beat) { w.play(9, key, velocity, bar + long(beat * b), 90, 3.0); };
    const int n = plan.beatsPerBar;
    // The crash marks the first bar of each section after the intro.
    if (crash) hit(49, 100, 0);
    switch (plan.style) {
    case Waltz:
        hit(36, 100, 0);
        for (int beat = 0; beat < 3; ++beat) hit(42, beat ? 56 : 64, beat);
        hit(38, 56, 1);
        hit(38, 56, 2);
        break;
    case Ballad:
        hit(36, 96, 0);
        hit(36, 80, 2);
        hit(37, 80, 1);
        hit(37, 80, 3);
        for (int i = 0; i < 8; ++i) hit(42, i % 2 ? 40 : 56, i / 2.0);
        break;
    case Funk:
        hit(36, 104, 0);
        hit(36, 90, 0.75);
        hit(36, 92, 2.5);
        hit(38, 100, 1);
        hit(38, 100, 3);
        hit(38, 36, 1.75);
        for (int i = 0; i < 16; ++i) hit(42, i % 4 == 0 ? 70 : 46, i / 4.0);
        break;
    case Shuffle:
        hit(36, 100, 0);
        hit(36, 90, 2);
        hit(38, 96, 1);
        hit(38, 96, 3);
        for (int i = 0; i < 4; ++i) {
            hit(51, 70, i);
            hit(51, 50, i + 2.0 / 3.0);
        }
        break;
    case Rock:
        hit(36, 108, 0);
        hit(36, 100, 2);
        hit(36, 90, 2.5);
        hit(38, 110, 1);
        hit(38, 110, 3);
        // Above 150 bpm the eighths move from key 42 to key 51.
        for (int i = 0; i < 8; ++i) hit(bpm > 150 ? 51 : 42, i % 2 ? 54 : 72, i / 2.0);
        break;
    case Groove: {
        static const std::vector<std::vector<double>> kicks = {{0, 2}, {0, 1.5, 2}, {0, 2, 2.5}, {0, 0.5, 2}};
        // kickPattern (0–3) picks a kick pattern; every kick after the one on beat 0 is 8 softer.
        for (double k : kicks[size_t(plan.kickPattern)]) hit(36, plan.kickVelocity - (k == 0 ? 0 : 8), k);
        hit(plan.backbeatKey, plan.kickVelocity, 1);
        hit(plan.backbeatKey, plan.kickVelocity, 3);
        const int steps = plan.topSixteenths ? 16 : 8;
        for (int i = 0; i < steps; ++i) {
            // With 16 steps the beats are steps 0, 4, 8, 12 and the "and"s 2, 6, 10, 14; with 8
            // steps every step off the beat counts as an "and".
            const bool onBeat = i % (steps / 4) == 0;
            const bool offbeat = !onBeat && i % (steps / 8) == 0;
            const int key = plan.offbeatAccent == 2 && offbeat && plan.topKey == 42 ? 46 : plan.topKey;
            hit(key, plan.topVelocity - (plan.offbeatAccent == 1 && !onBeat ? 12 : 0), 4.0 * i / steps);
        }
        if (plan.secondTopKey >= 0)
            for (int i = 0; i < 8; ++i) hit(plan.secondTopKey, plan.topVelocity - 10, i / 2.0);
        break;
    }
    case Offbeat:
        PlayOffbeatDrums(plan, hit);
        break;
    case Swing:
        PlaySwingDrums(plan, hit);
        break;
    case Pop:
        hit(36, 104, 0);
        hit(36, 88, 1.5);
        hit(36, 96, 2);
        hit(38, 100, 1);
        hit(38, 100, 3);
        // Slow pop gets sixteenth hi-hats, faster pop eighths.
        if (bpm < 90) {
            for (int i = 0; i < 16; ++i) hit(42, i % 2 ? 38 : 58, i / 4.0);
        } else {
            for (int i = 0; i < 8; ++i) hit(42, i % 2 ? 48 : 64, i / 2.0);
        }
        break;
    }
    if (fill) {
        const double step = bpm > 140 ? 0.5 : 0.25;
        // The fill covers the bar's last beat in sixteenths, or eighths above 140 bpm: in 4/4 key
        // 45 plays at 3 and 3.25, key 41 at 3.5 and 3.75.
        for (double t = n - 1; t < n - 0.01; t += step) hit(t < n - 0.5 ? 45 : 41, 90, t);
    }
}

Plan MakePlan(const ArrangementSpec& spec, Dice& dice)
{
    Plan p;
    std::vector<Style> styles;
    // Repeated entries weight the draw: Ballad is half of the slow pool and Rock half of the fast
    // one.
    if (spec.bpm < 80) styles = {Ballad, Pop, Waltz, Ballad};
    else if (spec.bpm <= 135) styles = {Pop, Rock, Funk, Shuffle, Waltz, Ballad};
    else styles = {Rock, Pop, Waltz, Rock};
    p.style = dice.pick(styles);
    // The spec's flags override the drawn style, later ones winning; the draw still takes place,
    // so the rest of the dice sequence stays the same.
    if (spec.busyTop) p.style = Groove;
    if (spec.offbeat != ArrangementSpec::Offbeat::None) p.style = Offbeat;
    if (spec.swung) p.style = Swing;
    p.beatsPerBar = p.style == Waltz ? 3 : 4;
    // The chance is drawn only below 72 bpm; it then gives half-bar slots 40% of the time.
    p.slotBars = spec.bpm > 150 ? 2 : (spec.bpm < 72 && dice.chance(0.4) ? 0 : 1);
    const std::vector<Progression>& progressions = spec.minor ? MinorProgressions() : MajorProgressions();
    // The verse starts on the tonic chord; the chorus may start elsewhere.
    do {
        p.verse = &dice.pick(progressions);
    } while (p.verse->chords.front().root != 0);
    // Half the time the chorus repeats the verse's progression.
    p.chorus = dice.chance(0.5) ? p.verse : &dice.pick(progressions);
    // Two-chord-per-bar slots and a waltz take four-chord progressions only.
    if (p.verse->chords.size() > 4 && (p.slotBars == 0 || p.beatsPerBar == 3)) p.verse = &progressions.front();
    if (p.chorus->chords.size() > 4 && (p.slotBars == 0 || p.beatsPerBar == 3)) p.chorus = p.verse;
    p.swing = p.style == Shuffle;
    switch (p.style) {
    case Rock:
        p.comp = Strum;
        p.compProgram = dice.pick(std::vector<int>{29, 27, 25});
        p.padProgram = dice.chance(0.5) ? 18 : -1;
        p.bassProgram = 34;
        p.bassPattern = 2;
        p.melodyProgram = dice.pick(std::vector<int>{65, 80, 56});
        break;
    case Ballad:
        p.comp = dice.chance(0.6) ? Arpeggio : Block;
        p.compProgram = dice.pick(std::vector<int>{0, 4, 24});
        p.padProgram = dice.pick(std::vector<int>{48, 49, 89, 52});
        p.bassProgram = dice.pick(std::vector<int>{32, 33});
        p.bassPattern = dice.pick(std::vector<int>{0, 1});
        p.melodyProgram = dice.pick(std::vector<int>{73, 40, 71, 53});
        break;
    case Waltz:
        p.comp = dice.chance(0.5) ? Block : Arpeggio;
        p.compProgram = dice.pick(std::vector<int>{0, 21, 24});
        p.padProgram = dice.chance(0.5) ? 48 : -1;
        p.bassProgram = 32;
        p.bassPattern = 0;
        p.melodyProgram = dice.pick(std::vector<int>{40, 73, 22});
        break;
    case Funk:
        p.comp = Strum;
        p.compProgram = dice.pick(std::vector<int>{27, 4});
        p.padProgram = dice.chance(0.5) ? 61 : -1;
        p.bassProgram = dice.pick(std::vector<int>{33, 38});
        p.bassPattern = 4;
        p.melodyProgram = dice.pick(std::vector<int>{65, 56, 80});
        break;
    case Shuffle:
        p.comp = dice.chance(0.5) ? Strum : Block;
        p.compProgram = dice.pick(std::vector<int>{16, 27, 0});
        p.bassProgram = 33;
        p.bassPattern = 3;
        p.melodyProgram = dice.pick(std::vector<int>{22, 65, 66});
        break;
    case Groove:
        p.comp = dice.chance(0.6) ? Strum : Arpeggio;
        p.compProgram = p.comp == Strum ? dice.pick(std::vector<int>{25, 27, 4}) : dice.pick(std::vector<int>{0, 4, 5});
        p.padProgram = dice.chance(0.5) ? dice.pick(std::vector<int>{48, 89, 50}) : -1;
        p.bassProgram = dice.pick(std::vector<int>{33, 34, 38});
        p.bassPattern = dice.pick(std::vector<int>{2, 4, 1});
        p.melodyProgram = dice.pick(std::vector<int>{73, 53, 80, 65});
        // 42 appears twice, so it is drawn twice as often as each other top.
        p.topKey = dice.pick(std::vector<int>{42, 82, 70, 54, 69, 42});
        // Sixteenths are drawn only for tops other than 42 and 54; for those two no die is rolled.
        p.topSixteenths = p.topKey != 42 && p.topKey != 54 && dice.chance(0.5);
        p.topVelocity = 100 + dice.below(28);
        // A second top pairs 42 with one of three others, and any other top with 42.
        p.secondTopKey = dice.chance(0.4) ? (p.topKey == 42 ? dice.pick(std::vector<int>{82, 54, 70}) : 42) : -1;
        p.backbeatKey = dice.pick(std::vector<int>{38, 39, 40});
        p.kickPattern = dice.below(4);
        p.kickVelocity = 64 + dice.below(40);
        p.offbeatAccent = dice.below(3);
        break;
    case Offbeat:
        p.offbeatKind = spec.offbeat;
        p.comp = p.offbeatKind == ArrangementSpec::Offbeat::Stabs ? Stabs : (dice.chance(0.5) ? Strum : Arpeggio);
        p.compProgram = dice.pick(std::vector<int>{0, 4, 16, 27, 25});
        p.padProgram = dice.chance(0.4) ? dice.pick(std::vector<int>{48, 89}) : -1;
        p.bassProgram = dice.pick(std::vector<int>{33, 34, 38});
        p.bassPattern = dice.pick(std::vector<int>{0, 1, 1});  // on the beats
        p.melodyProgram = dice.pick(std::vector<int>{73, 53, 80, 65});
        p.topKey = dice.pick(std::vector<int>{46, 82, 54, 46, 70});
        p.topVelocity = 112 + dice.below(16);
        p.backbeatKey = dice.pick(std::vector<int>{38, 39, 40});
        p.kickPattern = dice.below(4);
        p.kickVelocity = 50 + dice.below(24);
        // Sixteenths force the top to 42 after the draw, so the dice sequence is the same for
        // every offbeat kind.
        if (p.offbeatKind == ArrangementSpec::Offbeat::Sixteenths) p.topKey = 42;
        break;
    case Swing:
        p.swing = true;
        p.swingAt = dice.pick(std::vector<double>{2.0 / 3.0, 0.62, 2.0 / 3.0, 0.7});
        p.swingDrums = dice.below(3);
        p.comp = dice.chance(0.5) ? Strum : Arpeggio;
        p.compProgram = dice.pick(std::vector<int>{0, 4, 16, 26});
        p.padProgram = dice.chance(0.3) ? 48 : -1;
        p.bassProgram = dice.pick(std::vector<int>{32, 33});
        p.bassPattern = dice.pick(std::vector<int>{3, 1, 0});
        p.melodyProgram = dice.pick(std::vector<int>{65, 66, 56, 22});
        p.topVelocity = 84 + dice.below(30);
        p.kickVelocity = 70 + dice.below(30);
        break;
    case Pop:
        p.comp = dice.pick(std::vector<Comp>{Block, Arpeggio, Strum});
        p.compProgram = p.comp == Strum ? 25 : dice.pick(std::vector<int>{0, 1, 4});
        p.padProgram = dice.chance(0.6) ? dice.pick(std::vector<int>{48, 89, 50}) : -1;
        p.bassProgram = dice.pick(std::vector<int>{33, 34, 38});
        p.bassPattern = dice.pick(std::vector<int>{1, 2, 3});
        p.melodyProgram = dice.pick(std::vector<int>{73, 53, 80, 65, 40});
        break;
    }
    // Without drums, block chords become arpeggios half the time.
    if (!spec.drums && p.comp == Block && dice.chance(0.5)) p.comp = Arpeggio;
    return p;
}

}  // namespace

bool WriteArrangedMidi(const QString& path, const ArrangementSpec& spec, QString* description)
{
    // The seed mixes the spec's seed, tonic, mode and tempo, so changing any of them gives a
    // different song.
    Dice dice(spec.seed * 977u + unsigned(spec.tonic) * 31u + (spec.minor ? 7u : 0u) + unsigned(spec.bpm));
    const Plan plan = MakePlan(spec, dice);
    // Ticks per millisecond: bpm / 60 beats per second, times kBeat, over 1000.
    Writer w{MidiTrack(), dice, spec.bpm / 60.0 * kBeat / 1000.0};
    // Wraps any tonic into 0–11: −1 becomes 11.
    const int tonic = ((spec.tonic % 12) + 12) % 12;
    // Channels: 0 comp, 1 bass, 2 melody, 3 pad (only when one was chosen), with drums on 9.
    w.track.program(0, plan.compProgram);
    w.track.program(1, plan.bassProgram);
    w.track.program(2, plan.melodyProgram);
    if (plan.padProgram >= 0) w.track.program(3, plan.padProgram);

    const long barTicks = plan.beatsPerBar * long(kBeat);
    // Slot ticks: half a bar when slotBars is 0, otherwise whole bars.
    const long slot = plan.slotBars == 0 ? barTicks / 2 : plan.slotBars * barTicks;
    // The song's length in ticks: seconds × beats per second × kBeat.
    const long total = long(spec.seconds * spec.bpm / 60.0 * kBeat);
    // Sections: intro (without the melody), then verse, verse, chorus,
    // chorus, over and over; a fill ends each section. Most songs open with
    // the verse's chords; some with the chorus (intro included), some with an
    // intro that leads in with the subdominant and the dominant.
    const int opening = dice.below(20);
    // Of the 20 values, 12–17 open with the chorus (30%), 18–19 with the subdominant lead-in
    // (10%), and the rest with the verse (60%).
    const bool chorusFirst = opening >= 12 && opening < 18;
    const bool subdominantIntro = opening >= 18;
    // Each section lasts as many slots as the verse has chords, at least 4: 12 for a blues.
    const int sectionSlots = int(std::max<size_t>(4, plan.verse->chords.size()));
    int verseMiddle = 62, padMiddle = 60, pitch = 64 + tonic % 12;
    const bool drumsFromStart = dice.chance(0.5);
    const bool fadeOut = dice.chance(0.4);
    long t = 0;
    int index = 0;
    // The max with slot makes at least one slot play, even when the requested length is shorter.
    while (t + slot <= std::max(total, slot)) {
        const int section = index / sectionSlots;  // 0 intro, then A A B B A A B B ...
        // After the intro, sections 1 and 2 are verses, 3 and 4 choruses, and so on; opening with
        // the chorus shifts this by two, so sections 1 and 2 are choruses and 3 and 4 verses.
        const bool chorus = section == 0 ? chorusFirst : ((section - 1 + (chorusFirst ? 2 : 0)) / 2) % 2 == 1;
        const Progression& prog = chorus ? *plan.chorus : *plan.verse;
        const int within = index % sectionSlots;
        // The subdominant intro leads in with IV (iv) and V before the verse.
        const Chord leadIn[2] = {{5, spec.minor ? Min : Maj}, {7, Maj}};
        // The intro's last two slots take the lead-in: with 4 slots, slot 2 plays IV (iv in minor)
        // and slot 3 plays V.
        const bool inLeadIn = section == 0 && subdominantIntro && within >= sectionSlots - 2;
        const Chord& chord = inLeadIn ? leadIn[within - (sectionSlots - 2)]
                                      : prog.chords[size_t(within) % prog.chords.size()];
        // The bass walks toward the progression's next chord, wrapping to its first; the lead-in
        // chords are not considered.
        const Chord& next = prog.chords[size_t(within + 1) % prog.chords.size()];
        // Strums are centred lower, at 57; verseMiddle carries across slots and into the final
        // chord.
        const std::vector<int> keys = Voicing(tonic, chord, plan.comp == Strum ? 57 : 62, &verseMiddle);
        PlayComp(w, plan, keys, t, slot, chorus);
        // Pads always sound in choruses and the intro; verses roll for them only when a pad
        // exists.
        if (plan.padProgram >= 0 && (chorus || section == 0 || dice.chance(0.5))) {
            for (int key : Voicing(tonic, chord, 58, &padMiddle)) w.play(3, key, 58, t, slot - 15, 4.0);
        }
        // Bass gets at least one beat, so even the shortest slot lays out its pattern.
        PlayBass(w, plan, tonic, chord, next, t, std::max(slot, long(kBeat)));
        // The melody sings three slots of four and rests in the intro.
        PlayMelody(w, plan, tonic, spec.minor, chord, t, slot, &pitch, section == 0 || within % 4 == 3);
        // Drums play in the intro only when drumsFromStart came up.
        if (spec.drums && (section > 0 || drumsFromStart)) {
            // Bars that start within the slot (a half-bar slot starts one every other time).
            for (long bar = (t + barTicks - 1) / barTicks * barTicks; bar < t + slot; bar += barTicks) {
                // A bar that reaches the section's end gets the fill: with 4 one-bar slots per
                // section, section 1 ends at bar 8 and the bar starting at bar 7 fills.
                const bool lastBar = bar + barTicks >= (index / sectionSlots + 1) * long(sectionSlots) * slot;
                // The crash goes only on a section's first slot, and only on a bar that starts
                // exactly at that slot.
                const bool firstBar = bar == t && within == 0 && section > 0;
                PlayDrums(w, plan, bar, lastBar, firstBar, spec.bpm);
            }
        }
        t += slot;
        ++index;
    }
    // Most songs end on a held tonic chord; the others simply stop where
    // their last section ends.
    if (!fadeOut) {
        const Chord tonicChord{0, spec.minor ? Min : Maj};
        // The final chord starts where the last slot ended and lasts two bars, joined by a bass
        // tonic and a cymbal when drums are on.
        for (int key : Voicing(tonic, tonicChord, 62, &verseMiddle)) w.play(0, key, 72, t, 2 * barTicks);
        w.play(1, BassKey(tonic, 0), 92, t, 2 * barTicks);
        if (spec.drums) w.play(9, 49, 96, t, 200);
    }
    if (description) {
        *description = QString("%1 / %2, %3, comp %4 bass %5 lead %6%7")
                           .arg(plan.verse->name)
                           .arg(plan.chorus->name)
                           .arg(StyleName(plan.style))
                           .arg(plan.compProgram)
                           .arg(plan.bassProgram)
                           .arg(plan.melodyProgram)
                           .arg(spec.drums ? ", drums" : "") +
                       (plan.style == Groove
                            ? QString(", %1 in %2%3%4 over the %5 at %6")
                                  .arg(DrumName(plan.topKey), plan.topSixteenths ? "sixteenths" : "eighths",
                                       plan.secondTopKey >= 0 ? QString(" and %1").arg(DrumName(plan.secondTopKey)) : "",
                                       plan.offbeatAccent == 1   ? ", the beats louder"
                                       : plan.offbeatAccent == 2 ? (plan.topKey == 42 ? ", open on the offbeats" : "")
                                                                 : ", even",
                                       DrumName(plan.backbeatKey))
                                  .arg(plan.kickVelocity)
                            : QString()) +
                       (plan.style == Offbeat ? QString(", %1 on each \"and\" over the bass on the beats, kick at %2")
                                                    .arg(plan.offbeatKind == ArrangementSpec::Offbeat::Stabs ? "chord stabs"
                                                         : plan.offbeatKind == ArrangementSpec::Offbeat::OpenTop
                                                             ? DrumName(plan.topKey)
                                                             : "the sixteenths' accent")
                                                    .arg(plan.kickVelocity)
                                              : QString()) +
                       (plan.style == Swing ? QString(", %1, the \"and\" at %2 of the beat")
                                                  .arg(plan.swingDrums == 0   ? "swung hi-hat"
                                                       : plan.swingDrums == 1 ? "jazz ride"
                                                                              : "snare shuffle")
                                                  .arg(plan.swingAt, 0, 'f', 2)
                                            : QString()) +
                       (chorusFirst ? ", opens with the chorus" : "") + (subdominantIntro ? ", intro leads in with IV-V" : "") +
                       (fadeOut ? ", no final chord" : "");
    }
    // Saved with the tempo, so the tick times play at spec.bpm.
    return w.track.save(path, spec.bpm);
}

QString MakeArrangedSong(const QString& folder, const QString& name, const ArrangementSpec& spec, int rate,
                         QString* description)
{
    const QString mid = folder + "/" + name + ".mid";
    const QString wav = folder + "/" + name + ".wav";
    // Empty when either the MIDI write or the render fails.
    if (!WriteArrangedMidi(mid, spec, description) || !RenderMidi(mid, wav, rate)) return QString();
    return wav;
}

const char* RecordingName(Recording kind)
{
    switch (kind) {
    case Recording::Room: return "room";
    case Recording::Tape: return "tape";
    case Recording::Radio: return "radio";
    case Recording::Live: return "live";
    }
    // Reached only for a value outside the enum.
    return "";
}

bool RecordedVariant(const QString& source, const QString& target, Recording kind)
{
    QStringList effects;
    double noise = 0.0;
    switch (kind) {
    case Recording::Room:  // a small room, a little warmth
        effects << "reverb" << "35" << "50" << "60" << "bass" << "+3" << "treble" << "-2";
        noise = 0.003;
        break;
    case Recording::Tape:  // slow tape (a quarter tone flat), dull top, hiss, saturation
        effects << "pitch" << "-40" << "treble" << "-8" << "bass" << "+4" << "overdrive" << "4" << "gain" << "-4";
        noise = 0.01;
        break;
    case Recording::Radio:  // narrow band, heavy compression
        effects << "sinc" << "180-6000" << "compand" << "0.005,0.1" << "-60,-40,-30,-15,-20,-10,0,-6" << "-6"
                << "gain" << "-2";
        noise = 0.004;
        break;
    case Recording::Live:  // a hall, sharp tuning, crowd-like noise
        effects << "pitch" << "+30" << "reverb" << "70" << "40" << "100" << "equalizer" << "250" << "1q" << "+4";
        noise = 0.02;
        break;
    }
    const QString processed = target + ".dry.wav";
    // The effects run first and the result is normalised to −3 dB; a failure here ends the variant
    // before any noise is made.
    const ProcessResult a = Run("sox", QStringList{"-R", source, processed} + effects + QStringList{"norm", "-3"}, 300000);
    if (a.exitCode != 0) return false;
    // Pink noise of the same length and format, mixed in.
    const QString hiss = target + ".noise.wav";
    // soxi -D prints the processed file's length in seconds, which becomes the noise's length.
    const ProcessResult len = Run("soxi", {"-D", processed});
    const ProcessResult b = Run("sox", {"-R", processed, hiss, "synth", QString::fromUtf8(len.out).trimmed(),
                                        "pinknoise", "vol", QString::number(noise)});
    // -m mixes the two files sample by sample, then the sum is normalised to −2 dB.
    const ProcessResult c = Run("sox", {"-R", "-m", processed, hiss, target, "norm", "-2"}, 300000);
    // The intermediate files are removed whether the mix worked or not.
    QFile::remove(processed);
    QFile::remove(hiss);
    return b.exitCode == 0 && c.exitCode == 0 && QFile::exists(target);
}

}  // namespace lvtest
