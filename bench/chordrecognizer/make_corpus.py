#!/usr/bin/env python3
"""Writes the chord benchmark corpus: MIDI files made here, rendered to WAV
with FluidSynth and the GM sound font, with bass and drums, 60-200 BPM, plus
detuned and noisy variants:
- major, minor, inversions: triad progressions in all 12 keys on piano,
  guitar, strings and organ;
- sevenths: maj7, 7 and min7 progressions, six keys on each of the four
  instruments, voiced as players do (close, drop-2, spread, guitar barre
  shapes), with humanised timing, velocities and guitar strums;
- rate08000 ... rate96000: eight songs (triads and sevenths) rendered at
  44.1 kHz and converted with sox to 8, 11.025, 22.05, 48 and 96 kHz.
The corpus is the same on every run (sox in repeatable mode).
Beside each WAV a .lab file holds the truth: "start end root quality bass"
lines (root and bass as pitch classes 0-11 from C, quality maj, min, 7, maj7
or min7).

usage: make_corpus.py OUTDIR [--quick]
"""
import os
import random
import shutil
import struct
import subprocess
import sys

SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
TICKS = 480  # per beat

QUALITY_INTERVALS = {
    "maj": [0, 4, 7], "min": [0, 3, 7],
    "7": [0, 4, 7, 10], "maj7": [0, 4, 7, 11], "min7": [0, 3, 7, 10],
}

# Progressions as (semitones above the key's tonic, quality, inversion).
MAJOR_TRIADS = [[(0, "maj", 0), (9, "min", 0), (5, "maj", 0), (7, "maj", 0)],
                [(0, "maj", 0), (7, "maj", 0), (9, "min", 0), (5, "maj", 0)],
                [(2, "min", 0), (7, "maj", 0), (0, "maj", 0), (4, "min", 0)]]
MINOR_TRIADS = [[(0, "min", 0), (8, "maj", 0), (3, "maj", 0), (10, "maj", 0)],
                [(0, "min", 0), (5, "min", 0), (7, "maj", 0), (0, "min", 0)],
                [(0, "min", 0), (10, "maj", 0), (8, "maj", 0), (7, "maj", 0)]]
SEVENTHS = [[(2, "min7", 0), (7, "7", 0), (0, "maj7", 0), (9, "min7", 0)],
            [(0, "maj7", 0), (5, "maj7", 0), (4, "min7", 0), (7, "7", 0)],
            [(0, "maj7", 0), (9, "min7", 0), (2, "min7", 0), (7, "7", 0)],
            [(0, "7", 0), (5, "7", 0), (0, "7", 0), (7, "7", 0)],
            [(9, "min7", 0), (2, "min7", 0), (7, "7", 0), (0, "maj7", 0)]]
INVERSIONS = [[(0, "maj", 0), (7, "maj", 1), (9, "min", 0), (0, "maj", 2)],
              [(5, "maj", 0), (0, "maj", 1), (2, "min", 0), (7, "maj", 1)]]

INSTRUMENTS = {"piano": 0, "guitar": 25, "strings": 48, "organ": 19}

RATES = [8000, 11025, 22050, 44100, 48000, 96000]
# (family, progressions, instrument, key, BPM, voicing) of the songs copied to every rate.
RATE_SONGS = [("major", MAJOR_TRIADS, "piano", 0, 96, "close"), ("minor", MINOR_TRIADS, "guitar", 4, 128, "close"),
              ("inversions", INVERSIONS, "strings", 9, 72, "close"), ("major", MAJOR_TRIADS, "organ", 7, 150, "close"),
              ("sevenths", SEVENTHS, "piano", 2, 84, "drop2"), ("sevenths", SEVENTHS, "guitar", 5, 110, "guitar"),
              ("sevenths", SEVENTHS, "organ", 10, 66, "spread"), ("sevenths", SEVENTHS, "strings", 3, 140, "close")]


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def write_midi(path, events, bpm):
    """events: (tick, bytes) pairs; one track, tempo set at tick 0."""
    tempo = int(60_000_000 / bpm)
    events = [(0, b"\xff\x51\x03" + tempo.to_bytes(3, "big"))] + sorted(events, key=lambda e: (e[0], e[1][0] & 0xF0 != 0x80))
    data = bytearray()
    last = 0
    for tick, message in events:
        data += var_len(tick - last) + message
        last = tick
    data += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS))
        f.write(b"MTrk" + struct.pack(">I", len(data)) + bytes(data))


def note(events, channel, start, length, pitch, velocity):
    events.append((start, bytes([0x90 | channel, pitch, velocity])))
    events.append((start + length, bytes([0x80 | channel, pitch, 0])))


def voicing(root, quality, inversion, style):
    """MIDI pitches of the chord instrument for one chord."""
    intervals = QUALITY_INTERVALS[quality]
    # Close voicing around middle C, rotated for the inversion.
    close = sorted(55 + (root + i - 55) % 12 for i in intervals)
    if style == "close" or len(intervals) < 4:
        return close
    r = 48 + (root - 48) % 12
    third, fifth, seventh = intervals[1], intervals[2], intervals[3]
    if style == "drop2":      # the second note from the top an octave down
        return sorted(close[:2] + [close[2] - 12] + close[3:])
    if style == "spread":     # root and fifth low, seventh and third above
        return [r, r + fifth, r + seventh, r + 12 + third]
    # "guitar": a barre shape with the root on the low E string (E2 to D#3)
    g = 40 + (root - 40) % 12
    return [g, g + fifth, g + seventh, g + 12 + third, g + 12 + fifth]


def song_events(chords, beats_per_chord, program, detune_cents, rng, style="close", humanise=False, bpm=120):
    """MIDI events and the truth for a chord sequence (absolute roots).
    humanise: onsets up to 15 ms early or late, velocities spread, and
    guitar chords strummed (10 ms from string to string)."""
    events = []
    bend = 8192 + int(detune_cents / 200.0 * 8192)
    for channel, prog in ((0, program), (1, 33)):
        events.append((0, bytes([0xC0 | channel, prog])))
        events.append((0, bytes([0xE0 | channel, bend & 0x7F, bend >> 7])))
    events.append((0, bytes([0xB9, 7, 70])))  # drums a little quieter
    ticks_per_ms = TICKS * bpm / 60000.0

    def jitter(tick):
        if not humanise:
            return tick
        return max(0, tick + int(rng.uniform(-15, 15) * ticks_per_ms))

    gap = int(30 * ticks_per_ms) if humanise else 0  # repeated notes never overlap
    truth = []
    length = beats_per_chord * TICKS
    for index, (root, quality, inversion) in enumerate(chords):
        start = index * length
        intervals = QUALITY_INTERVALS[quality]
        pitches = voicing(root, quality, inversion, style)
        bass_pc = (root + intervals[inversion]) % 12
        sustained = program in (19, 48)
        strum = int(10 * ticks_per_ms) if humanise and style == "guitar" else 0
        if sustained:
            at = jitter(start)
            for p in pitches:
                note(events, 0, at, length - 10 - gap - (at - start), p, 80 - (rng.randint(0, 10) if humanise else 0))
        else:
            for beat in range(beats_per_chord):
                at = jitter(start + beat * TICKS)
                for order, p in enumerate(pitches):
                    note(events, 0, at + order * strum, TICKS - 20 - gap - order * strum, p, 70 + rng.randint(0, 20))
        for beat in range(beats_per_chord):
            note(events, 1, jitter(start + beat * TICKS), TICKS - 40 - gap, 36 + bass_pc, 90)
            note(events, 9, start + beat * TICKS, 60, 42, 60)          # closed hi-hat
            note(events, 9, start + beat * TICKS, 60, 36 if beat % 2 == 0 else 38, 80)
        truth.append((index * beats_per_chord, (index + 1) * beats_per_chord, root % 12, quality, bass_pc))
    return events, truth


def render(midi, wav, seconds, noisy):
    """Renders the MIDI file and cuts it where the last chord ends, so the
    release tail (which the truth cannot name) does not weigh in."""
    raw = wav + ".raw.wav"
    subprocess.run(["fluidsynth", "-ni", "-q", "-g", "0.6", "-r", "44100", "-F", raw, SOUND_FONT, midi],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if noisy:
        noise = wav + ".noise.wav"
        subprocess.run(["sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", noise, "synth", "%.4f" % seconds,
                        "pinknoise", "vol", "0.08"], check=True)
        subprocess.run(["sox", "-R", "-m", raw, noise, wav, "trim", "0", "%.4f" % seconds], check=True)
        os.remove(noise)
    else:
        subprocess.run(["sox", "-R", raw, wav, "trim", "0", "%.4f" % seconds], check=True)
    os.remove(raw)


def write_song(out, name, chords, beats, program, variant, bpm, style="close", humanise=False):
    """Writes NAME.mid, NAME.wav (44.1 kHz) and NAME.lab into out. Each song
    draws its velocities and timing from a generator seeded with its name."""
    rng = random.Random(name)
    events, truth = song_events(chords, beats, program, 30 if variant == "detuned" else 0, rng, style, humanise, bpm)
    midi = os.path.join(out, name + ".mid")
    write_midi(midi, events, bpm)
    seconds_per_beat = 60.0 / bpm
    render(midi, os.path.join(out, name + ".wav"), truth[-1][1] * seconds_per_beat, variant == "noisy")
    with open(os.path.join(out, name + ".lab"), "w") as f:
        for start, end, root, quality, bass in truth:
            f.write("%.4f %.4f %d %s %d\n" % (start * seconds_per_beat, end * seconds_per_beat, root, quality, bass))


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 1
    out = sys.argv[1]
    quick = "--quick" in sys.argv
    os.makedirs(out, exist_ok=True)
    instruments = list(INSTRUMENTS.items())
    count = 0

    # Triads: every key, major, minor and inversions, on rotating instruments
    # (the seventh family's place in the rotation is kept, so these songs stay
    # the ones of earlier corpora).
    families = [("major", MAJOR_TRIADS), ("minor", MINOR_TRIADS), ("sevenths", None), ("inversions", INVERSIONS)]
    for key in range(12):
        for family_index, (family, progressions) in enumerate(families):
            if (quick and key % 5) or progressions is None:
                continue
            progression = progressions[(key + family_index) % len(progressions)]
            instrument, program = instruments[(key + family_index) % len(instruments)]
            bpm = 60 + (key * 37 + family_index * 53) % 141
            beats = 4 if bpm < 150 else 8
            variant = ["plain", "plain", "detuned", "noisy"][(key * 3 + family_index) % 4]
            chords = [(key + step, quality, inv) for step, quality, inv in progression] * 3
            write_song(out, "%s-%02d-%s-%s-%d" % (family, key, instrument, variant, bpm), chords, beats, program,
                       variant, bpm)
            count += 1

    # Sevenths: six keys on each of the four instruments, voiced as a player
    # would (close, drop-2, spread; barre shapes on the guitar), humanised.
    styles = {"piano": ["close", "drop2", "spread"], "guitar": ["guitar"], "strings": ["spread", "close", "drop2"],
              "organ": ["close", "spread", "drop2"]}
    for index, (instrument, program) in enumerate(instruments):
        for k in range(6):
            if quick and k % 3:
                continue
            key = (3 * index + 5 * k) % 12
            progression = SEVENTHS[(index + k) % len(SEVENTHS)]
            bpm = 60 + (index * 41 + k * 29) % 141
            beats = 4 if bpm < 150 else 8
            variant = ["plain", "plain", "detuned", "noisy"][(index + k) % 4]
            style = styles[instrument][k % len(styles[instrument])]
            chords = [(key + step, quality, inv) for step, quality, inv in progression] * 3
            write_song(out, "sevenths-%02d-%s-%s-%d" % (key, instrument, variant, bpm), chords, beats, program,
                       variant, bpm, style, humanise=True)
            count += 1

    # Sample rates: the same songs at every rate the recogniser meets.
    for index, (family, progressions, instrument, key, bpm, style) in enumerate(RATE_SONGS):
        if quick and index % 2:
            continue
        program = INSTRUMENTS[instrument]
        chords = [(key + step, quality, inv) for step, quality, inv in progressions[index % len(progressions)]] * 3
        base = "%s-%02d-%s-plain-%d" % (family, key, instrument, bpm)
        write_song(out, "rate44100-" + base, chords, 4 if bpm < 150 else 8, program, "plain", bpm, style,
                   humanise=True)
        source = os.path.join(out, "rate44100-" + base)
        for rate in RATES:
            if rate == 44100:
                continue
            target = os.path.join(out, "rate%05d-%s" % (rate, base))
            subprocess.run(["sox", "-R", source + ".wav", "-r", str(rate), target + ".wav"], check=True)
            shutil.copyfile(source + ".lab", target + ".lab")
        count += len(RATES)
    print("%d songs in %s" % (count, out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
