"""The boot-time policies on the board: the cover-removal notice, the DMAR
opt-in flag and the TPM record of DMA protection being off, and the battery
safety mode with its one power cycle."""
import re
import subprocess

import pytest

from Emulator.Scenarios.battery_recall import CT_NUMBER
from test_setup import open_menu, open_setup, select, wait_screen

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"
COVER_NOTICE = r"903-Computer Cover Has Been Removed Since Last System Startup\."
STATUS = r"ZR-STATUS type=0x{:08x} value=0x{:08x}"


def status(kind, value):
    return re.compile(STATUS.format(kind, value), re.I)


# -- cover removal -------------------------------------------------------------

def test_cover_removal_gives_its_notice(board_factory):
    board = board_factory("cover-removed")
    board.wait_debug(status(0x8000F302, 0xF085800D), timeout=120)
    board.wait_debug(r"ZR-POSTERR reported type=0x00000002 value=0x00061000")  # at EndOfDxe
    # The notice is a deferred POST error, shown with the cover texts.
    board.expect_text(r"Cover Removal Warning\.", timeout=180)
    board.expect_text(COVER_NOTICE)
    board.expect_text(r"Press ENTER to continue")
    board.send_key("enter")
    board.to_shell()
    board.wait_debug(r"ZR-COVER rearm")


def test_cover_notice_tells_why(board_factory):
    # Flags: the notice, an RTC power loss and a power-off because of the removal.
    board = board_factory("cover-removed", flags=0x07)
    board.expect_text(COVER_NOTICE, timeout=180)
    board.expect_text(r"The system was powered off due to this cover removal\.")
    board.expect_text(r"This warning may have been triggered by the Real-Time Clock \(RTC\) Power Loss\.")
    board.send_key("enter")
    board.to_shell()
    # Once the display is ready the store keeps only a pending TPM clear.
    board.wait_debug(r"ZR-COVER store policy=1 flags=0x00")


def test_password_policy_without_credentials_falls_back_to_notice(board_factory):
    board = board_factory("cover-removed", policy=2)
    board.wait_debug(status(0x8000F302, 0xF085800D), timeout=120)
    board.wait_debug(r"ZR-COVER store policy=1 ")  # the lowered policy is stored
    board.expect_text(COVER_NOTICE, timeout=180)
    board.send_key("enter")
    board.to_shell()
    assert not re.search(STATUS.format(0x8000F302, 0xF085800E), board._debug.decode("latin-1"), re.I)


# -- DMA protection --------------------------------------------------------------

def dmar(board, tmp_path):
    board.wait_debug(r"ZR-ACPI-TABLE DMAR end", timeout=180)
    data = bytes.fromhex("".join(re.findall(r"ZR-ACPI-TABLE DMAR [0-9a-f]{5} ([0-9a-f]+)",
                                            board._debug.decode("latin-1"))))
    table = tmp_path / "dmar.dat"
    table.write_bytes(data)
    subprocess.run(["iasl", "-d", str(table)], check=True, capture_output=True, cwd=tmp_path)
    return data, (tmp_path / "dmar.dsl").read_text()


def test_dmar_carries_the_opt_in_flag(board_factory, tmp_path):
    board = board_factory("dma-protection")
    board.to_shell(timeout=180)
    data, listing = dmar(board, tmp_path)
    assert data[:4] == b"DMAR" and data[37] & 0x04
    assert sum(data) % 256 == 0
    flags = int(re.search(r"Flags : ([0-9A-F]{2})", listing).group(1), 16)
    assert flags & 0x04, listing
    assert "Incorrect checksum" not in listing and "Checksum :" in listing


def test_vtd_off_records_dma_protection_disabled(board_factory, tmp_path):
    board = board_factory("dma-protection", vtd=0, dma=0)
    board.to_shell(timeout=180)
    data, _ = dmar(board, tmp_path)
    assert not data[37] & 0x04
    board.wait_debug(r"ZR-TCG-EVENT end")
    events = re.findall(r"ZR-TCG-EVENT pcr=7 type=0x80000007 text=([^\r\n]*)", board._debug.decode("latin-1"))
    assert events.count("DMA Protection Disabled") == 1, events


def test_legacy_support_turns_dma_protection_off(board_factory, tmp_path):
    board = board_factory("dma-protection", legacy=1)
    board.to_shell(timeout=180)
    options = board.variable("IntelTechnologiesOptions", SETUP_GUID)
    assert options.data[12] == 0 and options.data[1] == 1
    data, _ = dmar(board, tmp_path)
    assert not data[37] & 0x04


def test_enabling_without_vtd_is_refused_in_setup(board_factory):
    board = board_factory("dma-protection", vtd=0, dma=0, in_setup=True)
    open_setup(board)
    open_menu(board, "Advanced", r"System Options")
    select(board, "System Options")
    board.send_key("enter")
    wait_screen(board, r"DMA Protection\s+\[ \]")
    select(board, "DMA Protection")
    board.send_key("enter")
    wait_screen(board, r"Warning:  DMA Protection Warning Message!")
    wait_screen(board, r"enable Virtualization Technology for Directed I/O")
    # The checkbox falls back to off under the warning.
    wait_screen(board, r"DMA Protection\s+\[ \]")


# -- battery safety mode -----------------------------------------------------------

def test_recalled_battery_prompts_and_power_cycles_once(board_factory):
    board = board_factory("battery-recall")
    board.expect_text(r"Enable Battery Safety Mode", timeout=180)
    board.expect_text(r"Your battery is subject to a Battery Safety Recall")
    board.expect_text(r"\*DECLINE")
    board.send_key("enter")  # ACCEPT is the default
    board.wait_debug(r"ZR-POWER G3 cycle requested", timeout=60)
    # The next boot clears the pending cycle, tells the platform, and does not ask again.
    board.wait_debug(r"ZR-EVENT platform event 6", timeout=180)
    board.to_shell(timeout=180)
    assert board.variable("BatterySafetyMode", SETUP_GUID).data == b"\x01"
    assert board.variable("G3ResetPending", SETUP_GUID).data == b"\x00"
    assert board.variable("BatteryCTNumber", SETUP_GUID).data == CT_NUMBER.encode() + b"\0"
    assert len(board.variable("LastCheckedBiosVerForBatteryRecall", SETUP_GUID).data) == 6
    log = board._debug.decode("latin-1")
    assert log.count("ZR-POWER G3 cycle requested") == 1


def test_declined_prompt_asks_again(board_factory):
    board = board_factory("battery-recall")
    board.expect_text(r"Enable Battery Safety Mode", timeout=180)
    board.send_key("right")
    board.send_key("enter")  # DECLINE
    board.to_shell(timeout=180)
    assert board.variable("BatteryCTNumber", SETUP_GUID) is None
    assert board.variable("BatterySafetyMode", SETUP_GUID).data == b"\x00"
    board.reset()
    board.expect_text(r"Enable Battery Safety Mode", timeout=180)


def test_accepted_mode_that_cannot_be_set_asks_again(board_factory):
    # Without the setting the mode cannot be switched on: the battery is not
    # recorded as checked and the machine is not power-cycled.
    board = board_factory("battery-recall", safety_mode=None)
    board.expect_text(r"Enable Battery Safety Mode", timeout=180)
    board.send_key("enter")  # ACCEPT
    board.to_shell(timeout=180)
    assert board.variable("BatteryCTNumber", SETUP_GUID) is None
    assert "ZR-POWER G3 cycle requested" not in board._debug.decode("latin-1")
    board.reset()
    board.expect_text(r"Enable Battery Safety Mode", timeout=180)
