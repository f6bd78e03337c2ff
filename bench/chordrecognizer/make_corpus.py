#!/usr/bin/env python3
"""Writes the chord benchmark corpus: MIDI files made here (progressions in all
12 keys, major and minor, triads, sevenths and inversions, with bass and
drums, on piano, guitar, strings and organ, 60-200 BPM, plus detuned and noisy
variants), rendered to 44.1 kHz WAV with FluidSynth and the GM sound font.
The corpus is the same on every run (sox in repeatable mode).
Beside each WAV a .lab file holds the truth: "start end root quality bass"
lines (root and bass as pitch classes 0-11 from C, quality maj, min, 7, maj7
or min7).

usage: make_corpus.py OUTDIR [--quick]
"""
import os
import random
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
            [(0, "maj7", 0), (5, "maj7", 0), (4, "min7", 0), (7, "7", 0)]]
INVERSIONS = [[(0, "maj", 0), (7, "maj", 1), (9, "min", 0), (0, "maj", 2)],
              [(5, "maj", 0), (0, "maj", 1), (2, "min", 0), (7, "maj", 1)]]

INSTRUMENTS = {"piano": 0, "guitar": 25, "strings": 48, "organ": 19}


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


def song_events(chords, beats_per_chord, program, detune_cents, rng):
    """MIDI events and the truth for a chord sequence (absolute roots)."""
    events = []
    bend = 8192 + int(detune_cents / 200.0 * 8192)
    for channel, prog in ((0, program), (1, 33)):
        events.append((0, bytes([0xC0 | channel, prog])))
        events.append((0, bytes([0xE0 | channel, bend & 0x7F, bend >> 7])))
    events.append((0, bytes([0xB9, 7, 70])))  # drums a little quieter
    truth = []
    length = beats_per_chord * TICKS
    for index, (root, quality, inversion) in enumerate(chords):
        start = index * length
        intervals = QUALITY_INTERVALS[quality]
        # Close voicing around middle C, rotated for the inversion.
        pitches = sorted(55 + (root + i - 55) % 12 for i in intervals)
        bass_pc = (root + intervals[inversion]) % 12
        sustained = program in (19, 48)
        if sustained:
            for p in pitches:
                note(events, 0, start, length - 10, p, 80)
        else:
            for beat in range(beats_per_chord):
                for p in pitches:
                    note(events, 0, start + beat * TICKS, TICKS - 20, p, 70 + rng.randint(0, 20))
        for beat in range(beats_per_chord):
            note(events, 1, start + beat * TICKS, TICKS - 40, 36 + bass_pc, 90)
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


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 1
    out = sys.argv[1]
    quick = "--quick" in sys.argv
    os.makedirs(out, exist_ok=True)
    rng = random.Random(24)
    families = [("major", MAJOR_TRIADS), ("minor", MINOR_TRIADS), ("sevenths", SEVENTHS), ("inversions", INVERSIONS)]
    instruments = list(INSTRUMENTS.items())
    count = 0
    for key in range(12):
        for family_index, (family, progressions) in enumerate(families):
            if quick and key % 5:
                continue
            progression = progressions[(key + family_index) % len(progressions)]
            instrument, program = instruments[(key + family_index) % len(instruments)]
            bpm = 60 + (key * 37 + family_index * 53) % 141
            beats = 4 if bpm < 150 else 8
            variant = ["plain", "plain", "detuned", "noisy"][(key * 3 + family_index) % 4]
            detune = 30 if variant == "detuned" else 0
            chords = [(key + step, quality, inv) for step, quality, inv in progression] * 3
            events, truth = song_events(chords, beats, program, detune, rng)
            name = "%s-%02d-%s-%s-%d" % (family, key, instrument, variant, bpm)
            midi = os.path.join(out, name + ".mid")
            write_midi(midi, events, bpm)
            seconds_per_beat = 60.0 / bpm
            render(midi, os.path.join(out, name + ".wav"), truth[-1][1] * seconds_per_beat, variant == "noisy")
            with open(os.path.join(out, name + ".lab"), "w") as f:
                for start, end, root, quality, bass in truth:
                    f.write("%.4f %.4f %d %s %d\n" % (start * seconds_per_beat, end * seconds_per_beat,
                                                      root, quality, bass))
            count += 1
    print("%d songs in %s" % (count, out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
