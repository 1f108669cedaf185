#!/usr/bin/env python3
"""make bench: what the images cost. A benchmark, not a test: it prints the
medians of a few boots and how they stand against their limits.

Plain boot: the whole notebook (Debian's kernel on the internal disk, fast
boot on) against the same board built without the images, in pairs of
boots, from QEMU's start to the loader's first line on the serial port, for
a new machine's first boot and for the next one (from the operating
system's restart). No stated wait is subtracted: of the images' stalls, a
plain boot takes only the camera's 5 ms embedded-controller settle (when
the built-in camera is enabled) and the brief polls of the clock's
update flag, which lie within the noise of the pairs.

Recovery: how long OS recovery takes to bring a 256 MiB set from the local
volume into its RAM disk, beside the floor measured in the same boot (one
read, one write, one read-back and two SHA-256 passes of the same files),
and the copy's peak pool use. The copy is timed from the RAM disk's
creation to the agent's start, the floor from its start mark to its end
mark; the host times the marks as they reach the debug log.

BENCH_RUNS sets the number of boots or pairs (default 3); BENCH=plain or
BENCH=recovery runs one of the two.
"""
from __future__ import annotations

import os
import pathlib
import re
import statistics
import subprocess
import sys
import time

REPO = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO))
from Emulator import Machine  # noqa: E402

SET_MIB = 256
LARGEST_FILE = 64 * 1024 * 1024
RATIO_LIMIT = 1.15
POOL_LIMIT = 2 * LARGEST_FILE + 8 * 1024 * 1024
TIMEOUT = 900 * float(os.environ.get("ZR_TIMEOUT_SCALE", "1"))

BOOT_RATIO_LIMIT = 1.05
LOADER_STARTED = re.compile(rb"EFI stub: ")
OS_DONE = re.compile(rb"ZR OS: done")

MARKS = {
    "copy": rb"ZR-RECOVERY ram disk of \d+ bytes: Success",
    "agent": rb"ZR-AGENT started",
    "floor": rb"ZR-BENCH floor begin",
    "end": rb"ZR-BENCH floor end files=(\d+) bytes=(\d+): (\w+)",
}
PEAK = re.compile(rb"ZR-BENCH pool peak=(\d+)")


def one_boot() -> dict:
    run = Machine.prepare("recovery", sources="local", request=0, os_request=True, bench=SET_MIB)
    try:
        argv = run.argv(console="stdio", display="none")
        with open(run.dir / "bench-console.log", "wb") as console:
            qemu = subprocess.Popen(argv, cwd=run.dir, stdin=subprocess.DEVNULL, stdout=console,
                                    stderr=subprocess.STDOUT)
        seen: dict[str, float] = {}
        data = b""
        deadline = time.monotonic() + TIMEOUT
        try:
            while "end" not in seen:
                if qemu.poll() is not None or time.monotonic() > deadline:
                    raise SystemExit(f"[bench] the boot ended before the floor was measured; see {run.debug_log}")
                time.sleep(0.005)
                now = time.monotonic()
                try:
                    data = pathlib.Path(run.debug_log).read_bytes()
                except FileNotFoundError:
                    continue
                for name, pattern in MARKS.items():
                    if name not in seen and re.search(pattern, data):
                        seen[name] = now
        finally:
            qemu.kill()
            qemu.wait()
        files, size, status = re.search(MARKS["end"], data).groups()
        if status != b"Success":
            raise SystemExit(f"[bench] the floor failed: {status.decode()}")
        # Peaks logged before the agent started belong to the copy.
        copy_part = data[:re.search(MARKS["agent"], data).start()]
        peaks = [int(p) for p in PEAK.findall(copy_part)]
        return {"copy": seen["agent"] - seen["copy"], "floor": seen["end"] - seen["floor"],
                "pool": max(peaks, default=0), "files": int(files), "bytes": int(size)}
    finally:
        run.close()


def bare_board() -> pathlib.Path:
    """The same board without the images, built once into a directory of its own."""
    build = Machine.build_dir() / "bench-bare"
    env = dict(os.environ, ZR_BUILD=str(build), ZR_BOARD_DEFINES="-D ZR_WITHOUT_IMAGES")
    print(f"[bench] building the board without the images ({build}/board-build.log)", flush=True)
    subprocess.run([str(REPO / "Scripts" / "build-board.sh")], env=env, check=True, stdout=subprocess.DEVNULL)
    return build


def plain_boots(build: pathlib.Path | None) -> tuple[float, float]:
    """Seconds from QEMU's start to the loader's first line, and from the
    operating system's restart to the loader's first line of the next boot."""
    run = Machine.prepare("notebook", build=build)
    try:
        argv = run.argv(console="stdio", display="none")
        with open(run.dir / "bench-console.log", "wb") as console:
            start = time.monotonic()
            qemu = subprocess.Popen(argv, cwd=run.dir, stdin=subprocess.DEVNULL, stdout=console,
                                    stderr=subprocess.STDOUT)
        marks: list[float] = []
        deadline = start + TIMEOUT
        try:
            wanted = [LOADER_STARTED, OS_DONE, LOADER_STARTED]
            at = 0
            while len(marks) < len(wanted):
                if qemu.poll() is not None or time.monotonic() > deadline:
                    raise SystemExit(f"[bench] the plain boot did not reach the loader twice; see {run.serial_log}")
                time.sleep(0.005)
                now = time.monotonic()
                try:
                    data = pathlib.Path(run.serial_log).read_bytes()
                except FileNotFoundError:
                    continue
                match = wanted[len(marks)].search(data, at)
                if match:
                    marks.append(now)
                    at = match.end()
        finally:
            qemu.kill()
            qemu.wait()
        return marks[0] - start, marks[2] - marks[1]
    finally:
        run.close()


def plain_boot_bench(runs: int) -> None:
    bare = bare_board()
    pairs = []
    for index in range(runs):
        # Alternate which board goes first, so that drift favours neither.
        order = (None, bare) if index % 2 == 0 else (bare, None)
        timed = {("with" if build is None else "without"): plain_boots(build) for build in order}
        pairs.append(timed)
        print(f"[bench] pair {index + 1}/{runs}: first boot {timed['with'][0]:.2f} s with the images, "
              f"{timed['without'][0]:.2f} s without; next boot {timed['with'][1]:.2f} s, "
              f"{timed['without'][1]:.2f} s", flush=True)
    print(f"plain boot to the operating system's loader (median of {runs} pairs):")
    for slot, name in ((0, "first boot"), (1, "next boot ")):
        with_images = statistics.median(p["with"][slot] for p in pairs)
        without = statistics.median(p["without"][slot] for p in pairs)
        ratio = statistics.median(p["with"][slot] / p["without"][slot] for p in pairs)
        print(f"  {name} {with_images:7.2f} s with the images, {without:7.2f} s without, ratio {ratio:.3f}"
              f"  limit {BOOT_RATIO_LIMIT:.2f}  {'met' if ratio <= BOOT_RATIO_LIMIT else 'MISSED'}")


def main() -> int:
    runs = int(os.environ.get("BENCH_RUNS", "3"))
    which = os.environ.get("BENCH", "")
    if which in ("", "plain"):
        plain_boot_bench(runs)
    if which in ("", "recovery"):
        recovery_bench(runs)
    return 0


def recovery_bench(runs: int) -> None:
    results = []
    for index in range(runs):
        result = one_boot()
        results.append(result)
        print(f"[bench] boot {index + 1}/{runs}: copy {result['copy']:.2f} s, floor {result['floor']:.2f} s, "
              f"peak pool {result['pool'] / 2**20:.1f} MiB ({result['files']} files, "
              f"{result['bytes'] / 2**20:.0f} MiB)", flush=True)
    copy = statistics.median(r["copy"] for r in results)
    floor = statistics.median(r["floor"] for r in results)
    ratio = statistics.median(r["copy"] / r["floor"] for r in results)
    pool = max(r["pool"] for r in results)
    print(f"recovery copy of {SET_MIB} MiB, local volume to RAM disk (median of {runs} boots):")
    print(f"  copy      {copy:8.2f} s")
    print(f"  floor     {floor:8.2f} s   (one read, one write, one read-back, two SHA-256 passes)")
    print(f"  ratio     {ratio:8.2f}     limit {RATIO_LIMIT:.2f}  {'met' if ratio <= RATIO_LIMIT else 'MISSED'}")
    print(f"  peak pool {pool / 2**20:8.1f} MiB limit {POOL_LIMIT / 2**20:.1f} MiB (twice the largest file + 8 MiB)"
          f"  {'met' if pool <= POOL_LIMIT else 'MISSED'}")


if __name__ == "__main__":
    sys.exit(main())
