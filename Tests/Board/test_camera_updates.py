"""Camera and touchpad firmware updates on the board: the update manager
hands each driver its image; the camera is flashed directly over its ISP
extension unit or through the vendor's FMP driver, the touchpad through its
vendor's FMP driver, also from the update package when an update is
pending from outside, a lower touchpad version is refused, and setup shows
the camera's version."""
import re
import struct

import pytest

from Emulator.Scenarios.camera_update import expected_flash_crc

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"
RECORD_GUID = "50A24076-B36E-44F7-A70D-7DB9A6BFC306"
DIRECT = "BAE9716C-E96D-6083-96E2-A86DA2AC80F6"
FMP = "B58CFC31-3A86-6286-A620-F2A1C6C03AC2"
CLICKPAD = {"04f3": "CA1146A5-1403-4385-9661-619F4E9EEFBB", "06cb": "A0C65E09-4170-48E6-A0E5-B4900666D4B8"}


def line(pattern):
    return re.compile(pattern, re.I)


def camera_info(board):
    variable = board.variable("CameraInfo", RECORD_GUID)
    assert variable is not None
    return struct.unpack_from("<BI", variable.data)


def last_attempt(board, guid):
    """The update manager's record under the device's GUID: attempt, status, current."""
    variable = board.variable("ZrLastAttempt", guid)
    return None if variable is None else struct.unpack("<III", variable.data)


def test_camera_is_flashed_over_its_extension_unit(board_factory):
    board = board_factory("camera-update", method="direct", release="0100", version="0101")
    board.wait_debug(line(r"ZR-UPDATE registered Camera version=0x00000100"), timeout=180)
    board.wait_debug(line(r"ZR-UPDATE status Camera attempt=0x00000101 status=1 current=0x00000100"), timeout=120)
    board.wait_debug(line(r"ZR-UPDATE progress Camera Controller Firmware 100%"), timeout=300)
    board.expect_text(r"Current version: 0100\s+New version: 0101")
    board.wait_debug(line(r"ZR-UPDATE status Camera attempt=0x00000101 status=0 current=0x00000101"))
    board.wait_debug(line(rf"ZR-CAMERA updated flash-crc={expected_flash_crc(0x0101):08x} erases-refused=0"))
    board.wait_debug(line(r"ZR-UPDATE hand Camera: Success"))
    board.to_shell()  # the variable store is read once the firmware is done writing
    assert camera_info(board) == (2, 0x0101)
    assert last_attempt(board, DIRECT) == (0x0101, 0, 0x0101)


def test_camera_is_updated_through_the_vendor_fmp_driver(board_factory):
    board = board_factory("camera-update", method="fmp", release="0100", version="0200")
    board.wait_debug(line(r"ZR-UPDATE registered Camera version=0x00000100"), timeout=180)
    board.wait_debug(line(r"ZR-FMP camera started version=0x00000100"), timeout=120)
    board.wait_debug(line(r"ZR-UPDATE status Camera attempt=0x00000200 status=1 current=0x00000100"))
    board.wait_debug(line(r"ZR-FMP camera set-image size=64 version=0x00000200 \(Success\)"))
    board.wait_debug(line(r"ZR-UPDATE status Camera attempt=0x00000200 status=0 current=0x00000200"))
    board.wait_debug(line(r"ZR-UPDATE hand Camera: Success"))
    board.to_shell()  # the variable store is read once the firmware is done writing
    assert camera_info(board) == (1, 0x0200)
    assert last_attempt(board, FMP) == (0x0200, 0, 0x0200)


@pytest.mark.parametrize("vendor", ["04f3", "06cb"])
def test_touchpad_of_each_vendor_is_updated(board_factory, vendor):
    board = board_factory("touchpad-update", vendor=vendor, record="15000000", version="15000100")
    board.wait_debug(line(r"ZR-UPDATE registered ClickPad version=0x15000000"), timeout=180)
    board.wait_debug(line(rf"ZR-FMP touchpad{vendor} started"), timeout=120)
    board.wait_debug(line(r"ZR-UPDATE status ClickPad attempt=0x15000100 status=1 current=0x15000000"))
    board.wait_debug(line(r"ZR-UPDATE progress Click Pad Controller Firmware 100%"))
    board.wait_debug(line(rf"ZR-FMP touchpad{vendor} set-image size=64 version=0x15000100 \(Success\)"))
    board.wait_debug(line(r"ZR-UPDATE status ClickPad attempt=0x15000100 status=0 current=0x15000100"))
    board.wait_debug(line(r"ZR-UPDATE hand ClickPad: Success"))
    board.to_shell()  # the variable store is read once the firmware is done writing
    record = board.variable("ZrClickPadDeviceInfo", SETUP_GUID)
    assert struct.unpack("<HII", record.data) == (int(vendor, 16), 0x15000100, 0)
    assert last_attempt(board, CLICKPAD[vendor]) == (0x15000100, 0, 0x15000100)


def test_touchpad_downgrade_is_refused(board_factory):
    board = board_factory("touchpad-update", vendor="04f3", record="15000000", version="14FFFFFF")
    board.wait_debug(line(r"ZR-UPDATE registered ClickPad version=0x15000000"), timeout=180)
    board.wait_debug(line(r"ZR-UPDATE hand ClickPad: Success"), timeout=120)
    board.to_shell()
    log = board.run.debug_log.read_bytes().decode("latin-1")
    assert "set-image" not in log
    assert not re.search(r"ZR-UPDATE status ClickPad", log, re.I)
    record = board.variable("ZrClickPadDeviceInfo", SETUP_GUID)
    assert struct.unpack("<HII", record.data) == (0x04F3, 0x15000000, 0)
    assert last_attempt(board, CLICKPAD["04f3"]) is None


def test_touchpad_update_pending_from_the_package_is_applied_once(board_factory):
    board = board_factory("touchpad-update", vendor="06cb", record="15000000", version="15000100", pending=True)
    board.wait_debug(line(r"ZR-UPDATE registered ClickPad version=0x15000000"), timeout=180)
    board.wait_debug(line(r"ZR-UPDATE file Firmware\.BIN: Success"), timeout=120)
    board.wait_debug(line(r"ZR-FMP touchpad06cb set-image size=64 version=0x15000100 \(Success\)"))
    # The written update ends the boot; the next one starts from the new
    # version and finds nothing pending.
    next_boot = board.wait_debug(line(r"ZR-UPDATE registered ClickPad version=0x15000100"), timeout=180)
    board.wait_debug(line(r"ZR-UPDATE done"), timeout=120)
    board.to_shell()
    log = board.run.debug_log.read_bytes().decode("latin-1")
    assert "Firmware.BIN" not in log[next_boot.end():]
    record = board.variable("ZrClickPadDeviceInfo", SETUP_GUID)
    assert struct.unpack("<HII", record.data) == (0x06CB, 0x15000100, 0)


def test_camera_version_is_shown_in_setup(board_factory):
    from test_setup import open_menu, open_setup, select, wait_screen

    board = board_factory("camera-update", release="0A1F", version="", setup_at_boot=1)
    open_setup(board)
    open_menu(board, "Main", r"System Information")
    select(board, "System Information")
    board.send_key("enter")
    wait_screen(board, r"ADVANCED SYSTEM INFORMATION")
    select(board, "ADVANCED SYSTEM INFORMATION")
    board.send_key("enter")
    # The item may stand below the first screenful; the prompt wraps, its
    # value stands on the first line. On a slow machine a page can pause
    # between its prompts and its values, so each page is given time to show
    # the prompt before the next one is asked for.
    for _ in range(8):
        try:
            wait_screen(board, r"Integrated Camera Firmware", timeout=10)
            break
        except AssertionError:
            board.send_key("pagedown")
    wait_screen(board, r"Integrated Camera Firmware\s+0A1F")
