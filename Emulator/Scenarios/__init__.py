"""Prepared machines. Each module here is one scenario: DESCRIPTION, a line
for 'make scenarios', and prepare(run), which fills an Emulator.Machine.Run
with variables, disks, device-model knobs and servers.
"""
from __future__ import annotations

import importlib
import pathlib
import re

# The scenario that 'make run' boots when none is named.
DEFAULT = "recovery"

_HERE = pathlib.Path(__file__).resolve().parent
_NAME = re.compile(r"^[a-z][a-z0-9_]*$")


class UnknownScenario(LookupError):
    def __init__(self, name: str):
        super().__init__(f"unknown scenario '{name}'; the scenarios are:\n{listing()}")
        self.name = name


def names() -> list[str]:
    return sorted(p.stem for p in _HERE.glob("*.py") if _NAME.match(p.stem))


def load(name: str):
    # 'boot-menu' names the module boot_menu.
    name = (name or "").replace("-", "_")
    if not _NAME.match(name) or name not in names():
        raise UnknownScenario(name)
    module = importlib.import_module(f"{__name__}.{name}")
    if not isinstance(getattr(module, "DESCRIPTION", None), str) or not callable(getattr(module, "prepare", None)):
        raise TypeError(f"scenario {name} needs DESCRIPTION and prepare(run)")
    return module


def describe(name: str) -> str:
    try:
        return " ".join(load(name).DESCRIPTION.split())
    except Exception as error:  # a broken scenario still shows up in the list
        return f"(cannot load: {error})"


def listing() -> str:
    """One line a scenario, under the name 'make run SCENARIO=' takes."""
    shown = {n: n.replace("_", "-") for n in names()}
    width = max((len(n) for n in shown.values()), default=0)
    return "\n".join(f"  {shown[n].ljust(width)}  {describe(n)}{'  (default)' if n == DEFAULT else ''}" for n in names())
