"""OS recovery on the board: the user's request through the source menu to
the recovery agent started from the RAM disk, for each recovery source; the
failures with their screens and statuses; and that nothing unverified is
ever started and no password reaches a screen or a log."""
import re
import struct

OS_RECOVERY_GUID = "B4D7EC15-4C55-44CF-8F08-7DE5C20E4ED0"
AGENT_GUID = "43B9C282-A6F5-4C36-B8DE-C8738F979C65"
INFO_LOG_GUID = "EC8FEB88-B1D1-4F0F-AB9F-86CDB53EA445"
PASSWORD = "S3cret-Image-Pass"

AGENT_STARTED = r"ZR recovery agent: started from the RAM disk"


def assert_no_password(board):
    """The image password is never on the console nor in the debug log."""
    assert PASSWORD not in board.console_text()
    assert PASSWORD.encode() not in board._debug


def smm_notices(board):
    return [tuple(int(v) for v in m) for m in
            re.findall(rb"ZR-RECOVERY smm function=(\d+) type=(\d+) source=(\d+)", board._debug)]


def test_local_volume_to_the_agent(board_factory, tmp_path):
    board = board_factory("recovery", sources="local")
    board.expect_text(r"You have asked to restore your operating system", timeout=240)
    board.expect_text(r"Restore from local")
    board.screendump(tmp_path / "menu.png")
    # Without network recovery the menu offers the local drive and Cancel, Cancel first.
    board.send_key("left")
    board.send_key("enter")
    board.expect_text(AGENT_STARTED, timeout=150)
    board.expect_text(r"OsRecoveryOSImageSrc: http://10\.0\.2\.100/images/os\.wim")
    board.expect_text(r"OsRecoveryPassword: set \(18 bytes\)")
    board.screendump(tmp_path / "agent.png")
    assert_no_password(board)
    notices = smm_notices(board)
    assert (5, 1, 0) in notices and (6, 1, 0) in notices and (8, 1, 3) in notices
