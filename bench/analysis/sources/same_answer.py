#!/usr/bin/env python3
"""Whether each piece of music made by others shows the same BPM and the
same question in its copies.

    same_answer.py SOURCES LVBPM [--jobs N] [--part dev|heldout] [--only SOURCE] [--long-only]

SOURCES is the folder that make_sources.py (or bench_analysis --sources)
rendered, with its "truth.tsv"; LVBPM is the lvbpm tool of a build (the
window's analysis of a file). Every piece is analysed as it is and as
copies: at 8, 22.05, 48 and 96 kHz, with its first 1, 3 and 5 s cut off,
6 dB softer and 6 dB louder (what clips stays clipped, as in a louder
master), and repeated to 20 minutes (mono, at the BPM copy's rate, so
that it stays cheap; --long-only: that copy alone). The repeated piece is
first cut to a whole number of its bars at its known tempo (bars of three
where truth.tsv names 3/4, else of four beats), so that the beat and the
bar run on across every repeat as in a long song with one steady tempo
(a render's release tail would put a jump in the beat at each repeat, and
a cut within a bar a bar of another length).
A copy answers the same when it shows a BPM within
1 % of the piece's (or none where the piece shows none) and asks the same
question (offering a value within 1 % of the piece's offer).

Printed: each piece whose copies answer otherwise, with their answers,
then per source and part how many pieces answer the same in every copy.
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

VARIANTS = [
    ("8 kHz", ["rate", "8000"]),
    ("22 kHz", ["rate", "22050"]),
    ("48 kHz", ["rate", "48000"]),
    ("96 kHz", ["rate", "96000"]),
    ("cut 1 s", ["trim", "1"]),
    ("cut 3 s", ["trim", "3"]),
    ("cut 5 s", ["trim", "5"]),
    ("-6 dB", ["gain", "-6"]),
    ("+6 dB", ["gain", "6"]),
]
ASKS = re.compile(r"asks: (\d+) or (\d+) BPM")


def answer(lvbpm, wav):
    """(bpm or None, offered value or None) as the window would show them."""
    r = subprocess.run([lvbpm, wav], capture_output=True, text=True)
    out = r.stdout.strip()
    bpm = int(out) if out.isdigit() else None
    asks = ASKS.search(r.stderr)
    return bpm, int(asks.group(2)) if asks else None


def same(a, b):
    def near(x, y):
        return x is None and y is None or (x is not None and y is not None and abs(x - y) <= max(1.0, 0.01 * y))
    return near(a[0], b[0]) and near(a[1], b[1])


def shown(a):
    if a[0] is None:
        return "-"
    return "%d" % a[0] + (" (asks, offers %d)" % a[1] if a[1] is not None else "")


def sox(args):
    # Repeatable: without -R sox dithers from a random seed, and a piece
    # near a tie would answer otherwise from one run of this script to the next.
    return subprocess.run(["sox", "-R"] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def piece(lvbpm, wav, tempo, metre, long_only):
    """The piece's own answer and the copies that answer otherwise."""
    work = tempfile.mkdtemp(prefix="same-")
    try:
        reference = answer(lvbpm, wav)
        others = []
        copy = os.path.join(work, "copy.wav")
        for name, effect in [] if long_only else VARIANTS:
            if sox([wav, copy] + effect):
                a = answer(lvbpm, copy)
                if not same(a, reference):
                    others.append((name, a))
        seconds = float(subprocess.run(["soxi", "-D", wav], capture_output=True, text=True).stdout or 0)
        beats = int(seconds * tempo / 60.0) // metre * metre if tempo > 0 else 0
        if beats >= 8:
            seconds = beats * 60.0 / tempo
        if seconds > 0:
            repeats = max(0, int(1200.0 / seconds + 0.999) - 1)
            if sox([wav, "-r", "11025", "-c", "1", copy, "trim", "0", "%.6f" % seconds, "repeat", str(repeats),
                    "trim", "0", "1200"]):
                a = answer(lvbpm, copy)
                if not same(a, reference):
                    others.append(("20 minutes", a))
        return reference, others
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    argv = sys.argv[1:]
    options = {}
    args = []
    i = 0
    while i < len(argv):
        if argv[i] in ("--jobs", "--part", "--only") and i + 1 < len(argv):
            options[argv[i]] = argv[i + 1]
            i += 2
        elif argv[i] == "--long-only":
            options[argv[i]] = True
            i += 1
        else:
            args.append(argv[i])
            i += 1
    if len(args) != 2 or not os.path.exists(os.path.join(args[0], "truth.tsv")):
        sys.stderr.write(__doc__)
        return 2
    folder, lvbpm = args
    rows = []
    for line in open(os.path.join(folder, "truth.tsv")):
        f = line.rstrip("\n").split("\t")
        if len(f) < 4:
            continue
        if options.get("--part", f[2]) != f[2] or options.get("--only", f[1]) != f[1]:
            continue
        rows.append(f)
    jobs = int(options.get("--jobs", max(1, (os.cpu_count() or 2) // 2)))
    tally = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        long_only = "--long-only" in options
        results = pool.map(lambda f: piece(lvbpm, os.path.join(folder, f[0]), float(f[3]),
                                           3 if "3/4" in (f[4] if len(f) > 4 else "") else 4, long_only), rows)
        for f, (reference, others) in zip(rows, results):
            key = (f[1], f[2])
            count = tally.setdefault(key, [0, 0])
            count[1] += 1
            if not others:
                count[0] += 1
                continue
            print("%-9s %-8s %-44s shows %s; %s" % (f[1], f[2], f[0][:44], shown(reference),
                                                   ", ".join("%s: %s" % (n, shown(a)) for n, a in others)))
            sys.stdout.flush()
    print("\nSAME ANSWER in every copy (%s)" % ("20 minutes" if long_only else "rates, cuts, levels, 20 minutes"))
    print("%-9s %-8s %s" % ("source", "part", "pieces"))
    for (source, part), (good, total) in sorted(tally.items()):
        print("%-9s %-8s %d/%d" % (source, part, good, total))
    return 0


if __name__ == "__main__":
    sys.exit(main())
