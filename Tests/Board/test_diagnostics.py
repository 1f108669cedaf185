"""Remote diagnostics on the board: a run that this boot starts by itself
(run-once or by the clock) shows its prompt and steps, downloads the signed
archive, starts the application from the RAM disk, uploads its logs,
records its result, restarts warm and does not run again; a run from the
setup question uploads the user's logs; runs that are not due stay away;
what fails the check or is no archive starts nothing."""
import pathlib
import re
import sys
import time

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "Emulator" / "Scenarios"))
import diagnostics as scenario  # noqa: E402
from test_setup import open_menu, open_setup, select, wait_screen  # noqa: E402

NO_INTERFACE = 0xC00000000001010F
CANCELLED = 0xC200000000000009
NOT_SIGNED = 0xC200000000000002
BAD_SIGNATURE = 0xC200000000000003
NOT_TAR = 0xC200000000000007
STAMP = r"\d{4}-\d\d-\d\dT\d{6}Z\.log"
PROMPT = r"Remote Pellorin will be executed in few seconds\."
STARTED = b"ZR-LAUNCH starting"


def stored_result(board):
    variable = board.variable(scenario.RESULT_NAME, scenario.SETUP_GUID)
    assert variable is not None
    return scenario.parse_result(variable.data)


def expect_automatic_run(board, tmp_path, result_text):
    board.expect_text(PROMPT, timeout=240)
    board.expect_text(r"If you want to cancel, press ESC, or press ENTER to continue\.")
    time.sleep(1)  # the box's buttons are drawn after its text
    board.screendump(tmp_path / "prompt.png")
    # No key: after five seconds the run goes on as if ENTER was pressed.
    board.expect_text(r"Step 1/4 - Configuring the network", timeout=60)
    board.expect_text(r"This may take a few minutes")
    board.screendump(tmp_path / "step.png")
    board.expect_text(r"Status of last attempt to execute: " + re.escape(result_text), timeout=180)
    time.sleep(1)
    board.screendump(tmp_path / "result.png")


def debug_text(board) -> bytes:
    board._read_debug()
    return board._debug


def uploaded(folder: pathlib.Path) -> dict[str, bytes]:
    return {p.name: p.read_bytes() for p in folder.iterdir()} if folder.is_dir() else {}


def remote_name(log: str) -> str:
    """serial_<log>_sku_<stamp>, as the server stores it (the SKU's '#'
    travels percent-encoded; FTP paths are decoded, form names are not)."""
    return re.escape(f"{scenario.SERIAL}_{log}_") + "{sku}_" + STAMP


def test_run_once_without_network_records_it_and_is_not_repeated(board_factory, tmp_path):
    board = board_factory("diagnostics", run_once="1", servers="none")
    expect_automatic_run(board, tmp_path, "No network interface is available.")
    # The result box times out too; the machine restarts warm into a boot
    # without a run, since the flag was cleared before the run began.
    board.to_shell(timeout=240)
    assert board.console_text().count("Remote Pellorin will be executed") == 1
    status, seconds, text = stored_result(board)
    assert status == NO_INTERFACE
    assert seconds != scenario.NEVER
    assert text.startswith("Executed on: ")
    settings = board.variable(scenario.SETTINGS_NAME, scenario.SETUP_GUID).data
    assert len(settings) == scenario.SETTINGS_SIZE and settings[2052] == 0


def test_schedule_falls_due_by_the_clock_uploads_over_http_once(board_factory, tmp_path):
    due = board_factory("diagnostics", run_once="0", schedule="daily", last_run="90000", upload="http",
                        user="diag user", password="p@ss:word")
    expect_automatic_run(due, tmp_path, "Success")
    due.to_shell(timeout=240)
    log = debug_text(due)
    assert log.count(b"diagnostics are due this boot") == 1 and log.count(b"RemoteDiagRunner.efi") == 2
    assert due.console_text().count("Remote Pellorin will be executed") == 1
    # The factory set, by form upload with the user's login, SKU encoded.
    files = uploaded(due.dir / "uploads")
    for name in ("factory.csv", "SystemDiagsCeeHistory.log", "SystemDiags.log", "SystemCheckDataCollect.log",
                 "SystemCheck.log"):
        pattern = remote_name(name).format(sku=re.escape("6F7A1EA%23ABA"))
        assert [n for n in files if re.fullmatch(pattern, n)], (name, sorted(files))
    assert len(files) == 5
    assert any(data.startswith(b"test,result\nmemory,passed\n") for data in files.values())
    status, seconds, text = stored_result(due)
    assert status == 0 and abs(seconds - time.time()) < 600 and text.startswith("Executed on: ")
    assert b"p@ss" not in log and b"p%40ss" not in log
    due.quit()

    not_due = board_factory("diagnostics", run_once="0", schedule="daily", last_run="80000")
    not_due.to_shell(timeout=240)
    assert "Remote Pellorin" not in not_due.console_text()
    assert uploaded(not_due.dir / "ftp" / "logs") == {}
    status, seconds, _ = stored_result(not_due)
    assert status == 0


def test_run_from_setup_uploads_the_user_logs_to_ftp(board_factory, tmp_path):
    board = board_factory("diagnostics", run_once="0", setup_at_boot="1")
    open_setup(board)
    open_menu(board, "Advanced", r"Remote Pellorin Diagnostics")
    select(board, "Remote Pellorin Diagnostics")
    board.send_key("enter")
    wait_screen(board, r"Execute Remote Pellorin Now")
    select(board, "Execute Remote Pellorin Now")
    board.send_key("enter")
    board.expect_text(r"Step 1/4 - Configuring the network", timeout=60)
    board.expect_text(r"Status of last attempt to execute: Success", timeout=180)
    time.sleep(1)
    board.screendump(tmp_path / "setup-result.png")
    assert "Remote Pellorin will be executed" not in board.console_text()  # no start prompt by hand
    # The anonymous login; the user set under its own names, the page's
    # file with the serial number in its name.
    files = uploaded(board.dir / "ftp" / "logs")
    for name in (f"SystemDiags-{scenario.SERIAL}.html", "SystemDiagsCeeHistory.log", "SystemDiags.log"):
        assert [n for n in files if re.fullmatch(remote_name(name).format(sku=re.escape(scenario.SKU)), n)], (
            name, sorted(files))
    assert len(files) == 3
    assert b"user mode wrote 3 log files" in debug_text(board)
    assert stored_result(board)[0] == 0
    # The box waits for its key by hand, then the page is back.
    board.settle()
    board.send_key("enter")
    wait_screen(board, r"Execute Remote Pellorin Now")


@pytest.mark.parametrize("archive, text, code", [
    ("unsigned", "The diagnostics application is not signed.", NOT_SIGNED),
    ("badsig", "The diagnostics application signature is invalid.", BAD_SIGNATURE),
    ("broken", "The specified file is not TAR file.", NOT_TAR),
])
def test_refused_archive_starts_nothing(board_factory, tmp_path, archive, text, code):
    board = board_factory("diagnostics", archive=archive)
    expect_automatic_run(board, tmp_path, text)
    board.to_shell(timeout=240)
    assert STARTED not in debug_text(board)
    assert uploaded(board.dir / "ftp" / "logs") == {}
    assert stored_result(board)[0] == code


def test_escape_at_the_prompt_cancels_and_records_it(board_factory, tmp_path):
    board = board_factory("diagnostics", run_once="1")
    board.expect_text(PROMPT, timeout=240)
    board.send_key("esc")
    board.expect_text(r"Status of last attempt to execute: The operation was cancelled by the user\.", timeout=60)
    time.sleep(1)
    board.screendump(tmp_path / "cancelled.png")
    board.to_shell(timeout=240)
    assert "Step 1/4" not in board.console_text()
    assert stored_result(board)[0] == CANCELLED
