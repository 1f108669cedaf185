#!/usr/bin/env python3
"""make bench: how long OS recovery takes to bring a 256 MiB set from the
local volume into its RAM disk, beside the floor measured in the same boot
(one read, one write, one read-back and two SHA-256 passes of the same
files), and the copy's peak pool use. A benchmark, not a test: it prints
the medians of a few boots and how they stand against their limits.

The copy is timed from the RAM disk's creation to the agent's start, the
floor from its start mark to its end mark; the host times the marks as they
reach the debug log. BENCH_RUNS sets the number of boots (default 3).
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


def main() -> int:
    runs = int(os.environ.get("BENCH_RUNS", "3"))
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
    return 0


if __name__ == "__main__":
    sys.exit(main())
