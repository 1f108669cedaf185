"""POST errors on the board: reports of PEI, DXE and SMM grouped by class,
the type's action after each dialog, the manufacturing log in place of
dialogs, and the 'HWSS' buffer of item texts for the OS."""
import re
import struct

import pytest

from lib.board import BoardError

FACTORY_CONFIG_GUID = "20AB3EB1-3C8F-4A4C-B87E-372426066D97"
ITEMS_OF_THIS_BOOT = ["Real-Time Clock Power Loss (005)", "Hard Disk 1 (301)", "Hard Disk 3 (309)",
                      "NVMe SSD (313)", "Unknown error code : F0991234"]


def hwss_records(board):
    """The records of the 'HWSS' buffer as the OS would read them."""
    board.wait_debug(r"ZR-ACPI-BUFFER HWSS end", timeout=120)
    data = bytes.fromhex("".join(re.findall(r"ZR-ACPI-BUFFER HWSS [0-9a-f]{5} ([0-9a-f]*)",
                                            board._debug.decode("latin-1"))))
    count, = struct.unpack_from("<H", data)
    at, texts = 2, []
    for _ in range(count):
        length = data[at]
        text = data[at + 1:at + 1 + length]
        assert text.endswith(b"\0") and data[at + 1 + length] == 0x06
        texts.append(text[:-1].decode("ascii"))
        at += length + 2
    return texts


def test_reports_of_all_phases_grouped_by_class(board_factory):
    board = board_factory("post-errors")
    # Minor errors come first: the clock error with its own texts.
    board.expect_text(r"POST Error", timeout=180)
    board.expect_text(r"The system time is invalid")
    board.expect_text(r"Real-Time Clock Power Loss \(005\)")
    board.expect_text(r"ENTER-Reboot the System")
    board.send_key("enter")
    # One dialog for the SMART class: HOB, DXE list and SMM entries in that order.
    board.expect_text(r"SMART Hard Disk Error")
    board.expect_text(r"Hard Disk 1 \(301\)")
    board.expect_text(r"Hard Disk 3 \(309\)")
    board.expect_text(r"NVMe SSD \(313\)")
    board.expect_text(r"F2 System Diagnostics")
    board.send_key("enter")
    # The deferred notice comes only late in POST, with the item made from its code.
    board.expect_text(r"Unknown error code : F0991234", timeout=60)
    board.send_key("enter")
    board.to_shell()
    assert hwss_records(board) == ITEMS_OF_THIS_BOOT
    assert board.variable("ZrMfgErrorData", FACTORY_CONFIG_GUID) is None


def test_timeout_error_powers_off(board_factory):
    board = board_factory("post-errors", pei="", dxe="", smm="0x8000F102:0xF0868000")
    board.expect_text(r"This is a TEST Timeout message", timeout=180)
    # No key within 15 seconds: the machine shuts down.
    board.wait_exit(timeout=120)


def test_unrecovered_error_halts(board_factory):
    board = board_factory("post-errors", pei="", dxe="", smm="0x90000002:0xF0868002")
    board.expect_text(r"This is a TEST Halt message", timeout=180)
    board.send_key("enter")
    board.wait_debug(r"ZR-POSTERR smm function=1 size=40: Success")
    # The dialog stays: the boot neither reaches the late phase nor the shell.
    with pytest.raises(BoardError):
        board.wait_debug(r"ZR-PHASE LatePostPhase", timeout=20)
    assert "This is a TEST Halt message" in board.screen_text()


def test_manufacturing_mode_logs_in_place_of_dialogs(board_factory):
    board = board_factory("post-errors", manufacturing=True)
    board.to_shell(timeout=240)
    assert "POST Error" not in board.console_text()
    log = board.variable("ZrMfgErrorData", FACTORY_CONFIG_GUID)
    assert log is not None and len(log.data) == 200
    count, next_entry = struct.unpack_from("<II", log.data)
    codes = [struct.unpack_from("<I", log.data, 8 + 12 * i)[0] for i in range(count)]
    # Minor, then major; the deferred notice is no part of the log.
    assert codes == [0xF0848000, 0xF0858000, 0xF0858002, 0xF085800C]
    assert next_entry == 4
    year, month, day = struct.unpack_from("<HBB", log.data, 12)
    assert year >= 2000 and 1 <= month <= 12 and 1 <= day <= 31
    # The texts are still left for the OS.
    assert hwss_records(board) == ITEMS_OF_THIS_BOOT
