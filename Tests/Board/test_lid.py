"""The lid on the board: the display controller has an internal panel and an external
monitor; closing the lid moves the console to the monitor, opening it moves the console
back to the panel, and the 1024 x 768 picture stays across each switch."""
import re

from Emulator.DeviceModels import board as models
from Emulator.Machine.screens import read_ppm

LID_REGISTER = 0x0A
LID_OPEN = 0x80
PANEL_ADR = 0x80010400
EXTERNAL_ADR = 0x80010300
AMD_POLLER_STARTED = r"(?i)ZR-STATUS type=0x00000001 value=0xF0F09313"
SWITCH_DONE = r"(?i)ZR-STATUS type=0x00000001 value=0xF0F000FF"


def frame(board, name):
    """The display's pixels, kept as <name>.png in the run dir to look at."""
    ppm = board.dir / f"{name}.ppm"
    board.qmp.command("screendump", filename=str(ppm))
    width, height, pixels = read_ppm(ppm.read_bytes())
    board.screendump(board.dir / f"{name}.png")
    return width, height, pixels


def set_lid(board, is_open):
    models.set_ec_ram(board.run.models_path, LID_REGISTER, LID_OPEN if is_open else 0)


def lit(board, adr, timeout=60):
    board.wait_debug(rf"ZR-GOP lit 0x{adr:08x}\b", timeout=timeout)


def test_closing_and_opening_the_lid_moves_the_console_and_keeps_the_picture(board_factory):
    board = board_factory("lid")
    # The poller starts when the lit output's EDID Active appears.
    board.wait_debug(AMD_POLLER_STARTED, timeout=180)
    lit(board, PANEL_ADR)
    board.to_shell()
    board.shell("echo on the panel")
    board.settle()
    on_panel = frame(board, "panel")
    assert on_panel[:2] == (1024, 768)
    assert any(on_panel[2]), "the console drew on the panel"

    picture = on_panel
    for is_open, adr, output in ((False, EXTERNAL_ADR, "monitor"), (True, PANEL_ADR, "panel")):
        set_lid(board, is_open)
        lit(board, adr)
        board.wait_debug(SWITCH_DONE)
        board.settle()
        assert frame(board, f"{output}-switched") == picture, f"the picture came along to the {output}"
        # The console draws on the new output: a new line appears on the display.
        board.shell(f"echo on the {output} again")
        board.settle()
        typed = frame(board, f"{output}-typed")
        assert typed != picture
        picture = typed


def test_a_lid_closed_at_power_on_lights_the_monitor(board_factory):
    board = board_factory("lid", lid="closed")
    line = board.wait_debug(r"ZR-VGA controller 0 (.*)\n", timeout=180).group(1)
    # On a host that is not Intel's the bus-0 AMD controller takes id A: vendor 0x5A52, id 0x8701.
    assert re.search(r"(?i)vendor=0x1002 .*primary=1 slot=0x00 .*ssid=0x87015a52", line), line
    board.wait_debug(AMD_POLLER_STARTED, timeout=120)
    lit(board, EXTERNAL_ADR)
    assert f"ZR-GOP lit 0x{PANEL_ADR:08x}" not in board._debug.decode("latin-1")


def test_a_controller_in_the_discrete_gpu_slot_gets_slot_kind_1(board_factory):
    board = board_factory("lid", slot="peg")
    board.wait_debug(r"ZR-VGA end", timeout=180)
    log = board._debug.decode("latin-1")
    assert re.search(r"ZR-VGA controller \d vendor=0x1234 .*at=00:02\.0 primary=1 slot=0x00", log), log[-2000:]
    assert re.search(r"ZR-VGA controller \d vendor=0x1002 .*primary=0 slot=0x01", log), "behind the port 00:01.0"
