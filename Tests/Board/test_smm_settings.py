"""The SMM drivers on the board: ACPI mode switched by software SMI, S3 and
S5 entry leaving the EC registers and the radio pad as the setup choices
ask, the "UCFG" USB port configuration applied in both modes (and refused
when its table lies in SMRAM), and the settings of the SMM registry listed,
read and written from outside SMM, live and in their "F10Repset" companion."""
import re

import pytest

from Emulator.DeviceModels import board as models

ACPI_ENABLE, ACPI_DISABLE = 0xF0, 0xF1
TRAP_S3, TRAP_S5 = 0xA3, 0xA5
EC_ACPI_MODE = 0x82
SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"
ACPI_PROGRESS = [0xF0F000F0, 0xF0F00000]


def smi(board, value):
    board.shell(f"mm B2 {value:02X} -IO -w 1 -n")


def sleep_entry(board, trap, command, sx_type):
    smi(board, trap)
    board.wait_debug(rf"ZR-SMM ec-sleep command={command}\b")
    board.wait_debug(rf"ZR-SMM sx-entry type={sx_type} done")
    return board.model_state()


def radio_pad(state):
    return state.pad_dw0(models.pad_id(1, 3)) & 1


@pytest.fixture
def shell_board(board_factory, request):
    board = board_factory("smm-settings", **getattr(request, "param", {}))
    board.to_shell(timeout=180)
    return board


def test_acpi_mode_follows_the_software_smi(shell_board):
    board = shell_board
    assert board.model_state().ec_ram[EC_ACPI_MODE] & 0x04 == 0
    for _ in range(2):  # a second enable leaves the same state
        smi(board, ACPI_ENABLE)
        board.wait_debug(r"(?i)ZR-SMM sw-smi 0xf0 status=Success")
        assert board.model_state().ec_ram[EC_ACPI_MODE] & 0x04
    progress = [value for _, value in board.status_codes() if value in ACPI_PROGRESS]
    assert progress == ACPI_PROGRESS * 2, [hex(v) for v in progress]
    smi(board, ACPI_DISABLE)
    board.wait_debug(r"(?i)ZR-SMM sw-smi 0xf1 status=Success")
    assert board.model_state().ec_ram[EC_ACPI_MODE] & 0x04 == 0


@pytest.mark.parametrize("shell_board, deep, locked", [({"deep_s3": 1}, 0xFF, False), ({"deep_s3": 0}, 0x00, False),
                                                        ({"deep_s3": 1, "radio_pad_locked": 1}, 0xFF, True)],
                         indirect=["shell_board"])
def test_s3_then_s5_entry_leave_the_ec_and_the_radio_pad(shell_board, deep, locked):
    board = shell_board
    assert radio_pad(board.model_state()) == 0
    state = sleep_entry(board, TRAP_S3, 22, 3)
    assert (state.ec_ram[0xF1], state.ec_ram[0xF2]) == (deep, deep)
    assert state.ec_ram[0xEC] & 0x02, "the KBC power option reaches the EC at S3"
    assert radio_pad(state) == 1, "no WWAN wake asked: the radio line stays driven"
    assert state.pad_tx_locked(models.pad_id(1, 3)) == locked, "a TX lock is released for the write only"

    state = sleep_entry(board, TRAP_S5, 23, 5)
    assert (state.ec_ram[0xF1], state.ec_ram[0xF2]) == (deep, deep)
    assert state.ec_ram[0x78] & 0x04, "the KBC boot option reaches the EC at S5"
    assert state.ec_ram[0xEA] & 0x10 == 0, "no wake by WLAN from S5"
    assert state.ec_ram[0xEA] & 0x04, "S5 without the connected-device option sets bit 2"


# The sender's table: even USB2 ports and the first three USB3 ports enabled, all usable.
USB2_DISABLED, USB3_DISABLED = 0x2AA, 0x38


@pytest.mark.parametrize("shell_board, applied", [({"usb_mode": 1}, True), ({"usb_mode": 2}, True),
                                                   ({"usb_mode": 0}, False)], indirect=["shell_board"])
def test_usb_port_configuration_reaches_the_controller(shell_board, applied):
    board = shell_board
    board.wait_debug(r"ZR-UCFG smram status=Invalid Parameter")
    board.wait_debug(r"ZR-UCFG load status=Success")
    state = board.model_state()
    if applied:
        assert (state.xhci_usb2pdo, state.xhci_usb3pdo) == (USB2_DISABLED, USB3_DISABLED)
        assert state.xhci_pdo_writes == 2, "written once, whatever the mode"
    else:
        assert (state.xhci_usb2pdo, state.xhci_usb3pdo, state.xhci_pdo_writes) == (0, 0, 0)
    assert state.xhci_pulses == 0, "the overrides kept their values: no reset sequence"


def settings(board, phase):
    board.wait_debug(rf"ZR-SETTING {phase} count=\d+", timeout=120)
    found = {}
    for match in re.finditer(rf"ZR-SETTING {phase} id=(\d+) name=(.*?) live=(-?\d+) repset=(-?\d+) readonly=(\d)",
                             board._debug.decode("latin-1")):
        found[match.group(2)] = tuple(int(match.group(i)) for i in (1, 3, 4, 5))
    return found


@pytest.mark.parametrize("shell_board", [{"hide_microphone": 1, "write_live": (24000, 0),
                                          "write_repset": (23030, 0)}], indirect=True)
def test_settings_through_the_registry_live_and_repset(shell_board):
    board = shell_board
    before, after = settings(board, "before"), settings(board, "after")
    # Hidden by the audio data and by the DPTF defaults (byte 2 clear): never registered. The
    # storage ports stay away too: this board publishes no port map.
    assert not {"Microphone", "High Performance", "SATA0"} & set(before), sorted(before)
    for name in ("Audio Device", "Internal Speakers", "Headphone Output", "Intel Dynamic Tuning",
                 "Prompt on Memory Size Change", "ZR Application Driver"):
        assert name in before, (name, sorted(before))
    assert before["Audio Device"] == (24000, 1, 1, 0)
    assert before["Intel Dynamic Tuning"] == (23030, 1, 1, 0)
    assert before["ZR Application Driver"][2] == 1, "the companion made from the record, its byte set at load"
    assert after["Audio Device"] == (24000, 0, 1, 0), "the live write leaves the companion"
    assert after["Intel Dynamic Tuning"] == (23030, 1, 0, 0), "the companion write leaves the live value"
    assert len(re.findall(r"ZR-SETTING write id=\d+ repset=\d value=0 status=Success", board._debug.decode())) == 2
    audio = board.variable("SystemAudioDevice", SETUP_GUID)
    live, repset = board.variable("DptfOptions", SETUP_GUID), board.variable("DptfOptionsF10Repset", SETUP_GUID)
    assert audio.data[:4] == bytes([0, 1, 1, 1])
    assert (live.data[0], repset.data[0]) == (1, 0)
    codes = [value for _, value in board.status_codes()]
    for step in (0x501, 0x502, 0x528, 0x51C, 0x51B):  # load steps, then ReadyToLock steps
        assert (0xF0F08000 | step) in codes and (0xF0F09000 | step) in codes, hex(step)
