"""A board under test: QEMU booted from a prepared run, its serial console
under pexpect, its debug log, QMP, the variable flash and the device models.

Every wait here waits for an event (text on the console, a line in the
debug log, QEMU's exit) with a timeout; none sleeps a fixed time.
"""
from __future__ import annotations

import ctypes
import os
import pathlib
import re
import signal
import time

import pexpect

from Emulator.Machine import Run, board_models
from Emulator.Machine.qmp import Qmp, QmpError
from Emulator.Machine.screens import ppm_to_png
from Emulator.Machine.varstore import Variable

from . import keys
from .terminal import Terminal

STATUS_LINE = re.compile(rb"ZR-STATUS type=0x([0-9A-Fa-f]{8}) value=0x([0-9A-Fa-f]{8})")
SHELL_PROMPT = r"(?:Shell|FS\d+:[^>\n]*)> "
# pexpect's own buffer keeps at most this much unread console output for
# .console.expect(); older output stays in the transcript.
_RAW_KEEP = 1 << 20


class BoardError(AssertionError):
    """A wait that failed: timed out, or the board stopped. Carries the screen."""


def _end_with_parent() -> None:
    """Runs in the forked child: QEMU gets SIGTERM should the test process
    die without ending it (PR_SET_PDEATHSIG)."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM, 0, 0, 0)


def _scale() -> float:
    try:
        return max(1.0, float(os.environ.get("ZR_TIMEOUT_SCALE", "1")))
    except ValueError:
        return 1.0


class Board:
    def __init__(self, run: Run):
        self.run = run
        self.dir: pathlib.Path = run.dir
        self.terminal = Terminal()
        self._text_at = 0
        self._debug = b""
        self._debug_at = 0
        self._received = 0  # console bytes read so far
        argv = run.argv()
        self.console = pexpect.spawn(argv[0], argv[1:], cwd=str(run.dir), echo=False, timeout=30 * _scale(),
                                     maxread=65536, dimensions=(25, 80), preexec_fn=_end_with_parent)
        self.pid = self.console.pid
        self.console.logfile_read = self.terminal
        try:
            # Several boards start at once on a loaded machine: QEMU may take a while.
            self.qmp = Qmp(str(run.qmp_path), timeout=60 * _scale(), alive=self.console.isalive)
        except QmpError:
            tail = self._console_tail()
            self._stop()
            raise BoardError(f"QEMU did not start:\n{tail}") from None

    # -- the console -------------------------------------------------------

    def _pull(self, timeout: float) -> bool:
        """Reads what the console has (waiting up to timeout); False at EOF."""
        try:
            data = self.console.read_nonblocking(65536, timeout=timeout)
        except pexpect.TIMEOUT:
            return True
        except pexpect.EOF:
            return False
        self._received += len(data)
        # Keep it for .console.expect() too; the terminal has seen it already.
        self.console.buffer = (self.console.buffer + data)[-_RAW_KEEP:]
        return True

    def expect_text(self, pattern, timeout: float = 60):
        """Waits for pattern in the console text with escape sequences
        stripped, after the previous match; returns the re.Match."""
        regex = re.compile(pattern) if isinstance(pattern, str) else pattern
        deadline = time.monotonic() + timeout * _scale()
        while True:
            match = regex.search(self.terminal.text, self._text_at)
            if match:
                self._text_at = match.end()
                return match
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise BoardError(f"console: no {regex.pattern!r} within {timeout}s; screen:\n{self.screen_text()}")
            if not self._pull(min(remaining, 0.5)):
                match = regex.search(self.terminal.text, self._text_at)
                if match:
                    self._text_at = match.end()
                    return match
                raise BoardError(f"console: QEMU exited before {regex.pattern!r}; screen:\n{self.screen_text()}")

    def screen_text(self) -> str:
        """The console screen as it stands (what a serial terminal shows)."""
        self._pull(0)
        return self.terminal.screen()

    def screen_coloured(self, foreground: int, background: int, rows: range | None = None) -> list[tuple[int, str]]:
        """(row, text) of the texts on the screen drawn in one colour pair
        (SGR numbers, e.g. 37, 40 for white on black); see Terminal.coloured."""
        self._pull(0)
        return self.terminal.coloured(foreground, background, rows)

    def settle(self, quiet: float = 0.3, timeout: float = 30) -> None:
        """Waits until the console has printed nothing for quiet seconds.

        Input that reaches the serial port while the firmware is still
        writing a screen (the form browser redrawing) slows the firmware's
        serial output to tens of bytes a second until the screen is done,
        so later keys seem lost. Send keys to a complete screen."""
        deadline = time.monotonic() + timeout * _scale()
        while True:
            seen = self._received
            if not self._pull(quiet):
                return
            if self._received == seen:
                return
            if time.monotonic() > deadline:
                raise BoardError(f"console: still printing after {timeout}s; screen:\n{self.screen_text()}")

    def console_text(self) -> str:
        """Everything the console printed so far, escapes stripped."""
        self._pull(0)
        return self.terminal.text

    def send_keys(self, text: str) -> None:
        """Types text; a newline is Enter."""
        self.console.send(text.replace("\n", "\r").encode("ascii"))

    def send_key(self, name: str) -> None:
        """One key by name: enter, esc, tab, backspace, up, down, left, right,
        home, end, insert, delete, pageup, pagedown, f1 ... f10."""
        self.console.send(keys.sequence(name))

    def to_shell(self, timeout: float = 120) -> None:
        """Waits for the UEFI shell's prompt, skipping its startup countdown."""
        match = self.expect_text(r"Press ESC in \d+ seconds|" + SHELL_PROMPT, timeout)
        if match.group(0).startswith("Press"):
            self.send_key("enter")
            self.expect_text(SHELL_PROMPT, timeout)

    def shell(self, command: str, timeout: float = 60) -> str:
        """Runs a shell command at the prompt; returns its output text."""
        self.send_keys(command + "\n")
        self.expect_text(re.escape(command) + r"\s*\n", timeout)
        start = self._text_at
        match = self.expect_text(SHELL_PROMPT, timeout)
        return self.terminal.text[start:match.start()]

    # -- the debug log and status codes ------------------------------------------

    def _read_debug(self) -> None:
        try:
            with open(self.run.debug_log, "rb") as log:
                log.seek(len(self._debug))
                self._debug += log.read()
        except FileNotFoundError:
            pass

    def wait_debug(self, pattern, timeout: float = 60):
        """Waits for pattern (str or bytes regex) in the debug log after the
        previous match; returns the re.Match (over bytes decoded as Latin-1)."""
        if isinstance(pattern, bytes):
            pattern = pattern.decode("latin-1")
        regex = re.compile(pattern) if isinstance(pattern, str) else pattern
        deadline = time.monotonic() + timeout * _scale()
        while True:
            self._read_debug()
            text = self._debug.decode("latin-1")
            match = regex.search(text, self._debug_at)
            if match:
                self._debug_at = match.end()
                return match
            alive = self._pull(0.05)  # drains the console while we wait
            if not alive or time.monotonic() > deadline:
                self._read_debug()
                match = regex.search(self._debug.decode("latin-1"), self._debug_at)
                if match:
                    self._debug_at = match.end()
                    return match
                tail = self._debug.decode("latin-1")[-2000:]
                why = "QEMU exited" if not alive else f"not within {timeout}s"
                raise BoardError(f"debug log: no {regex.pattern!r} ({why}); its end:\n{tail}")

    def status_codes(self) -> list[tuple[int, int]]:
        """(type, value) of every status code reported so far, in order."""
        self._read_debug()
        return [(int(t, 16), int(v, 16)) for t, v in STATUS_LINE.findall(self._debug)]

    # -- QMP ---------------------------------------------------------------

    def screendump(self, path) -> pathlib.Path:
        """Saves the display as PNG at path."""
        path = pathlib.Path(path)
        ppm = self.dir / "screendump.ppm"
        self.qmp.command("screendump", filename=str(ppm))
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(ppm_to_png(ppm.read_bytes()))
        ppm.unlink()
        return path

    def reset(self) -> None:
        """A platform reset; the run dir (variables, disks, models) stays."""
        self.qmp.command("system_reset")

    def wait_exit(self, timeout: float = 60) -> int | None:
        """Waits for QEMU to end by itself (a shutdown); returns its exit status."""
        deadline = time.monotonic() + timeout * _scale()
        while self._pull(min(0.5, max(0.0, deadline - time.monotonic()))):
            if time.monotonic() > deadline:
                raise BoardError(f"the board did not shut down within {timeout}s; screen:\n{self.screen_text()}")
        self.console.wait()
        return self.console.exitstatus

    def alive(self) -> bool:
        return self.console.isalive()

    def quit(self) -> None:
        """Ends QEMU (QMP quit, then signals to its pid) and the run's servers."""
        if self.console.isalive():
            try:
                self.qmp.command("quit")
            except (QmpError, OSError):
                pass
        self._stop()

    def _stop(self) -> None:
        deadline = time.monotonic() + 10
        while self.console.isalive() and time.monotonic() < deadline:
            if not self._pull(0.1):
                time.sleep(0.02)
        for sig in (signal.SIGTERM, signal.SIGKILL):
            if not self.console.isalive():
                break
            try:
                os.kill(self.pid, sig)
            except ProcessLookupError:
                break
            stop_by = time.monotonic() + 5
            while self.console.isalive() and time.monotonic() < stop_by:
                time.sleep(0.05)
        if hasattr(self, "qmp"):
            self.qmp.close()
        self.console.close(force=True)
        self.run.close()

    # -- stored state ---------------------------------------------------------

    def variables(self) -> list[Variable]:
        """The variables in the run's flash now (live records only)."""
        return self.run.variables()

    def variable(self, name: str, guid=None) -> Variable | None:
        found = [v for v in self.variables() if v.name == name and (guid is None or str(v.guid) == str(guid).lower())]
        if len(found) > 1:
            raise LookupError(f"{name} exists under several GUIDs; name one")
        return found[0] if found else None

    def model_state(self):
        models = board_models()
        if models is None:
            raise RuntimeError("this board has no device models")
        return models.read_state(self.run.models_path)

    def _console_tail(self) -> str:
        try:
            self._pull(0.5)
        except Exception:
            pass
        return self.terminal.text[-2000:]
