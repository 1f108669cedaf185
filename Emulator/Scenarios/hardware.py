"""The hardware probes on the board: EC RAM, a locked GPIO pad and upper
CMOS through the device models, in PEI, DXE and SMM. The probes' pads come
locked and the EC holds a stale byte from before the boot, so the libraries
must unlock and relock the pads and drain the EC's output buffer."""
from __future__ import annotations

from Emulator.DeviceModels import board

DESCRIPTION = ("Hardware probes: EC RAM, a locked GPIO pad and upper CMOS through the device models in PEI, "
               "DXE and SMM (ZR-PROBE lines in the debug log); pch='h' boots a PCH-H board.")

PROBE_GROUP = 3
PROBE_PADS = {"pei": 4, "dxe": 5, "smm": 6}
STALE_EC_BYTE = 0x5A


def prepare(run, pch: str = "lp"):
    run.fw_cfg("opt/zr/probe", "hardware")
    run.model_state(pch=pch, ec_stale_output=STALE_EC_BYTE,
                    pad_locks=[board.pad_id(PROBE_GROUP, pad, pch) for pad in PROBE_PADS.values()])
