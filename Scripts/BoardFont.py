#!/usr/bin/env python3
"""Writes the emulated board's extra glyphs as an HII simple font package.

The board's console carries only EDK II's Latin glyphs. This takes every
character that the string packages (*.uni) use beyond those, draws it from
GNU Unifont's hex file and writes one simple font package: narrow 8x19 and
wide 16x19 glyphs, Unifont's 16 rows placed in the 19-row cell so that its
baseline meets the console's.

usage: BoardFont.py ROOT STANDARD_GLYPHS_C UNIFONT_HEX OUT
"""
import pathlib
import re
import struct
import sys

CELL_ROWS = 19
UNIFONT_ROWS = 16
# Unifont's capitals end on its row 13, the console's on row 14: one empty
# row above, two below.
TOP_ROWS = 1
PACKAGE_SIMPLE_FONTS = 0x07
GLYPH_WIDE = 0x02
NARROW_GLYPH = struct.Struct("<HB19s")
WIDE_GLYPH = struct.Struct("<HB19s19s3s")
HEADER = struct.Struct("<IHH")
SKIPPED_DIRS = ("Build", ".git")


def read_text(path: pathlib.Path) -> str:
    raw = path.read_bytes()
    return raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8")


def used_characters(root: pathlib.Path) -> set[int]:
    """Code points in the quoted texts of every string package below root."""
    found: set[int] = set()
    for path in root.rglob("*.uni"):
        if path.relative_to(root).parts[0] in SKIPPED_DIRS:
            continue
        for text in re.findall(r'"((?:[^"\\]|\\.)*)"', read_text(path)):
            found.update(ord(c) for c in text)
    return {c for c in found if 0x20 <= c <= 0xFFFF}


def standard_characters(glyphs_c: str) -> set[int]:
    """Code points of the console's built-in glyph table (one {0xNNNN, ...} entry each)."""
    found = {int(m, 16) for m in re.findall(r"^\s*\{\s*0x([0-9A-Fa-f]{4})\s*,", glyphs_c, re.M)}
    if not found:
        sys.exit("board font: no glyphs found in the console's glyph table")
    return found


def unifont_glyphs(hex_text: str) -> dict[int, bytes]:
    """Unifont's 'XXXX:bitmap' lines: 16 rows of one (narrow) or two (wide) bytes."""
    glyphs = {}
    for line in hex_text.splitlines():
        code, _, bitmap = line.partition(":")
        if len(code) == 4 and len(bitmap) in (32, 64):
            glyphs[int(code, 16)] = bytes.fromhex(bitmap)
    return glyphs


def column(rows: bytes, stride: int, offset: int) -> bytes:
    """One 8-pixel column of the cell, top row first."""
    body = bytes(rows[row * stride + offset] for row in range(UNIFONT_ROWS))
    return bytes(TOP_ROWS) + body + bytes(CELL_ROWS - UNIFONT_ROWS - TOP_ROWS)


def font_package(characters: list[int], glyphs: dict[int, bytes]) -> bytes:
    narrow, wide = [], []
    for code in sorted(characters):
        bitmap = glyphs[code]
        if len(bitmap) == UNIFONT_ROWS:
            narrow.append(NARROW_GLYPH.pack(code, 0, column(bitmap, 1, 0)))
        else:
            wide.append(WIDE_GLYPH.pack(code, GLYPH_WIDE, column(bitmap, 2, 0), column(bitmap, 2, 1), bytes(3)))
    length = HEADER.size + len(narrow) * NARROW_GLYPH.size + len(wide) * WIDE_GLYPH.size
    header = HEADER.pack(length | (PACKAGE_SIMPLE_FONTS << 24), len(narrow), len(wide))
    return header + b"".join(narrow) + b"".join(wide)


def main(root: str, glyphs_c: str, unifont_hex: str, out: str) -> None:
    wanted = used_characters(pathlib.Path(root)) - standard_characters(pathlib.Path(glyphs_c).read_text())
    glyphs = unifont_glyphs(pathlib.Path(unifont_hex).read_text(encoding="ascii"))
    missing = sorted(c for c in wanted if c not in glyphs)
    if missing:
        print("board font: no Unifont glyph for " + " ".join(f"U+{c:04X}" for c in missing), file=sys.stderr)
    package = font_package([c for c in wanted if c in glyphs], glyphs)
    path = pathlib.Path(out)
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.exists() or path.read_bytes() != package:
        path.write_bytes(package)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
