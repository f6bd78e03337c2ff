#!/usr/bin/env python3
"""Writes the control panel's artwork (plain SVG text) and a Qt resource file
that lists it under the prefix "/svg". Usage: make_artwork.py <output folder>
With --icon <file> it writes only the program's icon (for the desktop menu).

With --editing first, writes the detail editing window's artwork instead, with
a resource file that lists it as ":/img/img/EditingWindow/<name>.png" (the
files hold SVG; Qt's image reader recognises them by their content).

Image buttons come in four looks: "-D" normal, "-P" pressed, "-H" hovered,
"-X" disabled. Backgrounds and single images have no suffix.
"""
import os
import sys

LOOKS = {  # look: (top colour, bottom colour, border, glyph colour)
    "D": ("#5a5a5c", "#2e2e30", "#1a1a1b", "#e6e6e6"),
    "P": ("#1e1e20", "#3c3c3e", "#0a0a0a", "#ffffff"),
    "H": ("#6e6e72", "#3e3e42", "#9a9b9c", "#ffffff"),
    "X": ("#48484a", "#3a3a3c", "#2a2a2a", "#6a6a6a"),
    "A": ("#3f8f5c", "#1d5a35", "#0d2c19", "#ffffff"),  # active: a switch that is on
}

# Glyphs drawn in a 24 x 24 box (path data, filled).
GLYPHS = {
    "play": "M8 5 L19 12 L8 19 Z",
    "pause": "M7 5 H10.5 V19 H7 Z M13.5 5 H17 V19 H13.5 Z",
    "stop": "M6 6 H18 V18 H6 Z",
    "fastforward": "M3 6 L11 12 L3 18 Z M12 6 L20 12 L12 18 Z",
    "fastrewind": "M21 6 L13 12 L21 18 Z M12 6 L4 12 L12 18 Z",
    "plus": "M10.5 4 H13.5 V10.5 H20 V13.5 H13.5 V20 H10.5 V13.5 H4 V10.5 H10.5 Z",
    "minus": "M4 10.5 H20 V13.5 H4 Z",
    "left": "M15 4 L7 12 L15 20 L17 18 L11 12 L17 6 Z",
    "right": "M9 4 L17 12 L9 20 L7 18 L13 12 L7 6 Z",
    "up": "M4 15 L12 7 L20 15 L18 17 L12 11 L6 17 Z",
    "down": "M4 9 L12 17 L20 9 L18 7 L12 13 L6 7 Z",
    "close": "M6 4 L12 10 L18 4 L20 6 L14 12 L20 18 L18 20 L12 14 L6 20 L4 18 L10 12 L4 6 Z",
    "undo": "M9 5 L3 10 L9 15 V12 C14 12 17 13 19 18 C19 11 15 8 9 8 Z",
    "redo": "M15 5 L21 10 L15 15 V12 C10 12 7 13 5 18 C5 11 9 8 15 8 Z",
    "repeat": "M5 9 C5 6 7 5 10 5 H16 V2 L21 6.5 L16 11 V8 H10 C8.5 8 8 8.5 8 10 Z "
              "M19 15 C19 18 17 19 14 19 H8 V22 L3 17.5 L8 13 V16 H14 C15.5 16 16 15.5 16 14 Z",
    "marker": "M6 3 H18 V21 L12 16 L6 21 Z",
    "loop": "M4 8 H16 V5 L21 10 L16 15 V12 H4 Z M3 17 H21 V20 H3 Z",
    "organizer": "M3 6 H21 V8 H3 Z M3 11 H21 V13 H3 Z M3 16 H21 V18 H3 Z",
    "folder": "M3 6 H10 L12 8 H21 V19 H3 Z",
    "save": "M4 4 H17 L20 7 V20 H4 Z M7 4 V9 H15 V4 Z M7 13 H17 V20 H7 Z",
    "delete": "M6 7 H18 L17 21 H7 Z M5 4 H19 V6 H5 Z M10 2 H14 V4 H10 Z",
    "edit": "M4 17 L15 6 L18 9 L7 20 H4 Z M16 5 L18 3 L21 6 L19 8 Z",
    "start": "M5 4 H8 V20 H5 Z M10 12 L19 5 V19 Z",
    "end": "M16 4 H19 V20 H16 Z M14 12 L5 5 V19 Z",
    "reset": "M12 4 C7.6 4 4 7.6 4 12 H1 L5 16 L9 12 H6.5 C6.5 9 9 6.5 12 6.5 C15 6.5 17.5 9 17.5 12 "
             "C17.5 15 15 17.5 12 17.5 V20 C16.4 20 20 16.4 20 12 C20 7.6 16.4 4 12 4 Z",
    "lock": "M7 11 V8 C7 5 9 3 12 3 C15 3 17 5 17 8 V11 H19 V21 H5 V11 Z M9.5 11 H14.5 V8 C14.5 6.5 13.5 5.5 12 5.5 "
            "C10.5 5.5 9.5 6.5 9.5 8 Z",
    "unlock": "M7 11 V8 C7 5 9 3 12 3 C15 3 17 5 17 8 H14.5 C14.5 6.5 13.5 5.5 12 5.5 C10.5 5.5 9.5 6.5 9.5 8 V11 "
              "H19 V21 H5 V11 Z",
    "speaker": "M3 9 H7 L12 5 V19 L7 15 H3 Z M15 8 C17 10 17 14 15 16 L16.5 17.5 C19.5 14.5 19.5 9.5 16.5 6.5 Z",
    "mute": "M3 9 H7 L12 5 V19 L7 15 H3 Z M14 9 L16 7 L18.5 9.5 L21 7 L23 9 L20.5 11.5 L23 14 L21 16 L18.5 13.5 "
            "L16 16 L14 14 L16.5 11.5 Z",
    "zoomout": "M10 3 A7 7 0 1 0 10 17 A7 7 0 1 0 10 3 Z M10 5.5 A4.5 4.5 0 1 1 10 14.5 A4.5 4.5 0 1 1 10 5.5 Z "
               "M15 15 L17 13 L22 18 L20 20 Z M6.5 9 H13.5 V11 H6.5 Z",
    "collapse": "M4 14 L12 6 L20 14 Z",
    "expand": "M4 10 L12 18 L20 10 Z",
    "handle": "M2 2 H22 V22 H2 Z",
}


def framed(w, h, top, bottom, border, radius):
    """Opening of an SVG with a rounded rectangle filled by a vertical gradient."""
    return ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (w, h, w, h),
            '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient></defs>' % (top, bottom),
            '<rect x="0.5" y="0.5" width="%g" height="%g" rx="%d" fill="url(#g)" stroke="%s"/>' % (w - 1, h - 1, radius, border)]


def rect_button(w, h, look, glyph=None, label=None, radius=4):
    top, bottom, border, ink = LOOKS[look]
    parts = framed(w, h, top, bottom, border, radius)
    if glyph:
        size = min(w, h) * 0.7
        scale = size / 24.0
        parts.append('<path transform="translate(%g %g) scale(%g)" fill="%s" d="%s"/>'
                     % ((w - size) / 2, (h - size) / 2, scale, ink, GLYPHS[glyph]))
    if label:
        parts.append('<text x="%g" y="%g" font-family="Liberation Sans" font-weight="bold" font-size="%g" '
                     'fill="%s" text-anchor="middle">%s</text>' % (w / 2, h * 0.68, h * 0.45, ink, label))
    parts.append('</svg>')
    return "\n".join(parts) + "\n"


def background(w, h, top, bottom, border):
    parts = framed(w, h, top, bottom, border, 6)
    parts.append('</svg>')
    return "\n".join(parts) + "\n"


def label_image(w, h, text, colour):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '<text x="%g" y="%g" font-family="Liberation Sans" font-weight="bold" font-size="%g" fill="%s" '
            'text-anchor="middle">%s</text>\n</svg>\n' % (w, h, w, h, w / 2, h * 0.8, h * 0.9, colour, text))


def artwork():
    files = {}

    def button(name, w, h, glyph=None, label=None, looks="DPHX", active=False):
        for look in looks:
            drawn = "A" if active and look in "DH" else look
            files["%s-%s.svg" % (name, look)] = rect_button(w, h, drawn, glyph, label)

    # Shared controls.
    button("ProgressBarHandle", 12, 12, "handle", looks="DH")
    button("volume-pointer", 19, 12, "handle", looks="DH")
    button("exit", 20, 20, "close")
    button("organizer", 24, 16, "organizer")
    button("btn-reset", 24, 24, "reset")
    button("plus", 24, 20, "plus")
    button("minus", 24, 20, "minus")
    button("H-plus", 24, 24, "plus")
    button("H-minus", 24, 24, "minus")
    for state in ("on", "off"):
        button("switch-" + state, 40, 22, label=state.upper(), active=(state == "on"))
        button("lock-" + state, 22, 22, "lock" if state == "on" else "unlock")
    # Menu and waveform frame.
    files["ml-m.svg"] = label_image(16, 16, "m", "#e0e0e0")
    files["ml-l.svg"] = label_image(16, 16, "l", "#e0e0e0")
    button("arrow-left", 19, 19, "left")
    button("arrow-right", 19, 19, "right")
    button("zoom-plus", 25, 25, "plus")
    button("zoom-minus", 25, 25, "minus")
    button("collapsed", 24, 16, "expand")
    button("uncollapsed", 24, 16, "collapse")
    button("ribbon-open", 24, 16, "expand")
    button("ribbon-close", 24, 16, "collapse")
    # Controls bar.
    for name in ("undo", "redo", "loop", "marker"):
        button(name, 40, 40, name)
    button("volume-On", 22, 22, "speaker")
    button("volume-Off", 22, 22, "mute")
    files["digital-screen-background.svg"] = background(327, 36, "#0b1a14", "#12291f", "#000")
    files["main-tool-panel.svg"] = background(327, 73, "#444446", "#2a2a2c", "#1a1a1b")
    button("reset", 44, 44, "repeat")
    button("reset-a", 44, 44, "repeat", active=True)
    for name in ("fastrewind", "play", "pause", "fastforward", "stop"):
        button(name, 52, 52, name)
    for code in ("P", "T", "V"):
        button("alg-%s-on" % code, 28, 24, label=code, active=True)
        button("alg-%s-off" % code, 28, 24, label=code)
    for name in ("T", "C", "B"):
        button(name + "-Deselected", 40, 18)
    files["metronome_volume-on.svg"] = rect_button(22, 22, "D", "speaker")
    files["metronome_volume-off.svg"] = rect_button(22, 22, "X", "mute")
    files["key-display.svg"] = background(60, 22, "#0b1a14", "#12291f", "#000")
    # Ribbon panels.
    # The panels write their own titles: the artwork carries none.
    for name in ("PL", "ZM", "TP", "PT", "FP", "LP", "AL"):
        files[name + "-bg.svg"] = background(320, 164, "#d8d8d8", "#a8a8a8", "#6a6a6a")
    for name, glyph in (("open", "folder"), ("add", "plus"), ("save", "save"), ("delete", "delete")):
        button("PL-" + name, 60, 21, glyph)
    button("zoom-out", 20, 20, "zoomout")
    for pos in ("L", "C", "R"):
        button("TP-%s-preset" % pos, 40, 24)
    button("TP-plusB", 36, 30, "plus", label=None)
    button("TP-plusS", 36, 22, "plus")
    button("TP-minusS", 36, 22, "minus")
    button("TP-minusB", 36, 30, "minus")
    for which in ("PRC", "BPM"):
        files["TP-title%s-on.svg" % which] = rect_button(80, 26, "A")
        files["TP-title%s-off.svg" % which] = rect_button(80, 26, "D")
    files["FP-on.svg"] = rect_button(44, 22, "A", label="ON")
    files["FP-off.svg"] = rect_button(44, 22, "X", label="OFF")
    files["loop-bypass-on.svg"] = rect_button(44, 22, "A", label="ON")
    files["loop-bypass-off.svg"] = rect_button(44, 22, "X", label="OFF")
    for name, glyph in (("start", "start"), ("end", "end"), ("fastforward-left", "fastrewind"),
                        ("fastforward-right", "fastforward"), ("forward-left", "left"),
                        ("forward-right", "right"), ("delete", "delete"), ("edit", "edit")):
        button("loop-" + name, 40, 30, glyph)
    for code in ("P", "T", "V"):
        files[code + "Selected.svg"] = rect_button(90, 26, "A", label=code)
        files[code + "Unselected.svg"] = rect_button(90, 26, "D", label=code)
    # Equaliser panel (folder svg_EQ/).
    for name in ("Create", "Delete", "Update"):
        for look in "DPHX":
            files["svg_EQ/%s-%s.svg" % (name.lower(), look)] = rect_button(56, 20, look, label=name)
    for state in ("on", "off"):
        for look in "DPHX":
            drawn = "A" if state == "on" and look in "DH" else look
            files["svg_EQ/bypass-%s-%s.svg" % (state, look)] = rect_button(44, 20, drawn, label="BYPASS")
    for look, colours in (("D", ("#f2f2f2", "#b4b4b8", "#3a3a3c")), ("H", ("#ffffff", "#d0d0d4", "#1a1a1b")),
                          ("A", ("#ffd36a", "#e39a1c", "#6a4000")), ("X", ("#c8c8cc", "#a0a0a4", "#7a7a7c"))):
        parts = framed(14, 8, colours[0], colours[1], colours[2], 2)
        parts.append('<path d="M3 4 H11" stroke="%s" stroke-width="1"/></svg>' % colours[2])
        files["svg_EQ/handle-%s.svg" % look] = "\n".join(parts) + "\n"
    files["svg_EQ/groove.svg"] = background(4, 100, "#2a2a2c", "#4a4a4c", "#111")
    files["svg_EQ/groove-X.svg"] = background(4, 100, "#8a8a8e", "#9a9a9e", "#7a7a7c")
    return files


def program_icon():
    """The program's icon: a waveform on a rounded dark square, with a slowed-down
    copy of it (the program's purpose) drawn below in the accent colour."""
    top, bottom, border, _ = LOOKS["D"]
    parts = framed(64, 64, top, bottom, border, 12)
    wave = "M8 26 L14 14 L20 36 L26 10 L32 40 L38 16 L44 32 L50 20 L56 26"
    slow = "M8 48 L20 42 L32 54 L44 40 L56 48"
    parts.append('<path d="%s" fill="none" stroke="#e6e6e6" stroke-width="3" stroke-linejoin="round"/>' % wave)
    parts.append('<path d="%s" fill="none" stroke="%s" stroke-width="3" stroke-linejoin="round"/>'
                 % (slow, LOOKS["A"][0]))
    parts.append('</svg>')
    return "\n".join(parts) + "\n"


# The detail editing window's looks: U normal, F hovered, D pressed, X disabled.
EDITING_LOOKS = {"U": "D", "F": "H", "D": "P", "X": "X"}


def position_frame(w, h):
    """A position frame's background; the window writes its title, heads and captions."""
    parts = framed(w, h, "#4a4a4c", "#2a2a2c", "#1a1a1b", 6)
    parts.append('</svg>')
    return "\n".join(parts) + "\n"


def editing_artwork():
    files = {}

    def button(name, w, h, glyph=None, label=None, looks="UFDX"):
        for look in looks:
            files["%s-%s.png" % (name, look)] = rect_button(w, h, EDITING_LOOKS[look], glyph, label)

    button("fastrewind", 40, 40, "fastrewind")
    button("fastforward", 40, 40, "fastforward")
    button("play", 50, 50, "play")
    button("Pause", 50, 50, "pause")
    button("select_edits", 95, 35, label="Select Edit", looks="UF")
    button("apply_edits", 95, 35, label="Apply", looks="UF")
    button("close", 95, 35, label="Close", looks="UF")
    button("zoom_in", 30, 30, "plus", looks="UF")
    button("zoom_out", 30, 30, "minus", looks="UF")
    button("Undo", 30, 30, "undo", looks="UFX")
    button("redo", 30, 30, "redo", looks="UFX")
    button("Left", 30, 30, label="L", looks="UDX")
    button("Right", 30, 30, label="R", looks="UDX")
    files["Left_Checked.png"] = rect_button(30, 30, "A", label="L")
    files["Right_Checked.png"] = rect_button(30, 30, "A", label="R")
    files["scroll_left_arrow.png"] = rect_button(16, 15, "D", "left", radius=2)
    files["scroll_right_arrow.png"] = rect_button(16, 15, "D", "right", radius=2)
    files["preview_frame_bg.png"] = position_frame(172, 134)
    for name in ("editing", "playback", "fading"):
        files["%s_position_bg.png" % name] = position_frame(252, 134)
    return files


def write_if_changed(path, text):
    if not os.path.exists(path) or open(path).read() != text:
        with open(path, "w") as f:
            f.write(text)


def main_editing(out):
    os.makedirs(out, exist_ok=True)
    files = editing_artwork()
    for name, text in files.items():
        write_if_changed(os.path.join(out, name), text)
    qrc = ['<RCC>', '  <qresource prefix="/img">'] + \
          ['    <file alias="img/EditingWindow/%s">%s</file>' % (n, n) for n in sorted(files)] + \
          ['  </qresource>', '</RCC>', '']
    write_if_changed(os.path.join(out, "editing.qrc"), "\n".join(qrc))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--editing":
        main_editing(sys.argv[2])
        return
    if len(sys.argv) == 3 and sys.argv[1] == "--icon":
        os.makedirs(os.path.dirname(os.path.abspath(sys.argv[2])), exist_ok=True)
        write_if_changed(sys.argv[2], program_icon())
        return
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = artwork()
    for name, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(out, name)), exist_ok=True)  # svg_EQ/
        write_if_changed(os.path.join(out, name), text)
    qrc = ['<RCC>', '  <qresource prefix="/svg">'] + ['    <file>%s</file>' % n for n in sorted(files)] + \
          ['  </qresource>', '</RCC>', '']
    write_if_changed(os.path.join(out, "svg.qrc"), "\n".join(qrc))


if __name__ == "__main__":
    main()
