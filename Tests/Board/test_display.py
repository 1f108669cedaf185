"""Graphics bring-up on the board: the controller inventory of QEMU's display,
the console output written at EndOfDxe, the graphics information buffer
'ZRGF', the panel's brightness map in the OpRegion, the video firmware's
version in setup, and the graphics check of a board without a display
controller."""
import re
import struct

from test_setup import open_menu, open_setup, select, wait_screen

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


# The lid scenario's panel: duty 12, 110 and 255 at the default anchors 10, 60 and
# 200 cd/m2, so the default luminance points stand and only the duty is interpolated.
PANEL_DUTY_ANCHORS = (12, 110, 255)
DEFAULT_LUMINANCE = (1000, 1431, 2048, 2930, 4193, 6000, 7634, 9712, 12346, 15720, 20000)


def coarse_duty():
    duty = [0] * 11
    for (start, end), (first, last) in zip(((0, 5), (5, 10)), ((0, 1), (1, 2))):
        ds = (PANEL_DUTY_ANCHORS[first] * 10000 + 127) // 255
        de = (PANEL_DUTY_ANCHORS[last] * 10000 + 127) // 255
        lum = DEFAULT_LUMINANCE
        for i in range(start, end + 1):
            step = ((lum[i] - lum[start]) * (de - ds) + 5000) // (lum[end] - lum[start])
            duty[i] = (((step + ds) * 255 + 5000) // 10000) & 0xFF
    return duty


def test_panel_brightness_map_in_opregion(board_factory):
    board = board_factory("lid")
    board.wait_debug(r"ZR-GOP lit 0x80010400", timeout=180)
    # The OpRegion is written at the late POST phase, before the buffers are dumped.
    match = board.wait_debug(r"ZR-OPREGION bclp=0x(\w+) cblv=0x(\w+) bclm=(\w{80})", timeout=120)
    info = zrgf(board)
    assert struct.unpack_from("<I", info, 436)[0] == 128
    assert struct.unpack_from("<I", info, 256)[0] == 0x1234506A, "panel id: EDID bytes 8 to 11"
    duty = coarse_duty()
    assert list(info[382:393]) == duty, "coarse duty points of the brightness descriptor"
    fine = [duty[k // 2] if k % 2 == 0 else (duty[k // 2] + duty[k // 2 + 1]) >> 1 for k in range(21)]
    assert list(info[302:323]) == fine
    assert list(info[277:298]) == list(range(0, 101, 5))

    bclp, cblv = int(match.group(1), 16), int(match.group(2), 16)
    bclm = [int(match.group(3)[i:i + 4], 16) for i in range(0, 80, 4)]
    assert bclp == 0x800000FF
    assert cblv == 0x80000000, "brightness level index 0"
    # Twenty of the 21 fine points: fine point 17 is left out.
    indices = list(range(17)) + [18, 19, 20]
    assert bclm == [0x8000 | (5 * i) << 8 | fine[i] for i in indices], [hex(v) for v in bclm]


def test_setup_shows_the_video_firmware_version(board_factory):
    # A UEFI boot: the version text is the name of the driver that manages the
    # primary controller, QEMU's video driver here.
    board = board_factory("setup")
    open_setup(board)
    open_menu(board, "Main", r"System Information")
    select(board, "System Information")
    board.send_key("enter")
    wait_screen(board, r"ADVANCED SYSTEM INFORMATION")
    select(board, "ADVANCED SYSTEM INFORMATION")
    board.send_key("enter")
    wait_screen(board, r"Video BIOS Version +QEMU Video Driver")
