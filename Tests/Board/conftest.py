"""The board test rig.

    def test_something(board_factory):
        board = board_factory("plain")            # booting already
        board.to_shell()
        board.expect_text(r"Shell> ")

board_factory(scenario="plain", *, setup=None, **overrides) prepares the
scenario's machine in its own run dir under Build/runs/ and starts QEMU.
Overrides named like keyword parameters of the scenario's prepare() go to
it; the others are device-model knobs. setup(run) adds what one test needs
(run.variable(...), run.disk(...)). Every board is ended by the fixture, by
its own pid; when the test fails, a screendump, the screen and the logs go
to Build/test-artifacts/<test>/. Run dirs of passing tests are removed
unless ZR_KEEP_RUNS=1. ZR_TIMEOUT_SCALE stretches every timeout.
"""
from __future__ import annotations

import os
import pathlib
import re
import shutil
import sys

import pytest

REPO = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO))

from Emulator import Machine  # noqa: E402

from lib.board import Board  # noqa: E402

_ARTIFACTS = ("serial.log", "debug.log", "qemu.cmd", "vars.fd", "models.bin", "swtpm.log")


def pytest_sessionstart(session):
    firmware = Machine.firmware_dir()
    if not (firmware / "OVMF_CODE.fd").is_file():
        pytest.exit(f"no board firmware in {firmware}: 'make test' builds it first", returncode=3)
    if shutil.which("qemu-system-x86_64") is None:
        pytest.exit("qemu-system-x86_64 is missing (Scripts/setup.sh installs it)", returncode=3)


@pytest.hookimpl(hookwrapper=True, tryfirst=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    setattr(item, f"_zr_report_{report.when}", report)


def _failed(item) -> bool:
    return any(getattr(getattr(item, f"_zr_report_{when}", None), "failed", False) for when in ("setup", "call"))


def _artifact_dir(item, index: int) -> pathlib.Path:
    name = re.sub(r"[^A-Za-z0-9_.-]+", "_", item.nodeid.split("::", 1)[-1]).strip("_")
    folder = Machine.build_dir() / "test-artifacts" / name
    return folder if index == 0 else folder / f"board-{index + 1}"


def _save_artifacts(board: Board, folder: pathlib.Path) -> None:
    folder.mkdir(parents=True, exist_ok=True)
    if board.alive():
        try:
            board.screendump(folder / "screen.png")
        except Exception as error:  # the logs matter more than the picture
            (folder / "screendump-failed.txt").write_text(f"{error}\n")
    (folder / "screen.txt").write_text(board.screen_text() + "\n", encoding="utf-8")
    (folder / "console.txt").write_text(board.console_text(), encoding="utf-8")
    for name in _ARTIFACTS:
        source = board.dir / name
        if source.is_file():
            shutil.copyfile(source, folder / name)
    (folder / "run-dir.txt").write_text(f"{board.dir}\n")


@pytest.fixture
def board_factory(request):
    boards: list[Board] = []

    def start(scenario: str = "plain", *, setup=None, **overrides) -> Board:
        run = Machine.prepare(scenario, setup=setup, **overrides)
        try:
            board = Board(run)
        except BaseException:
            run.close()
            raise
        boards.append(board)
        return board

    yield start

    failed = _failed(request.node)
    for index, board in enumerate(boards):
        try:
            if failed:
                folder = _artifact_dir(request.node, index)
                shutil.rmtree(folder, ignore_errors=True)
                _save_artifacts(board, folder)
        except Exception as error:  # keep ending the other boards
            print(f"board rig: saving artifacts of {board.dir} failed: {error}", file=sys.stderr)
        finally:
            board.quit()
        if not failed and os.environ.get("ZR_KEEP_RUNS") != "1":
            shutil.rmtree(board.dir, ignore_errors=True)
