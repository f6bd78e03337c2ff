#!/usr/bin/env python3
"""Renders the benchmark's music made by others, with its exact tempo.

    make_sources.py FOLDER [--quick] [--only SOURCE]

Five sources, all from Debian packages (tools/packages.sh installs them):
  openmsx   the MIDI pieces of openttd-openmsx (several composers), rendered
            with FluidSynth and the General MIDI sound font; the tempo is
            read from each MIDI file (pieces without one tempo for at
            least 90 % of their length are left out);
  hydrogen  the demo songs of hydrogen (and of its drum kits), rendered by
            h2cli with their own kit and two others, repeated to a minute;
            the tempo is the song file's;
  mma       grooves of Musical MIDI Accompaniment's style library (rock,
            ballad, swing, funk, soul, R&B, latin, waltz, march, country,
            folk...) at a tempo typical of the style, played over a chord
            progression by mma and rendered with FluidSynth;
  blupi     the MIDI music of planetblupi-music-midi, rendered as openmsx;
            added after the detector's last fit, so every piece is held out;
  lmms      the demo songs of LMMS (several authors: house, trance, reggae,
            reggaeton, chiptune, rock...), rendered by lmms itself and
            repeated to a minute where shorter; the tempo is the project's
            (none of them changes it); held out like blupi.
Each piece is in the development part (what the detector may be fitted
and tuned on) or the held-out part (only measured), decided by a hash of
the piece's name, never by a result. The WAV files (44.1 kHz, 16 bit,
stereo) go into FOLDER with "truth.tsv": file, source, part, tempo, what.
Files already there are kept. --quick renders a few of each source.
"""
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

OPENMSX = "/usr/share/games/openttd/baseset/openmsx"
BLUPI = "/usr/share/planetblupi/music"
HYDROGEN = "/usr/share/hydrogen/data"
LMMS = "/usr/share/lmms/projects"
SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"

# Groove (MMA's name), tempo in quarter notes per minute, beats per bar.
# Tempi typical of each style; compound metres (6/8, 12/8 counted in
# eighths) and 5/4 are left out.
GROOVES = [
    ("50sRock", 140, 4), ("60sRock", 126, 4), ("8Beat", 112, 4), ("BasicRock", 120, 4),
    ("BubbleRock", 132, 4), ("FolkRock", 118, 4), ("JazzRock", 124, 4), ("SoftRock", 96, 4),
    ("RockBallad", 72, 4), ("Rock128", 84, 4), ("RockWaltz", 120, 3), ("Twist", 144, 4),
    ("Trance", 136, 4), ("BoneyM", 124, 4), ("Desert", 100, 4),
    ("Ballad", 72, 4), ("Ballad128", 66, 4), ("PopBallad", 80, 4), ("PianoBallad", 76, 4),
    ("GuitarBallad", 70, 4), ("FolkBallad", 84, 4), ("StringBallad", 68, 4), ("R&B-Ballad", 68, 4),
    ("Lullaby", 66, 4),
    ("Swing", 130, 4), ("EasySwing", 110, 4), ("FastSwing", 176, 4), ("CountrySwing", 140, 4),
    ("WesternSwing", 150, 4), ("BigBand", 150, 4), ("JazzCombo", 140, 4), ("Bebop", 180, 4),
    ("ModernJazz", 120, 4), ("NiteJazz", 96, 4), ("SlowJazz", 72, 4), ("MellowJazz", 90, 4),
    ("JazzGuitar", 110, 4), ("DescendingJazz", 120, 4), ("Evansish", 100, 4), ("GypsyJazz", 170, 4),
    ("Dixie", 180, 4), ("FolkyJazzGuitar", 110, 4),
    ("BVFunk", 104, 4), ("R&B", 96, 4), ("DSoul", 100, 4), ("Strut", 104, 4),
    ("ShuffleBoggie", 120, 4), ("BoggieWoggie", 140, 4), ("Blues", 100, 4), ("SlowBlues", 66, 4),
    ("FastBlues", 150, 4), ("CountryBlues", 92, 4), ("HillCountry", 110, 4), ("Ska", 140, 4),
    ("BossaNova", 130, 4), ("Samba", 100, 4), ("Mambo", 180, 4), ("Salsa", 170, 4),
    ("Rhumba", 112, 4), ("ChaCha", 120, 4), ("Beguine", 124, 4), ("Bolero", 100, 4),
    ("SlowBolero", 80, 4), ("Tango", 120, 4), ("LightTango", 116, 4), ("Merengue", 130, 4),
    ("Calypso", 120, 4), ("Son", 100, 4), ("CubanGuitar", 110, 4), ("JazzRhumba", 110, 4),
    ("LFusion", 112, 4),
    ("Waltz", 96, 3), ("CountryWaltz", 120, 3), ("JazzWaltz", 132, 3), ("BroadwayWaltz", 150, 3),
    ("FrenchWaltz", 140, 3), ("LatinWaltz", 120, 3), ("ArpeggioWaltz", 90, 3), ("ModernJazzWaltz", 140, 3),
    ("Polka", 120, 4), ("BWMarch", 110, 4), ("DixieMarch", 120, 4), ("Foxtrot", 110, 4),
    ("RagTime", 100, 4), ("ShowTune", 120, 4), ("Broadway", 120, 4), ("SlowBroadway", 80, 4),
    ("Softshoe", 110, 4), ("Hymn", 84, 4), ("Spiritual", 90, 4), ("PopSpiritual", 80, 4),
    ("SlowSpiritual", 66, 4), ("Folk", 100, 4), ("BlueFolk", 96, 4), ("BlueGrass", 160, 4),
    ("Zydeco", 130, 4), ("Jive", 150, 4), ("SlowCountry", 72, 4), ("Arpeggio4", 100, 4),
    ("Charleston", 160, 4), ("QuickStep", 176, 4),
]

# Chord progressions of four bars; the key is moved by the piece's hash.
PROGRESSIONS = [["I", "vi", "IV", "V"], ["I", "IV", "V", "IV"], ["ii", "V", "I", "I"], ["i", "VI", "III", "VII"]]
NOTES = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"]
DEGREES = {"I": (0, ""), "ii": (2, "m"), "IV": (5, ""), "V": (7, "7"), "vi": (9, "m"),
           "i": (0, "m"), "VI": (8, ""), "III": (3, ""), "VII": (10, "")}


def digest(name):
    return int(hashlib.md5(name.encode()).hexdigest(), 16)


def part_of(source, name):
    """Held out or development: a hash of the source and the piece's name."""
    return "heldout" if digest(source + "/" + name) % 2 == 0 else "dev"


def run(args, **kw):
    """Whether the command ran and succeeded; one that outlives its timeout
    (a renderer that hangs) is killed and counts as failed, so the piece is
    skipped rather than the whole script stopped."""
    try:
        return subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw).returncode == 0
    except subprocess.TimeoutExpired:
        return False


def midi_tempi(path):
    """The tempo (quarter notes per minute) that holds for the largest share
    of the piece, and that share."""
    data = open(path, "rb").read()
    if data[:4] != b"MThd":
        return 0.0, 0.0
    pos, events, end = 14, [], 0

    def number(body, i):
        v = 0
        while True:
            b = body[i]
            i += 1
            v = (v << 7) | (b & 127)
            if b < 128:
                return v, i

    while pos + 8 <= len(data):
        chunk, length = data[pos:pos + 4], struct.unpack(">I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + length]
        pos += 8 + length
        if chunk != b"MTrk":
            continue
        i, tick, status = 0, 0, 0
        while i < len(body):
            delta, i = number(body, i)
            tick += delta
            kind = body[i]
            if kind == 0xFF:
                meta = body[i + 1]
                size, i = number(body, i + 2)
                if meta == 0x51:
                    events.append((tick, 60e6 / int.from_bytes(body[i:i + size], "big")))
                i += size
            elif kind in (0xF0, 0xF7):
                size, i = number(body, i + 1)
                i += size
            else:
                if kind & 0x80:
                    status = kind
                    i += 1
                i += 1 if status & 0xF0 in (0xC0, 0xD0) else 2
            end = max(end, tick)
    events.sort()
    if not events:
        return 120.0, 1.0  # the MIDI default
    share = {}
    for k, (tick, bpm) in enumerate(events):
        following = events[k + 1][0] if k + 1 < len(events) else end
        share[round(bpm, 2)] = share.get(round(bpm, 2), 0.0) + (following - tick) / max(1, end)
    bpm = max(share, key=share.get)
    return bpm, share[bpm]


def silent(wav):
    """True for a render without sound (a kit that does not load here)."""
    stat = subprocess.run(["sox", wav, "-n", "stat"], capture_output=True, text=True).stderr
    for line in stat.splitlines():
        if line.startswith("Maximum amplitude:"):
            return float(line.split(":")[1]) < 0.001
    return True


def render_midi(mid, wav):
    return run(["fluidsynth", "-ni", "-q", "-g", "0.6", "-F", wav, "-r", "44100", SOUND_FONT, mid])


def midi_pieces(folder, quick, source, directory, package, held_out=False):
    rows = []
    names = sorted(f for f in os.listdir(directory) if f.endswith(".mid")) if os.path.isdir(directory) else []
    for name in names[: 4 if quick else None]:
        bpm, share = midi_tempi(os.path.join(directory, name))
        if share < 0.9:
            continue
        stem = source + "_" + name[:-4]
        wav = os.path.join(folder, stem + ".wav")
        if not os.path.exists(wav) and not render_midi(os.path.join(directory, name), wav):
            continue
        part = "heldout" if held_out else part_of(source, name)
        rows.append((stem + ".wav", source, part, bpm, package + " " + name))
    return rows


def openmsx(folder, quick):
    return midi_pieces(folder, quick, "openmsx", OPENMSX, "openttd-openmsx")


def blupi(folder, quick):
    return midi_pieces(folder, quick, "blupi", BLUPI, "planetblupi-music-midi", held_out=True)


def hydrogen_songs():
    songs = []
    for base in (os.path.join(HYDROGEN, "demo_songs"), os.path.join(HYDROGEN, "drumkits")):
        for root, _, files in os.walk(base):
            songs += [os.path.join(root, f) for f in files if f.endswith(".h2song")]
    return sorted(songs)


def hydrogen(folder, quick):
    rows = []
    if not shutil.which("h2cli"):
        return rows
    home = tempfile.mkdtemp(prefix="h2home-")
    env = dict(os.environ, HOME=home)
    try:
        for song in hydrogen_songs()[: 2 if quick else None]:
            text = open(song, encoding="utf-8", errors="replace").read()
            start = text.find("<bpm>")
            if start < 0:
                continue
            bpm = float(text[start + 5:text.find("</bpm>", start)])
            name = os.path.basename(song)[:-7]
            for kit in ("", "GMRockKit", "Millo-Drums_v.1"):
                stem = "hydrogen_" + name + ("_" + kit if kit else "")
                wav = os.path.join(folder, stem + ".wav")
                if not os.path.exists(wav):
                    raw = os.path.join(home, "raw.wav")
                    if os.path.exists(raw):
                        os.remove(raw)  # never the render of the song before
                    args = ["h2cli", "-s", song, "-o", raw] + (["-k", kit] if kit else [])
                    if not run(args, env=env, timeout=300) or not os.path.exists(raw):
                        continue
                    if not repeat_to_a_minute(raw, wav):
                        continue
                rows.append((stem + ".wav", "hydrogen", part_of("hydrogen", name), bpm,
                             "hydrogen %s%s" % (name, ", kit " + kit if kit else "")))
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return rows


def repeat_to_a_minute(raw, wav):
    """A render (of at least 5 s, not silent) as 16-bit WAV, repeated to at
    least a minute."""
    seconds = float(subprocess.run(["soxi", "-D", raw], capture_output=True, text=True).stdout or 0)
    if seconds < 5 or silent(raw):
        return False
    repeats = max(0, int(60.0 / seconds + 0.999) - 1)
    return run(["sox", raw, "-b", "16", wav, "repeat", str(repeats)])


def lmms_tempo(project):
    """The project's tempo, or 0 where it is automated or cannot be read."""
    data = open(project, "rb").read()
    if project.endswith(".mmpz"):
        data = zlib.decompress(data[4:])  # a 4-byte length, then zlib
    text = data.decode("utf-8", errors="replace")
    head = re.search(r"<head\b[^>]*>", text)
    bpm = re.search(r'\bbpm="([0-9.]+)"', head.group(0)) if head else None
    if not bpm or re.search(r"<bpm\b", text):
        return 0.0
    return float(bpm.group(1))


def lmms(folder, quick):
    rows = []
    if not shutil.which("lmms"):
        return rows
    projects = []
    for kind in ("demos", "shorties"):
        for root, _, files in os.walk(os.path.join(LMMS, kind)):
            projects += [os.path.join(root, f) for f in files if f.endswith((".mmp", ".mmpz"))]
    home = tempfile.mkdtemp(prefix="lmms-")
    env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="offscreen")
    root_flag = ["--allowroot"] if os.geteuid() == 0 else []
    try:
        for project in sorted(projects)[: 3 if quick else None]:
            bpm = lmms_tempo(project)
            if bpm <= 0:
                continue
            name = re.sub(r"[^A-Za-z0-9_-]", "_", re.sub(r"\.mmpz?$", "", os.path.basename(project)))
            stem = "lmms_" + name
            wav = os.path.join(folder, stem + ".wav")
            if not os.path.exists(wav):
                raw = os.path.join(home, "raw.wav")
                if os.path.exists(raw):
                    os.remove(raw)  # never the render of the project before
                if not run(["lmms"] + root_flag + ["render", project, "-f", "wav", "-o", raw], env=env, timeout=900):
                    continue
                if not os.path.exists(raw) or not repeat_to_a_minute(raw, wav):
                    continue
            rows.append((stem + ".wav", "lmms", "heldout", bpm, "lmms " + os.path.relpath(project, LMMS)))
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return rows


def mma(folder, quick):
    rows = []
    if not shutil.which("mma"):
        return rows
    work = tempfile.mkdtemp(prefix="mma-")
    try:
        for groove, bpm, beats in GROOVES[: 6 if quick else None]:
            stem = "mma_" + groove.replace("&", "n")
            wav = os.path.join(folder, stem + ".wav")
            h = digest(groove)
            if not os.path.exists(wav):
                key = h % 12
                progression = PROGRESSIONS[(h // 12) % len(PROGRESSIONS)]
                bars = max(16, int(60.0 * bpm / 60.0 / beats + 0.999))
                lines = ["Tempo %g" % bpm, "Groove %s" % groove]
                for bar in range(bars):
                    step, quality = DEGREES[progression[bar % 4]]
                    lines.append("%d %s%s" % (bar + 1, NOTES[(key + step) % 12], quality))
                source, mid = os.path.join(work, "song.mma"), os.path.join(work, "song.mid")
                open(source, "w").write("\n".join(lines) + "\n")
                if not run(["mma", source, "-f", mid], cwd=work) or not render_midi(mid, wav):
                    continue
            rows.append((stem + ".wav", "mma", part_of("mma", groove), float(bpm),
                         "mma groove %s, %d/4 over %s" % (groove, beats, NOTES[h % 12])))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return rows


def main():
    argv = sys.argv[1:]
    only = argv[argv.index("--only") + 1] if "--only" in argv[:-1] else None
    args = [a for i, a in enumerate(argv) if not a.startswith("--") and (i == 0 or argv[i - 1] != "--only")]
    if len(args) != 1:
        sys.stderr.write(__doc__)
        return 2
    quick = "--quick" in sys.argv
    folder = args[0]
    os.makedirs(folder, exist_ok=True)
    rows = []
    for name, make in (("openmsx", openmsx), ("hydrogen", hydrogen), ("mma", mma), ("blupi", blupi), ("lmms", lmms)):
        if only and only != name:
            continue
        made = make(folder, quick)
        sys.stderr.write("%s: %d pieces\n" % (name, len(made)))
        rows += made
    with open(os.path.join(folder, "truth.tsv"), "w") as out:
        for row in rows:
            out.write("%s\t%s\t%s\t%g\t%s\n" % row)
    return 0


if __name__ == "__main__":
    sys.exit(main())
