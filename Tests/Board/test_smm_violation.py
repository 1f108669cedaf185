"""SMM violations after the lock on four processors: a write into SMM code
and a #GP each give their event record and leave SMM in order, so that the
shell goes on and every processor answers a later SMI; with the gate off
the stock dead loop stays."""
import re

import pytest
from lib.board import BoardError

WRITE_CODE, GENERAL_PROTECTION, FETCH_OUTSIDE, READ_OUTSIDE, ANSWER = 0xD0, 0xD1, 0xD2, 0xD3, 0xD4
EVENT_RECORD = re.compile(r"ZR-STATUS type=0x40000001 value=0xf0870000 data=([0-9a-f]{32})")
# Data1 of the probe's file GUID, the image that the written code belongs to.
PROBE_TAG = 0x5AD7C3E1
NO_TAG = 0xFFFFFFFF


def smi(board, value):
    board.shell(f"mm B2 {value:02X} -IO -w 1 -n")


def event_record(board):
    """(category, code, qualifier, flags, tag) of the next event record."""
    data = bytes.fromhex(board.wait_debug(EVENT_RECORD).group(1))
    assert data[:8] == bytes(8)
    return data[8], data[9], data[10], data[11], int.from_bytes(data[12:16], "little")


def all_answer(board):
    smi(board, ANSWER)
    match = board.wait_debug(r"ZR-PROBE smm-answer cpus=(\d+) answered=(\d+)")
    return int(match.group(1)), int(match.group(2))


@pytest.fixture
def violation_board(board_factory, request):
    board = board_factory("smm-violation", **getattr(request, "param", {}))
    board.to_shell(timeout=180)
    return board


@pytest.mark.parametrize("request_value, code, tag", [(WRITE_CODE, 0x1F, PROBE_TAG),
                                                     (GENERAL_PROTECTION, 0x1E, NO_TAG),
                                                     (FETCH_OUTSIDE, 0x22, None)])
def test_a_violation_is_recorded_and_every_processor_leaves_smm(violation_board, request_value, code, tag):
    board = violation_board
    assert all_answer(board) == (4, 3)
    smi(board, request_value)
    category, got_code, qualifier, flags, got_tag = event_record(board)
    assert (category, got_code, qualifier) == (0x82, code, 0x06)
    assert flags & ~0x10 == 0x68, f"flags 0x{flags:02x}: the bootstrap processor reported"
    if tag is not None:
        assert got_tag == tag, hex(got_tag)
    assert "passed" not in board._debug.decode("latin-1")[-300:], "the faulting code did not go on"
    # The shell goes on, and a later SMI reaches every processor again.
    assert all_answer(board) == (4, 3)
    assert all_answer(board) == (4, 3)


def test_a_second_violation_in_the_same_boot_is_recorded_too(violation_board):
    board = violation_board
    for _ in range(2):
        smi(board, WRITE_CODE)
        assert event_record(board)[1] == 0x1F
        assert all_answer(board) == (4, 3)


@pytest.mark.parametrize("violation_board, mapped", [({"legacy": 1}, True), ({"legacy": 0}, False)],
                         indirect=["violation_board"])
def test_legacy_support_keeps_uefi_memory_mapped_in_smm(violation_board, mapped):
    board = violation_board
    smi(board, READ_OUTSIDE)
    if mapped:
        board.wait_debug(r"(?i)ZR-PROBE smm-read value=0x5a5a5a5a")
        board.wait_debug(r"ZR-PROBE smm-violation passed")
    else:
        # Boot-services data is no SMM communication buffer once it is unmapped.
        assert event_record(board)[1:3] == (0x1E, 0x06)
    assert all_answer(board) == (4, 3)


@pytest.mark.parametrize("violation_board", [{"gate": 0}], indirect=True)
def test_with_the_gate_off_the_stock_dead_loop_stays(violation_board):
    board = violation_board
    smi(board, ANSWER)
    board.wait_debug(r"ZR-PROBE smm-answer")
    board.send_keys(f"mm B2 {WRITE_CODE:02X} -IO -w 1 -n\n")
    board.wait_debug(r"SMM exception at access \(0x[0-9A-Fa-f]+\)")
    with pytest.raises(BoardError):
        board.expect_text(r"Shell> ", timeout=15)
    assert not EVENT_RECORD.search(board._debug.decode("latin-1"))


@pytest.mark.parametrize("violation_board", [{"event_log": 0}], indirect=True)
def test_without_event_logging_the_exit_still_happens(violation_board):
    board = violation_board
    smi(board, WRITE_CODE)
    board.wait_debug(r"ZR-PROBE smm-violation write-code")
    assert all_answer(board) == (4, 3)
    assert not EVENT_RECORD.search(board._debug.decode("latin-1"))
    assert "smm-violation passed" not in board._debug.decode("latin-1")
