"""Board identity on the board: the straps give the platform id, the board
word and the fan/thermal table in PEI, and the board data driver completes
the SMBIOS tables for that platform, as dmidecode reads them from a dump."""
import re
import struct
import subprocess

import pytest

FAMILY = "7E1A_4420QL ZR Torvik"


def dmi_dump(board, path):
    """The SMBIOS tables of the ZR-SMBIOS-DUMP lines as a dmidecode dump file."""
    board.wait_debug(r"ZR-SMBIOS-DUMP end", timeout=180)
    log = board._debug.decode("latin-1")
    entry = bytearray.fromhex(re.search(r"ZR-SMBIOS-DUMP entry ([0-9a-f]+)", log).group(1))
    table = bytes.fromhex("".join(re.findall(r"ZR-SMBIOS-DUMP table [0-9A-Fa-f]{5} ([0-9a-f]*)", log)))
    if entry[:5] == b"_SM3_":
        struct.pack_into("<Q", entry, 0x10, 0x20)
        entry[5] = 0
        entry[5] = -sum(entry[:entry[6]]) & 0xFF
    else:
        struct.pack_into("<I", entry, 0x18, 0x20)
        entry[0x15] = 0
        entry[0x15] = -sum(entry[0x10:0x1F]) & 0xFF
        entry[4] = 0
        entry[4] = -sum(entry[:entry[5]]) & 0xFF
    path.write_bytes(bytes(entry).ljust(0x20, b"\0") + table)
    return path


def dmidecode(dump, kind):
    return subprocess.run(["dmidecode", "--from-dump", str(dump), "-t", str(kind)], check=True,
                          capture_output=True, text=True).stdout


def field(text, name):
    return re.findall(rf"^\s*{re.escape(name)}: (.*)$", text, re.M)


def thermal_table(board):
    board.wait_debug(r"ZR-BOARD thermal 352 ", timeout=120)
    log = board._debug.decode("latin-1")
    return bytes.fromhex("".join(re.findall(r"ZR-BOARD thermal \d{3} ([0-9a-f]+)", log)))


@pytest.mark.parametrize("straps, platform, board_id, params, board_bytes, ports, slots, locator, bank", [
    (5, 0x7E1A00B5, 0x8783, "4800,4800,2100", "00020200000000", 15, 6, "Top-Slot 1(left)", "BANK 2"),
    (6, 0x7E1A00B6, 0x8780, "4900,4800,2000", "00020200000000", 16, 6, "Top-Slot 1(left)", "BANK 3"),
    (7, 0x7E1A00B7, 0x8736, "5300,5000,2100", "02020202000202", 8, 1, "Bottom-Slot 1(left)", "ChannelA"),
])
def test_straps_give_the_board(board_factory, tmp_path, straps, platform, board_id, params, board_bytes, ports,
                               slots, locator, bank):
    board = board_factory("board-identity", straps=straps)
    board.wait_debug(rf"ZR-BOARD platform-id=0x{platform:08X} board-id=0x{board_id:04X}", timeout=120)
    board.wait_debug(rf"ZR-BOARD thermal-params={params}")
    table = thermal_table(board)
    assert len(table) == 372
    assert table[343:350].hex() == board_bytes
    assert table[350:352] == b"\x08\x07"
    board.to_shell(timeout=180)

    dump = dmi_dump(board, tmp_path / "dmi.bin")
    assert field(dmidecode(dump, 1), "Family") == [FAMILY]
    assert field(dmidecode(dump, 3), "Type") == ["Notebook"]
    connectors = dmidecode(dump, 8)
    assert len(field(connectors, "External Reference Designator")) == ports
    assert field(connectors, "External Reference Designator")[-1] == "CPU fan"
    assert len(field(dmidecode(dump, 9), "Designation")) == slots
    memory = dmidecode(dump, 17)
    assert field(memory, "Locator")[0] == locator
    assert field(memory, "Bank Locator")[0] == bank
    assert field(dmidecode(dump, 41), "Reference Designation") == ["Onboard IGD"]


def test_third_board_reads_its_display_strap(board_factory, tmp_path):
    board = board_factory("board-identity", straps=7, display_port=True)
    board.to_shell(timeout=180)
    first = field(dmidecode(dmi_dump(board, tmp_path / "dmi.bin"), 8), "External Reference Designator")[0]
    assert first == "DisplayPort"


def test_other_straps_leave_the_platform_unnamed(board_factory, tmp_path):
    board = board_factory("board-identity", straps=0)
    board.wait_debug(r"ZR-BOARD platform-id=0x00000000 board-id=0x0000", timeout=120)
    board.wait_debug(r"ZR-BOARD thermal-params=0,0,0")
    assert thermal_table(board)[343:350].hex() == "ffff0000000000"
    board.to_shell(timeout=180)
    dump = dmi_dump(board, tmp_path / "dmi.bin")
    assert field(dmidecode(dump, 1), "Family") == ["7E1A_4420QL"]
    assert "Port Connector" not in dmidecode(dump, 8)
    assert field(dmidecode(dump, 41), "Reference Designation") == ["Onboard IGD"]


def test_ec_release_comes_from_the_keyboard_controller(board_factory, tmp_path):
    board = board_factory("board-identity", straps=5, ec_version="0012aB")
    board.to_shell(timeout=180)
    dump = dmi_dump(board, tmp_path / "dmi.bin")
    assert field(dmidecode(dump, 0), "Firmware Revision") == ["18.171"]
    assert field(dmidecode(dump, 2), "Version") == ["12AB"]
    state = board.model_state()
    assert state.ec_version_queries == 1
    assert state.kbc_phase == 0, "the exchange ended"

    # The query leaves the real controller alone: the PS/2 keyboard still types.
    for key in ["e", "c", "h", "o", "spc", "k", "b", "d", "ret"]:
        board.qmp.command("send-key", keys=[{"type": "qcode", "data": key}])
    board.expect_text(r"echo kbd\s*\n\s*kbd", timeout=30)

