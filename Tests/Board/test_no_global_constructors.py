"""Firmware runs no global constructors: a global whose initial value needs
code at start-up would silently stay zero. The linker maps of our built
modules show any such initializer (runs on the host, after the build)."""
import os
import pathlib
import re

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("ZR_BUILD", ROOT / "Build"))
MODULES = BUILD / "ws" / "Build" / "ZrBoard" / "DEBUG_GCC5"
INITIALIZER = re.compile(r"^\s*\.init_array\s+0x[0-9a-f]+\s+0x([0-9a-f]+)|_GLOBAL__sub_I_\w+", re.M)


def our_maps():
    return sorted(path for arch in ("IA32", "X64") for path in (MODULES / arch / "ZrPkg").rglob("*.map"))


def test_no_module_of_ours_needs_a_global_constructor():
    maps = our_maps()
    if not maps:
        pytest.skip("the board firmware is not built")
    offenders = []
    for path in maps:
        for match in INITIALIZER.finditer(path.read_text(errors="replace")):
            if match.group(1) is None or int(match.group(1), 16) != 0:
                offenders.append(f"{path.relative_to(MODULES)}: {match.group(0).strip()}")
                break
    assert not offenders, "globals initialised by start-up code (make them constinit):\n" + "\n".join(offenders)
