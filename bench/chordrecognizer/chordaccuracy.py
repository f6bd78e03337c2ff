#!/usr/bin/env python3
"""Chord recognition accuracy and speed on the generated corpus, this
recogniser (lvchords) side by side with essentia.js's chord detection.

Prints per file and per corpus group the weighted chord overlap (share of the
song's time where the estimate equals the truth) for three vocabularies:
triads (root + major/minor, enharmonics equal), sevenths (root + maj, min, 7,
maj7, min7) and bass note; then the overall figures, the CPU seconds per
minute of audio of each, and the peak memory of lvchords. With --long it also
measures a 4-minute and a 60-minute song made by joining corpus songs, and
the 4-minute song with a 3,000-type chord.dict. The closing summary holds the
targets: triad overlap on the triad families, the full seventh-chord name on
the seventh family (per instrument), and each sample rate against 44.1 kHz.

usage: chordaccuracy.py CORPUSDIR LVCHORDS [--no-peer] [--long]
"""
import os
import resource
import subprocess
import sys
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.path.join(HERE, "peer", "essentia_chords.js")
STEP = 0.01  # seconds between compared instants
PITCH = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
SEVENTH_CLASS = {"": "maj", "m": "min", "7": "7", "maj7": "maj7", "m7": "min7", "6": "maj", "m6": "min"}


def pitch_class(text):
    """Pitch class of a note name at the start of text, and the rest."""
    pc = PITCH[text[0]]
    rest = text[1:]
    while rest[:1] in ("#", "b"):
        pc += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return pc % 12, rest


def parse_label(label):
    """(root, triad quality, seventh class, bass) of an estimated label, or None for no chord."""
    if label in ("N", "X", ""):
        return None
    body, _, bass_text = label.partition("/")
    root, suffix = pitch_class(body)
    minor = suffix.startswith("m") and not suffix.startswith("maj") or suffix.startswith("dim")
    bass = pitch_class(bass_text)[0] if bass_text else root
    return root, "min" if minor else "maj", SEVENTH_CLASS.get(suffix, "other"), bass


def read_estimate(text):
    segments = []
    for line in text.splitlines():
        parts = line.split()
        if len(parts) == 2:
            segments.append((float(parts[0]), parse_label(parts[1])))
    return segments


def read_truth(path):
    truth = []
    with open(path) as f:
        for line in f:
            start, end, root, quality, bass = line.split()
            triad = "min" if quality.startswith("min") else "maj"
            truth.append((float(start), float(end), (int(root), triad, quality, int(bass))))
    return truth


def label_at(segments, t, cursor):
    while cursor + 1 < len(segments) and segments[cursor + 1][0] <= t:
        cursor += 1
    if not segments or segments[cursor][0] > t:
        return None, cursor
    return segments[cursor][1], cursor


def truth_at(truth, t):
    for start, end, chord in truth:
        if start <= t < end:
            return chord
    return None


def overlap(truth, estimate, duration):
    """Matched seconds for triads, sevenths and bass, and the compared seconds."""
    matched = [0.0, 0.0, 0.0]
    cursor = 0
    steps = int(duration / STEP)
    for i in range(steps):
        t = i * STEP
        want = truth_at(truth, t)
        got, cursor = label_at(estimate, t, cursor)
        if want is None or got is None:
            if want is None and got is None:
                matched = [m + STEP for m in matched]
            continue
        matched[0] += STEP if (want[0], want[1]) == (got[0], got[1]) else 0
        matched[1] += STEP if (want[0], want[2]) == (got[0], got[2]) else 0
        matched[2] += STEP if want[3] == got[3] else 0
    return matched, steps * STEP


def run_timed(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return out, cpu


def duration_of(path):
    with wave.open(path) as w:
        return w.getnframes() / w.getframerate()


def groups_of(name):
    """The report groups of a corpus file: copies at other sample rates form a
    group per rate only; the others count in "all", their family, instrument,
    variant and tempo, and the triad families also in "triads"."""
    parts = name.split("-")
    if parts[0].startswith("rate"):
        return [parts[0]]
    family, _key, instrument, variant, bpm = parts
    bpm = int(bpm)
    tempo = "tempo<100" if bpm < 100 else "tempo<150" if bpm < 150 else "tempo>=150"
    groups = ["all", family, instrument, variant, tempo]
    if family in ("major", "minor", "inversions"):
        groups.append("triads")
    elif family == "sevenths":
        groups.append("sevenths-" + instrument)
    return groups


def peak_memory_mb(command, env=None):
    out = subprocess.run(["/usr/bin/env", "python3", "-c",
                          "import resource,subprocess,sys;"
                          "subprocess.run(sys.argv[1:],check=True,capture_output=True);"
                          "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)"] + command,
                         check=True, capture_output=True, text=True, env=env).stdout
    return int(out) / 1024.0


def write_large_dictionary(folder, types):
    """A chord.dict of many chord types (every 3- and 4-note set over a root
    in turn, repeated under new suffixes): the reader keeps what the
    recogniser can handle and refuses the rest."""
    os.makedirs(folder, exist_ok=True)
    lines = []
    for i in range(types):
        treble = [0] * 12
        treble[0] = 1
        for step in (1 + i % 11, 1 + (i // 11) % 11, 1 + (i // 121) % 11):
            treble[step] = 1
        lines.append("t%d = 1,0,0,0,0,0,0,0,0,0,0,0, %s" % (i, ",".join(map(str, treble))))
    with open(os.path.join(folder, "chord.dict"), "w") as f:
        f.write("\n".join(lines) + "\n")


def long_songs(corpus, lvchords, wavs, tools):
    """CPU and peak memory of a 4- and a 60-minute song (corpus songs joined),
    and of the 4-minute song with a 3,000-type chord.dict."""
    songs = [w for w in wavs if "rate" not in os.path.basename(w)]
    for minutes in (4, 60):
        joined = os.path.join(corpus, "joined-%d.wav" % minutes)
        parts, total = [], 0.0
        while total < minutes * 60:
            for w in songs:
                parts.append(w)
                total += duration_of(w)
                if total >= minutes * 60:
                    break
        subprocess.run(["sox"] + parts + [joined, "trim", "0", str(minutes * 60)], check=True)
        cpu = {}
        for tool, command in tools:
            if minutes == 4 or tool == "lorvane":
                cpu[tool] = run_timed(command(joined))[1]
        line = "%d-minute song: lorvane %.2f s CPU, peak memory %.0f MB" % (
            minutes, cpu["lorvane"], peak_memory_mb([lvchords, joined]))
        if "essentia.js" in cpu:
            line += "; essentia.js %.2f s CPU (ratio lorvane / essentia.js %.2f)" % (
                cpu["essentia.js"], cpu["lorvane"] / cpu["essentia.js"])
        print(line)
        if minutes == 4:
            folder = os.path.join(corpus, "large-dict")
            write_large_dictionary(folder, 3000)
            env = dict(os.environ, VAMP_PATH=folder)
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            subprocess.run([lvchords, joined], check=True, capture_output=True, env=env)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            print("4-minute song, 3,000-type chord.dict: %.2f s CPU, peak memory %.0f MB" % (
                after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime,
                peak_memory_mb([lvchords, joined], env)))
        os.remove(joined)


def summary(totals, tools):
    """The issue's targets: triad overlap, seventh overlap per instrument, and
    every sample rate against 44.1 kHz."""
    def share(tool, group, i):
        acc = totals[tool].get(group)
        return acc[i] / acc[3] if acc and acc[3] > 0 else float("nan")
    print("\nTargets                         " + "  ".join("%-12s" % t for t, _ in tools))
    rows = [("triads: triad overlap >= 0.98", "triads", 0), ("sevenths: full name >= 0.9", "sevenths", 1)]
    rows += [("  on %s" % i, "sevenths-" + i, 1) for i in ("piano", "guitar", "strings", "organ")]
    for label, group, i in rows:
        print("%-32s %s" % (label, "  ".join("%-12.3f" % share(t, group, i) for t, _ in tools)))
    rates = sorted(g for g in totals["lorvane"] if g.startswith("rate"))
    if rates:
        print("sample rate: tri/7th (difference to 44.1 kHz)")
        for group in rates:
            cells = []
            for tool, _ in tools:
                tri, sev = share(tool, group, 0), share(tool, group, 1)
                cells.append("%.3f/%.3f (%+.3f/%+.3f)" % (tri, sev, tri - share(tool, "rate44100", 0),
                                                          sev - share(tool, "rate44100", 1)))
            print("  %-30s %s" % (group[4:].lstrip("0") + " Hz", "  ".join(cells)))


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 1
    corpus, lvchords = sys.argv[1], sys.argv[2]
    use_peer = "--no-peer" not in sys.argv and os.path.isdir(os.path.join(HERE, "peer", "node_modules", "essentia.js"))
    wavs = sorted(os.path.join(corpus, f) for f in os.listdir(corpus)
                  if f.endswith(".wav") and os.path.exists(os.path.join(corpus, f[:-4] + ".lab")))
    tools = [("lorvane", lambda w: [lvchords, w])]
    if use_peer:
        tools.append(("essentia.js", lambda w: ["node", PEER, w]))
    totals = {tool: {} for tool, _ in tools}
    cpu = {tool: 0.0 for tool, _ in tools}
    audio = 0.0
    print("%-40s %s" % ("file", "  ".join("%-22s" % (t + " tri/7th/bass") for t, _ in tools)))
    for wav in wavs:
        name = os.path.basename(wav)[:-4]
        truth = read_truth(wav[:-4] + ".lab")
        duration = duration_of(wav)
        audio += duration
        cells = []
        for tool, command in tools:
            out, seconds = run_timed(command(wav))
            cpu[tool] += seconds
            matched, compared = overlap(truth, read_estimate(out), duration)
            for group in groups_of(name):
                acc = totals[tool].setdefault(group, [0.0, 0.0, 0.0, 0.0])
                for i in range(3):
                    acc[i] += matched[i]
                acc[3] += compared
            cells.append("%.3f/%.3f/%.3f      " % tuple(m / compared for m in matched))
        print("%-40s %s" % (name, "  ".join(cells)))

    print("\n%-14s %s" % ("group", "  ".join("%-22s" % (t + " tri/7th/bass") for t, _ in tools)))
    for group in sorted(totals["lorvane"]):
        row = []
        for tool, _ in tools:
            acc = totals[tool][group]
            row.append("%.3f/%.3f/%.3f      " % (acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3]))
        print("%-14s %s" % (group, "  ".join(row)))
    minutes = audio / 60
    print("\nCPU seconds per minute of audio (%d files, %.1f minutes):" % (len(wavs), minutes))
    for tool, _ in tools:
        print("  %-12s %.3f" % (tool, cpu[tool] / minutes))
    if use_peer:
        print("  ratio lorvane / essentia.js: %.2f" % (cpu["lorvane"] / cpu["essentia.js"]))
        print("  triad overlap ratio lorvane / essentia.js: %.3f" %
              ((totals["lorvane"]["all"][0]) / max(totals["essentia.js"]["all"][0], 1e-9)))
    else:
        print("  (essentia.js not installed: npm install --prefix %s)" % os.path.join(HERE, "peer"))
    summary(totals, tools)
    if "--long" in sys.argv:
        long_songs(corpus, lvchords, wavs, tools)
    return 0


if __name__ == "__main__":
    sys.exit(main())
