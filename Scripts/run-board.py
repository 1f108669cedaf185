#!/usr/bin/env python3
"""Boots the emulated board with a prepared machine (make run).

In a window when there is a display, else on this terminal: the serial
console is on standard I/O either way, shared with QEMU's monitor
(Ctrl-A C switches, Ctrl-A X quits).
"""
from __future__ import annotations

import argparse
import ast
import os
import pathlib
import shutil
import subprocess
import sys
import time

REPO = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO))

from Emulator import Machine, Scenarios  # noqa: E402

KEEP_RUNS = 10
KEEP_SECONDS = 24 * 3600


def window_backend() -> str | None:
    try:
        out = subprocess.run([Machine.run.QEMU, "-display", "help"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True).stdout.split()
    except FileNotFoundError:
        return None
    return next((b for b in ("gtk", "sdl") if b in out), None)


def prune_runs() -> None:
    """Old run dirs go; the newest few stay for a look at their logs."""
    runs = Machine.build_dir() / "runs"
    if not runs.is_dir():
        return
    dirs = sorted((p for p in runs.iterdir() if p.is_dir()), key=lambda p: p.stat().st_mtime, reverse=True)
    for old in dirs[KEEP_RUNS:]:
        if time.time() - old.stat().st_mtime > KEEP_SECONDS:
            shutil.rmtree(old, ignore_errors=True)


def overrides(settings: list[str]) -> dict:
    """key=value pairs for the scenario (or the device models); values are
    Python literals where they parse as one, else text."""
    result = {}
    for setting in settings:
        key, sep, value = setting.partition("=")
        if not sep or not key.isidentifier():
            raise SystemExit(f"[run] '{setting}' is not key=value")
        try:
            result[key] = ast.literal_eval(value)
        except (ValueError, SyntaxError):
            result[key] = value
    return result


def known(name: str) -> bool:
    try:
        Scenarios.load(name)
        return True
    except Scenarios.UnknownScenario as error:
        print(error, file=sys.stderr)
        return False


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--list", action="store_true", help="list the scenarios")
    parser.add_argument("--check", action="store_true", help="only check that the scenario exists")
    parser.add_argument("--scenario", default="", help=f"prepared machine (default: {Scenarios.DEFAULT})")
    parser.add_argument("--display", choices=("auto", "window", "terminal"), default="auto")
    parser.add_argument("--set", action="append", default=[], metavar="KEY=VALUE",
                        help="a scenario parameter or device-model knob")
    args = parser.parse_args()

    if args.list:
        print("Scenarios (make run SCENARIO=name):")
        print(Scenarios.listing())
        return 0
    name = args.scenario or Scenarios.DEFAULT
    if not known(name):
        return 2
    overrides(args.set)
    if args.check:
        return 0

    display = "none"
    if args.display == "window" or (args.display == "auto" and (os.environ.get("DISPLAY") or
                                                                os.environ.get("WAYLAND_DISPLAY"))):
        display = window_backend() or "none"
        if display == "none":
            print("[run] QEMU has no window front end (Scripts/setup.sh --gui installs qemu-system-gui); "
                  "using this terminal", file=sys.stderr)

    prune_runs()
    try:
        run = Machine.prepare(name, **overrides(args.set))
        argv = run.argv(console="mux", display=display)
    except (Machine.MachineError, Machine.DiskError, Machine.VarStoreError) as error:
        print(f"[run] {error}", file=sys.stderr)
        return 1
    where = "in a window; the serial console is here too" if display != "none" else "on this terminal"
    print(f"[run] scenario {name}: booting {where}. Ctrl-A X quits, Ctrl-A C toggles the QEMU monitor.")
    print(f"[run] run dir: {run.dir}")
    try:
        status = subprocess.call(argv, cwd=run.dir)
    finally:
        run.close()
    print(f"\n[run] QEMU ended ({status}); logs: {run.serial_log}, {run.debug_log}")
    return status


if __name__ == "__main__":
    sys.exit(main())
