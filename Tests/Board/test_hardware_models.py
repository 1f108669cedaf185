"""The device models on the board: the hardware probes reach them through
the product's EC, GPIO and CMOS libraries in PEI, DXE and SMM, and what each
phase wrote is in the models' state afterwards."""
import pathlib
import re
import shutil
import subprocess

import pytest

from Emulator.DeviceModels import board as models
from Emulator.Scenarios import hardware

REPO = pathlib.Path(__file__).resolve().parents[2]
PROBE_LINE = re.compile(r"ZR-PROBE (\w+)\.([\w-]+) (PASS|FAIL)([^\r\n]*)")
# Every check of the probes; smm.late-ec, in an SMI after SMM's lock, comes last.
CHECKS = ["pei.ec", "pei.gpio", "pei.cmos", "dxe.ec", "dxe.gpio", "dxe.cmos", "dxe.pci-ec",
          "smm.entry-ec", "smm.ec", "smm.gpio", "smm.cmos", "smm.late-ec"]
# EC RAM address and value that each probe phase leaves.
EC_MARKS = {0xA0: ord("P"), 0xA1: ord("D"), 0xA2: ord("E"), 0xA3: ord("S"), 0xA4: ord("L"), 0xA5: ord("R")}
CMOS_MARKS = {0x68: 0x50, 0x20: 0x44, 0x69: 0x53}
PMODE_SHIFT = 10


def pmode(state, pad):
    return (state.pad_dw0(pad) >> PMODE_SHIFT) & 0x7


def probe_results(board):
    board.wait_debug(r"ZR-PROBE smm\.late-ec (PASS|FAIL)", timeout=180)
    text = board.run.debug_log.read_bytes().decode("latin-1")
    return {f"{phase}.{check}": (verdict, detail.strip()) for phase, check, verdict, detail in PROBE_LINE.findall(text)}


@pytest.mark.parametrize("pch", ["lp", "h"])
def test_probes_reach_the_models_in_every_phase(board_factory, pch):
    board = board_factory("hardware", pch=pch)
    results = probe_results(board)
    failed = {check: detail for check, (verdict, detail) in results.items() if verdict != "PASS"}
    assert not failed, failed
    assert sorted(results) == sorted(CHECKS)

    # The shared file is the models' memory: it reads the same while the board runs.
    state = board.model_state()
    assert state.pch == pch
    assert {address: state.ec_ram[address] for address in EC_MARKS} == EC_MARKS
    assert not state.ec_output_full, "the stale EC byte was never drained"
    assert {index: state.cmos[index] for index in CMOS_MARKS} == CMOS_MARKS
    assert state.cmos_checksum_valid
    for phase, number in hardware.PROBE_PADS.items():
        pad = models.pad_id(hardware.PROBE_GROUP, number, pch)
        assert state.pad_locked(pad), f"{phase} pad ended unlocked"
        assert pmode(state, pad) == 1, f"{phase} pad: DW0 0x{state.pad_dw0(pad):08x}"

    # A reset keeps the models' state: PEI changes its pad once more.
    pei_pad = models.pad_id(hardware.PROBE_GROUP, hardware.PROBE_PADS["pei"], pch)
    board.reset()
    board.wait_debug(r"ZR-PROBE pei\.gpio PASS", timeout=60)
    state = board.model_state()
    assert pmode(state, pei_pad) == 2 and state.pad_locked(pei_pad)


def test_host_state_matches_the_models_reset(tmp_path):
    """board.py writes the fresh state itself; it must be the one the C++
    models' Reset makes."""
    compiler = shutil.which("g++")
    edk2 = REPO / "Build" / "edk2-src" / "edk2" / "MdePkg" / "Include"
    if compiler is None or not edk2.is_dir():
        pytest.skip("needs g++ and the EDK II headers (Scripts/setup.sh)")
    core = REPO / "Emulator" / "DeviceModels" / "Core"
    main = tmp_path / "reset.cpp"
    main.write_text(
        "#include <BoardModel/Bus.h>\n#include <BoardModel/BoardState.h>\n#include <cstdio>\n"
        "int main() { static Zr::Board::BoardState State; Zr::Board::Reset(State);\n"
        "  return std::fwrite(&State, sizeof State, 1, stdout) == 1 ? 0 : 1; }\n")
    program = tmp_path / "reset"
    # The host tests' flags: X64 EDK II types, no ms_abi, default visibility.
    flags = ["-std=c++20", "-fshort-wchar", "-fno-pie", "-no-pie", "-DEFIAPI=", "-DNO_MSABI_VA_FUNCS",
             "-include", "Base.h", f"-I{REPO / 'Include'}", f"-I{REPO / 'Emulator' / 'DeviceModels' / 'Include'}",
             f"-I{edk2}", f"-I{edk2 / 'X64'}"]
    subprocess.run([compiler, *flags, "-o", str(program), str(main), *map(str, sorted(core.glob("*.cpp")))],
                   check=True)
    reset = subprocess.run([str(program)], check=True, capture_output=True).stdout
    assert len(reset) == models.L["STATE_SIZE"]
    assert bytes(models.fresh_state()[:len(reset)]) == reset
