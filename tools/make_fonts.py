#!/usr/bin/env python3
"""Makes the six interface fonts of the program from the Open Sans files of
the system (Debian package fonts-open-sans) and writes a Qt resource file
that lists them under the prefix "/fonts".

Each copy gets a new 'name' table so that it registers under the family the
program asks for ("Myriad Pro", "Myriad Pro Semibold"); every other table is
copied unchanged. Usage: make_fonts.py <source folder> <output folder>
"""
import os
import struct
import sys

# output file, source file, family, subfamily
FONTS = [
    ("MyriadProBold.ttf", "OpenSans-Bold.ttf", "Myriad Pro", "Bold"),
    ("MyriadProBoldItalic.ttf", "OpenSans-BoldItalic.ttf", "Myriad Pro", "Bold Italic"),
    ("MyriadProItalic.ttf", "OpenSans-Italic.ttf", "Myriad Pro", "Italic"),
    ("MyriadProRegular.ttf", "OpenSans-Regular.ttf", "Myriad Pro", "Regular"),
    ("MyriadProSemiBold.ttf", "OpenSans-Semibold.ttf", "Myriad Pro Semibold", "Regular"),
    ("MyriadProSemiBoldItalic.ttf", "OpenSans-SemiboldItalic.ttf", "Myriad Pro Semibold", "Italic"),
]

# Name records replaced by the new names (family, subfamily, unique, full,
# PostScript, typographic and WWS names).
REPLACED_IDS = {1, 2, 3, 4, 6, 16, 17, 21, 22}


def checksum(data):
    data = data + b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def read_name_records(table):
    fmt, count, string_offset = struct.unpack(">HHH", table[:6])
    records = []
    for i in range(count):
        pid, eid, lid, nid, length, offset = struct.unpack(">6H", table[6 + 12 * i:18 + 12 * i])
        start = string_offset + offset
        records.append((pid, eid, lid, nid, table[start:start + length]))
    return records


def build_name_table(old_table, family, subfamily):
    records = [r for r in read_name_records(old_table) if r[3] not in REPLACED_IDS]
    full = family if subfamily == "Regular" else family + " " + subfamily
    postscript = (family + "-" + subfamily).replace(" ", "")
    names = {1: family, 2: subfamily, 3: "Lorvane 5: " + full, 4: full, 6: postscript}
    for nid, text in names.items():
        records.append((3, 1, 0x409, nid, text.encode("utf-16-be")))
        records.append((1, 0, 0, nid, text.encode("mac_roman", "replace")))
    records.sort(key=lambda r: r[:4])
    strings = b""
    entries = b""
    for pid, eid, lid, nid, raw in records:
        entries += struct.pack(">6H", pid, eid, lid, nid, len(raw), len(strings))
        strings += raw
    header = struct.pack(">HHH", 0, len(records), 6 + 12 * len(records))
    return header + entries + strings


def rename_font(data, family, subfamily):
    sfnt, num_tables = struct.unpack(">IH", data[:6])
    tables = []
    for i in range(num_tables):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tables.append([tag, data[offset:offset + length]])
    for entry in tables:
        if entry[0] == b"name":
            entry[1] = build_name_table(entry[1], family, subfamily)
        if entry[0] == b"head":  # checkSumAdjustment is recomputed below
            entry[1] = entry[1][:8] + b"\0\0\0\0" + entry[1][12:]
    search = 1
    selector = 0
    while search * 2 <= num_tables:
        search *= 2
        selector += 1
    out_header = struct.pack(">IHHHH", sfnt, num_tables, search * 16, selector, num_tables * 16 - search * 16)
    offset = 12 + 16 * num_tables
    directory = b""
    body = b""
    head_pos = None
    for tag, table in sorted(tables, key=lambda t: t[0]):
        if tag == b"head":
            head_pos = offset + len(body)
        directory += struct.pack(">4sIII", tag, checksum(table), offset + len(body), len(table))
        body += table + b"\0" * (-len(table) % 4)
    font = bytearray(out_header + directory + body)
    if head_pos is not None:
        adjustment = (0xB1B0AFBA - checksum(bytes(font))) & 0xFFFFFFFF
        font[head_pos + 8:head_pos + 12] = struct.pack(">I", adjustment)
    return bytes(font)


def main():
    source, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    lines = ['<RCC>', '  <qresource prefix="/fonts">']
    for target, src, family, subfamily in FONTS:
        with open(os.path.join(source, src), "rb") as f:
            data = f.read()
        renamed = rename_font(data, family, subfamily)
        path = os.path.join(out, target)
        old = open(path, "rb").read() if os.path.exists(path) else None
        if old != renamed:
            with open(path, "wb") as f:
                f.write(renamed)
        lines.append('    <file>%s</file>' % target)
    lines += ['  </qresource>', '</RCC>', '']
    qrc = os.path.join(out, "fonts.qrc")
    text = "\n".join(lines)
    if not os.path.exists(qrc) or open(qrc).read() != text:
        with open(qrc, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
