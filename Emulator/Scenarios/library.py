"""The library probe on the board: the common library's checks run at the
first boot attempt, on the board's dialog service and SMM, with a USB stick
labelled ZRPROBE for the file helpers."""
from __future__ import annotations

from Emulator.Machine.varstore import GLOBAL_VARIABLE, NV_BS_RT

DESCRIPTION = ("Library probe: the common library's dialogs, SMM calls and file helpers are exercised at the "
               "first boot attempt (a ZRPROBE stick attached); language='de-DE' boots in German.")

# Read back by the probe to check the ReadFileToPool size ceiling.
HELLO = b"Hello from the scenario's ZRPROBE stick.\r\n"


def prepare(run, language: str | None = None):
    run.fw_cfg("opt/zr/probe", "library")
    run.disk("probe", files={"hello.txt": HELLO}, label="ZRPROBE", kind="usb", table="mbr")
    if language is not None:
        run.variable("PlatformLang", GLOBAL_VARIABLE, language.encode("ascii") + b"\0", NV_BS_RT)
