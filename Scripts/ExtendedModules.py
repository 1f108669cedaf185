#!/usr/bin/env python3
"""Prepares the two EDK II modules that carry our additions.

Each one is copied from the EDK II tree into the workspace (line ends made
LF), its patch from EdkExtensions/<Module>/ is applied to the copy, and a
`Zr` folder in it points to our sources there. The EDK II tree itself is
never edited. Files are only rewritten when they change, so that a build
stays incremental.
"""
import filecmp
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

REPO = pathlib.Path(__file__).resolve().parents[1]
# Module name -> its folder in the EDK II tree.
MODULES = {
    "PiSmmCpuDxeSmm": "UefiCpuPkg/PiSmmCpuDxeSmm",
    "Tcg2Smm": "SecurityPkg/Tcg/Tcg2Smm",
}
# Relative to the workspace: where the prepared copies live.
OUT_DIR = "Extended"


def inf_path(module: str) -> str:
    """The prepared module's INF, relative to the workspace."""
    return f"{OUT_DIR}/{module}/{module}.inf"


def stock_inf_path(module: str) -> str:
    return f"{MODULES[module]}/{module}.inf"


def _copy_lf(source: pathlib.Path, target: pathlib.Path) -> None:
    for path in sorted(source.rglob("*")):
        if path.is_file():
            dest = target / path.relative_to(source)
            dest.parent.mkdir(parents=True, exist_ok=True)
            dest.write_bytes(path.read_bytes().replace(b"\r\n", b"\n"))


def _sync(staged: pathlib.Path, target: pathlib.Path) -> None:
    target.mkdir(parents=True, exist_ok=True)
    wanted = {p.relative_to(staged) for p in staged.rglob("*") if p.is_file()}
    for rel in sorted(wanted):
        dest = target / rel
        if not dest.is_file() or not filecmp.cmp(staged / rel, dest, shallow=False):
            dest.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(staged / rel, dest)
    for path in sorted(target.rglob("*"), reverse=True):
        rel = path.relative_to(target)
        if rel.parts[0] == "Zr":
            continue
        if path.is_file() and rel not in wanted:
            path.unlink()


def prepare(edk2: str, workspace: str, module: str) -> None:
    ours = REPO / "EdkExtensions" / module
    target = pathlib.Path(workspace) / OUT_DIR / module
    with tempfile.TemporaryDirectory() as tmp:
        staged = pathlib.Path(tmp) / module
        _copy_lf(pathlib.Path(edk2) / MODULES[module], staged)
        result = subprocess.run(["patch", "-p2", "-s", "--no-backup-if-mismatch", "-d", str(staged),
                                 "-i", str(ours / f"{module}.patch")], capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"extended modules: the {module} patch does not apply:\n{result.stdout}{result.stderr}")
        _sync(staged, target)
    link = target / "Zr"
    if not link.is_symlink() or os.readlink(link) != str(ours):
        if link.is_symlink() or link.exists():
            link.unlink()
        link.symlink_to(ours)


def main(edk2: str, workspace: str) -> None:
    for module in MODULES:
        prepare(edk2, workspace, module)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
