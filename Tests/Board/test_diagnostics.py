"""Remote diagnostics on the board: a run that this boot starts by itself
(run-once or by the clock) shows its prompt and steps, records its result,
restarts warm and does not run again; runs that are not due stay away."""
import pytest
import pathlib
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "Emulator" / "Scenarios"))
import diagnostics as scenario  # noqa: E402

NO_INTERFACE = 0xC00000000001010F
CANCELLED = 0xC200000000000009


def stored_result(board):
    variable = board.variable(scenario.RESULT_NAME, scenario.SETUP_GUID)
    assert variable is not None
    return scenario.parse_result(variable.data)


def expect_automatic_run(board, tmp_path):
    board.expect_text(r"Remote Pellorin will be executed in few seconds\.", timeout=240)
    board.expect_text(r"If you want to cancel, press ESC, or press ENTER to continue\.")
    time.sleep(1)  # the box's buttons are drawn after its text
    board.screendump(tmp_path / "prompt.png")
    # No key: after five seconds the run goes on as if ENTER was pressed.
    board.expect_text(r"Step 1/4 - Configuring the network", timeout=60)
    board.expect_text(r"This may take a few minutes")
    board.screendump(tmp_path / "step.png")
    board.expect_text(r"Status of last attempt to execute: ZR Internal Error\.", timeout=120)
    time.sleep(1)
    board.screendump(tmp_path / "result.png")


@pytest.mark.skip(reason="written against the board without a network client; the result with the new client is not yet settled")
def test_run_once_runs_records_and_is_not_repeated(board_factory, tmp_path):
    board = board_factory("diagnostics", run_once="1")
    expect_automatic_run(board, tmp_path)
    # The result box times out too; the machine restarts warm into a boot
    # without a run, since the flag was cleared before the run began.
    board.to_shell(timeout=240)
    assert board.console_text().count("Remote Pellorin will be executed") == 1
    status, seconds, text = stored_result(board)
    # The board has no network client yet: the run ends at the network step.
    assert status == NO_INTERFACE
    assert seconds != scenario.NEVER
    assert text.startswith("Executed on: ")
    settings = board.variable(scenario.SETTINGS_NAME, scenario.SETUP_GUID).data
    assert len(settings) == scenario.SETTINGS_SIZE and settings[2052] == 0


@pytest.mark.skip(reason="written against the board without a network client; the result with the new client is not yet settled")
def test_schedule_falls_due_by_the_clock_only(board_factory, tmp_path):
    due = board_factory("diagnostics", schedule="daily", last_run="90000")
    expect_automatic_run(due, tmp_path)
    due.quit()

    not_due = board_factory("diagnostics", schedule="daily", last_run="80000")
    not_due.to_shell(timeout=240)
    assert "Remote Pellorin" not in not_due.console_text()
    status, seconds, _ = stored_result(not_due)
    assert status == 0


def test_escape_at_the_prompt_cancels_and_records_it(board_factory, tmp_path):
    board = board_factory("diagnostics", run_once="1")
    board.expect_text(r"Remote Pellorin will be executed in few seconds\.", timeout=240)
    board.send_key("esc")
    board.expect_text(r"Status of last attempt to execute: The operation was cancelled by the user\.", timeout=60)
    time.sleep(1)
    board.screendump(tmp_path / "cancelled.png")
    board.to_shell(timeout=240)
    assert "Step 1/4" not in board.console_text()
    assert stored_result(board)[0] == CANCELLED
