// Which level of the song's pulse is its beat. The tempo curve finds strong
// periodicities, but a song pulses at several levels at once (eighths,
// beats, half bars, bars), and the curve's peak may lie on any of them. This
// stage scores each candidate level from the whole song's onsets: how the
// onsets repeat at the level's period and at twice, three times, half and a
// third of it (in all bands, below 150 Hz and above 750 Hz), how unequal the
// pulses of a bar of two, three or four of them are (a bar of the song's own
// metre shows its accents), whether the bass drum and the snare alternate on
// them (the backbeat), how many bass onsets fall on each pulse, and whether
// the level is the curve's own figure, its half or its double, and how far
// the level lies from the tempi most music is counted in (a prior around
// 120 BPM, as established beat trackers use). A long song is folded in
// stretches of at most two minutes and the figures averaged, so a song
// shows its pulse at every length. A fast level is weighed once more
// against its half, for the eighths of a groove whose offbeats carry the
// accent. A level above 200 BPM is counted in halves (the question offers
// it). Last, an octave check weighs any other chosen level against its
// half and its double once more, with evidence that holds for any music
// (how each band repeats at both periods, the pulse halfway between beats,
// a late, swung offbeat, onset peaks per beat, and the song's short
// stretches), and moves the beat only where the odds are clear. A
// sound that hardly changes, or whose onsets show no clear pulse, has no
// beat.
// Plain C++.
#pragma once

#include <string>
#include <vector>

struct TempoLevel {
    bool beat = false;        // false: no regular pulse worth a tempo
    double bpm = 0.0;         // the beat
    double alternative = 0.0; // the nearest rival octave (0: none)
    bool close = false;       // nothing decides between them: ask
    double clarity = 0.0;     // how far the song's pulse stands out of its onsets
};

struct OnsetTracks {
    const std::vector<float>* all = nullptr;   // the detector's onset values
    const std::vector<float>* low = nullptr;   // onsets below 150 Hz (bass drum, bass)
    const std::vector<float>* high = nullptr;  // onsets above 750 Hz (snare, hi-hat, attacks)
    double rate = 0.0;                         // onset values per second
};

// estimate: the tempo curve's figure (0: none); its octaves and simple
// ratios are candidates beside the strongest periodicities of the onsets.
// The result keeps the estimate's own figure where it names the chosen level.
TempoLevel ChooseTempoLevel(double estimate, const OnsetTracks& tracks);

// For fitting the weights (bench/analysis): every candidate level of a song
// with a beat, its score and what the score is made of, in the order of
// TempoFeatureNames(); none where the song has no beat.
struct TempoCandidate {
    double bpm = 0.0;
    double score = 0.0;
    std::vector<double> features;
    bool rivalOnly = false;  // an octave of a level, scored as its rival, never chosen itself
};
std::vector<TempoCandidate> TempoCandidates(double estimate, const OnsetTracks& tracks);
// Where the scores of the best level and its rival octave lie closer than
// undecided, nothing in the song decides: the octave nearer counted is the
// default. The question offers the rival when both lie within lowest ..
// highest, the tempi musicians count in, and their scores with the song
// read from several starts lie that close as well (whichever octave is
// shown), so that a copy of the song with its first seconds cut asks
// alike. A beat above highest is counted in halves: its half is shown and
// the question offers the beat.
// A level of fastLevel BPM or more that won clearly may still be the
// eighths of an offbeat-accented groove: where what speaks for its half
// (a log-odds) passes halfShown, the half is shown and the level offered;
// where it passes halfOffered, the level is shown and the half offered.
struct OctaveRule {
    double undecided = 0.25;
    double counted = 120.0;
    double lowest = 50.0, highest = 200.0;
    double fastLevel = 150.0;
    double halfShown = 0.0, halfOffered = -0.5;
};
// The choice ChooseTempoLevel makes among scored candidates (the fit
// scores them with its own weights first); clarity is left 0, and the
// question weighs the candidates' own scores, not those read from several
// starts.
TempoLevel PickTempoLevel(const std::vector<TempoCandidate>& candidates, const OctaveRule& rule = OctaveRule());
const std::vector<std::string>& TempoFeatureNames();
// For fitting the octave check (bench/analysis): what it weighs for moving
// the beat from shown to other (its half or double); empty where the
// tracks cannot be read or either level is no tempo (0 where a song has no
// beat).
std::vector<double> OctaveCheckInputs(const OnsetTracks& tracks, double shown, double other);
const std::vector<double>& TempoFeatureWeights();
