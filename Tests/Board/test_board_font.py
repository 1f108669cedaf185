"""The board's extra glyphs: the font package written from Unifont for the
characters of the string packages that the console lacks (the writer runs
on the host; the glyphs on the board are seen in setup's screens)."""
import importlib.util
import pathlib
import re
import struct
import unicodedata

import pytest

from Emulator.Machine.screens import read_ppm
from Emulator.Machine.varstore import GLOBAL_VARIABLE, NV_BS_RT
from test_setup import open_menu, open_setup

ROOT = pathlib.Path(__file__).resolve().parents[2]
_SPEC = importlib.util.spec_from_file_location("BoardFont", ROOT / "Scripts" / "BoardFont.py")
BoardFont = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(BoardFont)

# The console's table knows "A"; Unifont draws "A", "Д" (narrow) and "日" (wide).
STANDARD = "{ 0x0041,  0x00, { 0x00 } },\n"
A_ROWS = "0000000018242442427E424242420000"
DE_ROWS = "000000000E1212122222224242FF8181"
SUN_ROWS = "00001FF0101010101010101010101FF01010101010101010101010101FF01010"
UNIFONT = f"0041:{A_ROWS}\n0414:{DE_ROWS}\n65E5:{SUN_ROWS}\n"


def build(tmp_path, texts: dict[str, bytes]) -> bytes:
    for name, raw in texts.items():
        path = tmp_path / "repo" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(raw)
    (tmp_path / "LaffStd.c").write_text(STANDARD)
    (tmp_path / "unifont.hex").write_text(UNIFONT)
    out = tmp_path / "out" / "BoardFont.hpk"
    BoardFont.main(str(tmp_path / "repo"), str(tmp_path / "LaffStd.c"), str(tmp_path / "unifont.hex"), str(out))
    return out.read_bytes()


def test_package_holds_the_missing_characters_of_every_string_package(tmp_path, capsys):
    package = build(tmp_path, {
        # UTF-8 and UTF-16 files alike; "A" is the console's own, "€" has no Unifont glyph here,
        # and what lies in the build tree is not ours.
        "Ru/Strings.uni": '#string STR_A #language ru-RU "AД"\n'.encode("utf-8"),
        "Ja/Strings.uni": '#string STR_B #language ja-JA "日€"\n'.encode("utf-16"),
        "Build/Copy.uni": '#string STR_C #language ja-JA "本"\n'.encode("utf-8"),
    })
    header, narrow, wide = struct.unpack_from("<IHH", package)
    assert (header >> 24, header & 0xFFFFFF, narrow, wide) == (0x07, len(package), 1, 1)
    assert len(package) == 8 + 22 + 44
    assert "U+20AC" in capsys.readouterr().err

    code, attributes, rows = struct.unpack_from("<HB19s", package, 8)
    # Unifont's 16 rows below one empty row, so that its capitals end on the console's row 14.
    assert (code, attributes) == (0x0414, 0)
    assert rows == b"\0" + bytes.fromhex(DE_ROWS) + b"\0\0"

    code, attributes, left, right, pad = struct.unpack_from("<HB19s19s3s", package, 30)
    sun = bytes.fromhex(SUN_ROWS)
    assert (code, attributes, pad) == (0x65E5, 0x02, b"\0\0\0")
    assert left == b"\0" + sun[0::2] + b"\0\0"
    assert right == b"\0" + sun[1::2] + b"\0\0"


def test_package_is_empty_when_the_console_has_every_character(tmp_path):
    package = build(tmp_path, {"En/Strings.uni": b'#string STR_A #language en-US "A"\n'})
    assert package == struct.pack("<IHH", 8 | (0x07 << 24), 0, 0)


# A Main prompt, in each script that the console lacks.
PROMPT = "STR_FORM_UPDATE_SYSTEM_BIOS"
LANGUAGES = ("ja-JA", "ru-RU")
MARKS = {"\\wide": "\uFFF1", "\\narrow": "\uFFF0"}


def translated(language: str, name: str) -> str:
    """A text of the setup's translation, with its width marks as the browser gets them."""
    text = (ROOT / "ConfigForms" / "Translations" / f"{language}.uni").read_text(encoding="utf-8")
    found = re.search(rf'#string\s+{name}\s+#language\s+{language}\s+"((?:[^"\\]|\\.)*)"', text).group(1)
    for mark, char in MARKS.items():
        found = found.replace(mark, char)
    return found


def as_serial(text: str) -> str:
    """The text as the serial terminal shows it: no width marks, each other
    character's low byte, "?" where that is no printable ASCII."""
    shown = (chr(ord(c) & 0xFF) if 0x20 <= ord(c) & 0xFF < 0x7F else "?" for c in text if c not in MARKS.values())
    return "".join(shown)


def cell_colours(board, row: int, column: int) -> set[bytes]:
    """The colours of one character cell of the graphics console."""
    ppm = board.dir / "cell.ppm"
    board.qmp.command("screendump", filename=str(ppm))
    width, height, pixels = read_ppm(ppm.read_bytes())
    ppm.unlink()
    left = (width - board.terminal.cols * 8) // 2 + column * 8
    top = (height - board.terminal.rows * 19) // 2 + row * 19
    return {pixels[(y * width + x) * 3:(y * width + x) * 3 + 3] for y in range(top, top + 19) for x in range(left, left + 8)}


@pytest.mark.parametrize("language", LANGUAGES)
def test_translated_setup_draws_its_glyphs(board_factory, tmp_path, language):
    def in_language(run):
        run.variable("PlatformLang", GLOBAL_VARIABLE, language.encode("ascii") + b"\0", NV_BS_RT)

    board = board_factory("setup", setup=in_language)
    open_setup(board)
    text = translated(language, PROMPT)
    shown = as_serial(text)
    open_menu(board, "Main", re.escape(shown))
    board.wait_debug(r"ZR-FONT glyphs registered: Success", timeout=5)
    row, line = next((r, l) for r, l in enumerate(board.screen_text().splitlines()) if shown in l)
    board.screendump(tmp_path / f"main-{language}.png")
    # The prompt begins and ends with characters the console lacks: drawn without a glyph, a
    # cell holds the background colour alone. Its last cell is inked only when each wide glyph
    # took its two columns (else what follows on the line overwrites their right halves).
    visible = [c for c in text if c not in MARKS.values()]
    assert ord(visible[0]) >= 0x80 and ord(visible[-1]) >= 0x80
    columns = sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in visible)
    start = line.index(shown)
    assert len(cell_colours(board, row, start)) > 1
    assert len(cell_colours(board, row, start + columns - 1)) > 1
