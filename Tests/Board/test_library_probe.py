"""The common library on the board: the library probe's checks, driven
through the dialogs as a person at the console would drive them."""
import re
import struct
import zlib

PROBE_LINE = r"ZR-PROBE dxe\.{name} (PASS|FAIL) ([^\r\n]*)"
BOX_BLUE = bytes((0x00, 0x00, 0x98))  # EFI_BLUE on the graphics console
PROBE_GUID = "6BF636C1-6824-4581-A069-982C03104FF7"  # LibraryProbeDxe's file GUID


def probe_result(board, name, timeout=120):
    match = board.wait_debug(PROBE_LINE.format(name=re.escape(name)), timeout)
    return match.group(1), match.group(2)


def assert_passed(board, name, timeout=120):
    verdict, detail = probe_result(board, name, timeout)
    assert verdict == "PASS", f"dxe.{name}: {detail}"
    return detail


def colours_of(png):
    """The distinct RGB pixels of a PNG written by the rig (8-bit RGB, filter 0)."""
    data = png.read_bytes()
    width, height = struct.unpack(">II", data[16:24])
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    rows = zlib.decompress(idat)
    stride = width * 3 + 1
    return {rows[y * stride + 1 + x * 3:y * stride + 4 + x * 3] for y in range(0, height, 2) for x in range(width)}


def test_library_checks_in_english(board_factory, tmp_path):
    board = board_factory("library")
    assert_passed(board, "hii")

    # The message box: two lines, two buttons, the first one focused.
    board.expect_text(r"Library probe")
    board.expect_text(r"Choose a button to go on\.")
    board.expect_text(r"\[ Continue \].*\[ Stop \]")
    shot = board.screendump(tmp_path / "messagebox.png")
    assert BOX_BLUE in colours_of(shot), "no box on the graphics screen"
    board.send_key("right")
    board.send_key("enter")
    assert "selection=1" in assert_passed(board, "messagebox")

    assert "reached=100" in assert_passed(board, "progress")

    # The code is read off the screen and typed back.
    code = board.expect_text(r"Code: (\d{4})").group(1)
    board.send_keys(code)
    board.send_key("enter")
    # The confirmation is bracketed by the console owner, under the probe's GUID.
    board.wait_debug(rf"ZR-CONSOLE acquire {PROBE_GUID} depth=1")
    board.wait_debug(rf"ZR-CONSOLE release {PROBE_GUID} depth=0")
    assert_passed(board, "confirm")

    for name in ("smmcall", "smmcall-size", "smmcall-scrub", "files"):
        assert_passed(board, name)

    # Ok and Continue, in that order, Ok focused: one step right is Continue.
    board.expect_text(r"\[ Ok \].*\[ Continue \]")
    board.send_key("right")
    board.send_key("enter")
    assert "selection=64" in assert_passed(board, "buttonmask")
    board.wait_debug(r"ZR-PROBE dxe\.done 0 of 9 failed")
    # ...and the boot goes on.
    board.to_shell()


def test_library_checks_in_german_and_a_wrong_code(board_factory):
    board = board_factory("library", language="de-DE")
    assert "lang=de-DE" in assert_passed(board, "hii")

    # The serial terminal shows what it can of the German texts (no umlauts).
    board.expect_text(r"Bibliothekspr.fung")
    board.expect_text(r"Die gemeinsame Bibliothek zeigt dieses Meldungsfenster\.")
    board.expect_text(r"\[ Weiter \].*\[ Anhalten \]")
    board.send_key("enter")
    assert "selection=0" in assert_passed(board, "messagebox")

    code = board.expect_text(r"Code: (\d{4})").group(1)
    wrong = "".join(str((int(digit) + 1) % 10) for digit in code)
    board.send_keys(wrong)
    board.send_key("enter")
    verdict, detail = probe_result(board, "confirm")
    assert verdict == "FAIL" and "confirmed=0" in detail
