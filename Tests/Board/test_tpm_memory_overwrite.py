"""The TPM's memory-clear requests with swtpm: they succeed either way, but
while the platform state answers TRUE MemoryOverwriteRequestControl keeps
its value."""
import pytest

MOR_GUID = "E20939BE-32D4-41BE-A150-897F85D49829"
BOARD_GUID = "2F6A41D0-5C1B-4E8B-9A37-C40E615B2D90"


def with_tpm(state):
    def setup(run):
        run.tpm()
        run.fw_cfg("opt/zr/mor-probe", "yes")
        run.variable("MemoryOverwriteRequestControl", MOR_GUID, b"\x01")
        if state is not None:
            run.variable("ZrBoardPlatformState", BOARD_GUID, bytes([state]))
    return setup


@pytest.mark.parametrize("state, after_dsm, after_pts", [
    (None, 0x00, 0x00),  # no state: the requests write the variable, as EDK II does
    (0, 0x00, 0x00),
    (1, 0x01, 0x01),     # the variable keeps its 0x01, and the requests still succeed
])
def test_memory_overwrite_variable_follows_the_platform_state(board_factory, state, after_dsm, after_pts):
    board = board_factory("plain", setup=with_tpm(state))
    board.wait_debug(r"ZR-PROBE mor exchange status=Success", timeout=180)
    dsm = board.wait_debug(r"ZR-PROBE mor dsm-clear return=(\d+) value=0x([0-9a-f]{2})")
    pts = board.wait_debug(r"ZR-PROBE mor pts-clear-bit return=(\d+) value=0x([0-9a-f]{2})")
    assert (int(dsm.group(1)), int(dsm.group(2), 16)) == (0, after_dsm)
    assert (int(pts.group(1)), int(pts.group(2), 16)) == (0, after_pts)
