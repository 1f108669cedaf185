"""The wireless devices on the board: the first boot finds and records the
WLAN, WWAN and Bluetooth modules, later boots trust the record while the
WLAN module stays, and switching WLAN off in setup on a module that carries
Bluetooth switches Bluetooth off too."""
import re
import struct

import test_setup as setup
from Emulator.DeviceModels import board as models
from Emulator.Scenarios import radios

SETUP_GUID = radios.SETUP_GUID
LATE_SCAN_BEGINS = 0xF0F08C06
IDENTITY_CHECK_BEGINS = 0xF0F08C0B
UNSUPPORTED_MODULE = 0xF0B1A000
RADIO_BYTES = {"wlan": 0x53, "bluetooth": 0x54, "wwan": 0x56, "gps": 0x49}
# A fresh radio byte with the setting on: 0x0A, user enable, radio on.
ON, OFF = 0x0F, 0x0A


def identity(board) -> dict:
    variable = board.variable("WirelessDev_ID", SETUP_GUID)
    assert variable is not None and len(variable.data) == 51, variable
    data = variable.data
    wlan, wlan_subsystem, wwan_id1, bluetooth_id = struct.unpack_from("<4I", data, 0)
    wwan_id2, wwan_id3 = struct.unpack_from("<2I", data, 27)
    return {"wlan": (wlan, wlan_subsystem), "bluetooth_id": bluetooth_id, "bluetooth_present": data[23],
            "bluetooth_kind": data[35], "wwan_bus": data[20], "wwan_combo": data[24],
            "wwan": (wwan_id1, wwan_id2, wwan_id3)}


def cmos(board, index: int) -> int:
    board.shell(f"mm 70 {index:x} -IO -w 1 -n")
    match = re.search(r"IO\s+0x0*71\s*:\s*0x([0-9A-Fa-f]{2})", board.shell("mm 71 -IO -w 1 -n"))
    assert match, "no CMOS byte read"
    return int(match.group(1), 16)


def radio_bytes(board) -> dict:
    return {name: cmos(board, index) for name, index in RADIO_BYTES.items()}


def volatile(board, name: str) -> bytes:
    """A volatile setup variable, as the shell dumps it."""
    text = board.shell(f"dmpstore {name} -guid {SETUP_GUID}")
    data = bytearray()
    for line in re.findall(r"^\s*[0-9A-F]{8}: ([0-9A-F -]+?)\s\s", text, re.M):
        data += bytes.fromhex(line.replace("-", " "))
    return bytes(data)


def checkpoints(board, code: int) -> int:
    return sum(1 for _, value in board.status_codes() if value == code)


def test_first_boot_finds_the_radios_and_the_next_trusts_the_record(board_factory):
    board = board_factory("radios")
    board.to_shell(timeout=180)
    record = identity(board)
    assert record["wlan"] == radios.WLAN_MODULES["combo"]
    assert (record["bluetooth_id"], record["bluetooth_present"], record["bluetooth_kind"]) == \
        (radios.BLUETOOTH_USB_ID, 1, 2)
    assert (record["wwan_bus"], record["wwan_combo"], record["wwan"]) == (2, 1, (0, *radios.WWAN_PCIE_MODULE))
    assert checkpoints(board, LATE_SCAN_BEGINS) == 1
    # WWAN (2), WLAN (4), Bluetooth (5) and GPS (6) are offered.
    support = volatile(board, "PlatformSupport")
    assert len(support) == 39 and [support[i] for i in (2, 4, 5, 6)] == [1, 1, 1, 1], support.hex()
    assert radio_bytes(board) == {"wlan": ON, "bluetooth": ON, "wwan": ON, "gps": ON}
    for line in (r"ZR-GPIO set 3/15 mode=1 value=1", r"ZR-GPIO set 3/9 mode=1 value=1",
                 r"ZR-USBPORT set port=25 word=0x0002"):
        assert re.search(line, board._debug.decode("latin-1")), line

    board.reset()
    board.to_shell(timeout=180)
    assert checkpoints(board, IDENTITY_CHECK_BEGINS) == 2
    assert checkpoints(board, LATE_SCAN_BEGINS) == 1, "the second boot scanned USB again"
    assert identity(board) == record
    support = volatile(board, "PlatformSupport")
    assert support[4] == 1 and support[5] == 1, support.hex()
    assert radio_bytes(board)["bluetooth"] == ON


def test_unlisted_usb_modem_in_the_wwan_slot(board_factory):
    """A modem on the slot's USB port that the platform does not list is
    reported and still used, as a WWAN and GPS module."""
    board = board_factory("radios", wwan="usb")
    board.to_shell(timeout=180)
    record = identity(board)
    assert (record["wwan_bus"], record["wwan_combo"], record["wwan"][0]) == (1, 1, radios.WWAN_USB_ID)
    assert (0x40000002, UNSUPPORTED_MODULE) in board.status_codes()
    assert re.search(r"ZR-USBPORT set port=24 word=0x0002", board._debug.decode("latin-1"))
    support = volatile(board, "PlatformSupport")
    assert support[2] == 1 and support[6] == 1, support.hex()


def test_short_record_counts_as_missing(board_factory):
    """A record cut short before the Bluetooth bytes is not trusted: the
    modules are looked for again and the record is written whole."""
    short = struct.pack("<4I", *radios.WLAN_MODULES["combo"], 0, radios.BLUETOOTH_USB_ID) + bytes(4)
    board = board_factory("radios", setup=lambda run: run.variable("WirelessDev_ID", SETUP_GUID, short))
    board.to_shell(timeout=180)
    assert checkpoints(board, LATE_SCAN_BEGINS) == 1
    record = identity(board)
    assert (record["wlan"], record["bluetooth_id"], record["bluetooth_present"]) == \
        (radios.WLAN_MODULES["combo"], radios.BLUETOOTH_USB_ID, 1)


def test_changed_wlan_module_brings_the_scan_back(board_factory):
    board = board_factory("radios")
    board.to_shell(timeout=180)
    assert identity(board)["bluetooth_kind"] == 2
    models.set_pcie_module(board.run.models_path, radios.WLAN_FUNCTION, radios.WLAN_MODULES["other"])
    board.reset()
    board.to_shell(timeout=180)
    assert checkpoints(board, LATE_SCAN_BEGINS) == 2
    record = identity(board)
    assert record["wlan"] == radios.WLAN_MODULES["other"]
    # That module has no Bluetooth of its own: the one on USB is separate.
    assert (record["bluetooth_id"], record["bluetooth_present"], record["bluetooth_kind"]) == \
        (radios.BLUETOOTH_USB_ID, 1, 1)


def test_wlan_off_on_a_combined_module_switches_bluetooth_off(board_factory, tmp_path):
    board = board_factory("radios", at_setup=1)
    setup.open_setup(board)
    setup.open_menu(board, "Advanced", r"Built-In Device Options")
    setup.select(board, "Built-In Device Options")
    board.send_key("enter")
    setup.wait_screen(board, r"Wireless Network Device \(WLAN\)\s+\[X\]")
    setup.wait_screen(board, r"Bluetooth\s+\[X\]")
    setup.select(board, "Wireless Network Device (WLAN)")
    board.send_key("enter")
    board.expect_text(r"Warning: Bluetooth Device Disabled", timeout=30)
    setup.wait_screen(board, r"Bluetooth was disabled because")
    assert "Confirm" in board.screen_text()
    board.screendump(tmp_path / "bluetooth-warning.png")
    board.send_key("enter")
    setup.wait_screen(board, r"Wireless Network Device \(WLAN\)\s+\[ \]")
    setup.wait_screen(board, r"Bluetooth\s+\[ \]")
    board.send_key("esc")
    setup.wait_screen(board, r"Built-In Device Options")
    board.send_key("esc")
    setup.wait_screen(board, r"Save Changes and exit\?")
    board.send_keys("y")
    board.expect_text(setup.FRONT_PAGE, timeout=30)
    devs = board.variable("WirelessDevs", SETUP_GUID)
    assert devs is not None and devs.data[:2] == b"\0\0", devs

    # The next boot drives the WLAN line and the Bluetooth port and pad low.
    board.reset()
    board.wait_debug(r"ZR-GPIO set 3/15 mode=1 value=0", timeout=120)
    board.wait_debug(r"ZR-USBPORT set port=25 word=0x0000")
    board.wait_debug(r"ZR-GPIO set 1/3 mode=0 value=0", timeout=120)
    setup.open_setup(board)
    # Leaving setup opens the boot manager's menu; Continue boots on to the shell.
    board.send_key("esc")
    setup.wait_screen(board, r"Continue")
    setup.select(board, "Continue")
    board.send_key("enter")
    board.to_shell(timeout=120)
    assert radio_bytes(board) == {"wlan": OFF, "bluetooth": OFF, "wwan": ON, "gps": ON}


WLAN_CASES = {
    # The module does not answer behind its live link: the radio HOB's ids stand in.
    "silent module, ids from the HOB": ({"wlan": "silent", "hob": "1 02F08086 00708086 0 0"},
                                        radios.WLAN_MODULES["combo"], 1, r"ZR-GPIO set 3/15 mode=1 value=1"),
    # Its driver drives the LED: the WLAN line is left alone.
    "module that drives its LED": ({"wlan": "led"}, radios.WLAN_MODULES["led"], 1, None),
    "no module": ({"wlan": "none"}, (0, 0), 0, r"ZR-GPIO set 3/15 mode=1 value=0"),
    # Settings that end after the last switch read still count: WLAN is off.
    "WLAN off in a short copy of the settings": (
        {"setup": lambda run: run.variable("WirelessDevs", SETUP_GUID, bytes([1, 0, 1, 1, 1]) + bytes(7))},
        radios.WLAN_MODULES["combo"], 1, r"ZR-GPIO set 3/15 mode=1 value=0"),
}


def test_wlan_detection(board_factory):
    for name, (parameters, ids, offered, line) in WLAN_CASES.items():
        board = board_factory("radios", **parameters)
        board.to_shell(timeout=180)
        assert identity(board)["wlan"] == ids, name
        assert volatile(board, "PlatformSupport")[4] == offered, name
        log = board.run.debug_log.read_text(errors="replace")
        if line:
            assert re.search(line, log), name
        else:
            assert "ZR-GPIO set 3/15" not in log, name
        board.quit()
