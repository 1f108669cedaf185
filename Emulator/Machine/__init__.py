"""The prepared machine: a scenario turned into a run directory and a QEMU
command line. Used by Scripts/run-board.py (make run) and the board tests.

    run = prepare("plain")            # Run, with Build/runs/plain-.../
    argv = run.argv()                 # seals the run, gives QEMU's argv
"""
from __future__ import annotations

import inspect

from .. import Scenarios
from .disks import Disk, DiskError
from .run import MachineError, Run, board_models, build_dir, firmware_dir, kvm_usable
from .varstore import BS_RT, NV_BS, NV_BS_RT, Variable, VarStore, VarStoreError

__all__ = ["prepare", "Run", "MachineError", "Disk", "DiskError", "Variable", "VarStore", "VarStoreError",
           "NV_BS_RT", "NV_BS", "BS_RT", "board_models", "build_dir", "firmware_dir", "kvm_usable"]


def prepare(scenario: str | None = None, *, setup=None, build=None, **overrides) -> Run:
    """Builds the run of a scenario (the default one when None).

    Overrides named like keyword parameters of the scenario's prepare() go
    to it; the others are device-model knobs. setup(run), when given, runs
    after the scenario, for what one test adds (a variable, a disk).
    """
    name = scenario or Scenarios.DEFAULT
    module = Scenarios.load(name)
    parameters = inspect.signature(module.prepare).parameters
    accepts_any = any(p.kind is inspect.Parameter.VAR_KEYWORD for p in parameters.values())
    for_scenario = {k: v for k, v in overrides.items()
                    if accepts_any or (k in parameters and parameters[k].kind is not inspect.Parameter.POSITIONAL_ONLY)}
    knobs = {k: v for k, v in overrides.items() if k not in for_scenario}
    run = Run(name, build)
    try:
        module.prepare(run, **for_scenario)
        if knobs:
            run.model_state(**knobs)
        if setup is not None:
            setup(run)
    except BaseException:
        run.close()
        raise
    return run
