"""Graphics bring-up on the board: the controller inventory of QEMU's display,
the console output written at EndOfDxe, the graphics information buffer
'ZRGF', and the graphics check of a board without a display controller."""
import re
import struct

GLOBAL_VARIABLE = "8be4df61-93ca-11d2-aa0d-00e098032b8c"
PANEL_ADR = 0x80010100


def zrgf(board):
    """The 'ZRGF' bytes of the ACPI buffer dump."""
    board.wait_debug(r"ZR-ACPI-BUFFER ZRGF end", timeout=180)
    log = board._debug.decode("latin-1")
    return bytes.fromhex("".join(re.findall(r"ZR-ACPI-BUFFER ZRGF [0-9A-F]{5} ([0-9a-f]*)", log)))


def test_inventory_console_and_graphics_buffer(board_factory):
    board = board_factory("plain")
    line = board.wait_debug(r"ZR-VGA controller 0 (.*)\n", timeout=180).group(1)
    board.wait_debug(r"ZR-VGA end")
    assert re.search(r"vendor=0x1234 .*primary=1 slot=0x00 mode=0x0 legacy=\d efi=\d", line), line
    assert "ZR-VGA controller 1" not in board._debug.decode("latin-1"), "QEMU has one display controller"
    device, function = (int(part, 16) for part in re.search(r"at=00:(\w+)\.(\w)", line).groups())

    log = board._debug.decode("latin-1")
    assert re.search(r"ZR-ACPI register ZRGF address=0x[0-9A-Fa-f]{8} size=0x291", log)
    info = zrgf(board)
    assert len(info) == 657
    assert info[434] == 1, "a controller on bus 0 of a host that is not Intel's"
    assert struct.unpack_from("<I", info, 436)[0] == 0, "no EDID was read"
    assert info[433] == 0, "the brightness level index starts at 0"

    board.to_shell()
    con_out = board.variable("ConOut", GLOBAL_VARIABLE)
    assert con_out is not None
    # The primary's path, then the panel output's _ADR node.
    root = bytes([2, 1, 12, 0]) + struct.pack("<II", 0x0A0341D0, 0)
    pci = bytes([1, 1, 6, 0, function, device])
    adr = bytes([2, 3, 8, 0]) + struct.pack("<I", PANEL_ADR)
    assert con_out.data.startswith(root + pci + adr), con_out.data.hex()


def test_no_controller_is_signalled_and_reported(board_factory):
    board = board_factory("no-display")
    board.wait_debug(r"(?i)ZR-STATUS type=0x00000001 value=0xF0F083F1", timeout=240)
    board.wait_debug(r"(?i)ZR-STATUS type=0x90000002 value=0xF0B4B401", timeout=120)
    codes = board.status_codes()
    assert (0x90000002, 0xF0B4B401) in codes
    first_signal = codes.index((0x1, 0xF0F083F1))
    assert codes.index((0x90000002, 0xF0B4B401)) > first_signal, "reported after the signal"
    state = board.model_state()
    assert state.ec_ram[0xF0] == 0xFF, "the LED code pattern played (3, 3) and ended"
    board.expect_text(r"\[83F1\] There's no available VGA controller", timeout=120)
