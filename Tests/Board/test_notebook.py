"""The whole notebook: on each platform id a plain boot reaches the
operating system (Debian's own kernel on the internal disk) with no error
code and no dialog, and the next boot finds no deliverable with work pending,
so the fast path that is switched on is taken."""
import re

import pytest

OS_STARTED = r"ZR OS: Debian kernel 6\.\S+ started"
OS_DONE = r"ZR OS: done"
EFI_ERROR_CODE = 0x2
PENDING_WORK_MARKER = b"InstallProtocolInterface: 43B3C11F-2B67-4261-AE45-7B81D2310067"


def boot_log(board, start: int) -> bytes:
    """The debug log from offset start up to now."""
    board._read_debug()
    return board._debug[start:]


@pytest.mark.parametrize("straps", [5, 6, 7])
def test_plain_boot_reaches_the_os_and_the_next_takes_the_fast_path(board_factory, straps):
    board = board_factory("notebook", straps=straps)
    board.expect_text(OS_STARTED, timeout=300)
    board.expect_text(r"dmi chassis_type: 10")
    board.expect_text(OS_DONE, timeout=60)
    first = boot_log(board, 0)
    # The operating system restarts the machine: the second boot.
    board.expect_text(OS_STARTED, timeout=300)
    board.expect_text(OS_DONE, timeout=60)
    second = boot_log(board, len(first))

    errors = [(kind, value) for kind, value in board.status_codes() if kind & 0xFF == EFI_ERROR_CODE]
    assert not errors, [f"{kind:#x}/{value:#010x}" for kind, value in errors]
    assert b"ZR-DIALOG" not in first + second
    assert not re.search(rb"ZR-CONSOLE acquire", first + second)
    assert PENDING_WORK_MARKER not in second, "a deliverable kept the second boot off the fast path"
    assert board.model_state().cmos[0x6B] & 0x01
