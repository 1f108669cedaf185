#!/usr/bin/env python3
"""Copies each deliverable that ZrPkg.dsc builds into the images folder.

The list comes from the DSC's [Components] sections: every module INF that
is not a library is a deliverable, built for the section's architecture
(PEI modules for IA32 and the others for X64 in a common section). A new
component in the DSC shows up here without further edits, whether its INF
lies in ZrPkg or in another package on PACKAGES_PATH.
"""
import os
import pathlib
import re
import shutil
import sys

PEI_TYPES = ("PEIM", "PEI_CORE")
# Where the build scripts prepare the EDK II modules with our additions.
EXTENDED = "Extended/"


def strip_comment(line: str) -> str:
    return line.split("#", 1)[0].strip()


def read_defines(inf: pathlib.Path) -> dict:
    defines, in_defines = {}, False
    for raw in inf.read_text(encoding="utf-8", errors="replace").splitlines():
        line = strip_comment(raw)
        if line.startswith("["):
            in_defines = line.lower().startswith("[defines")
        elif in_defines and "=" in line:
            key, value = (part.strip() for part in line.split("=", 1))
            defines[key] = value
    return defines


def resolve(inf: str, package_root: pathlib.Path) -> pathlib.Path:
    """The file of a workspace-relative INF path: ZrPkg's own, an EDK II
    module with our additions in the workspace, else the first PACKAGES_PATH
    entry that holds it."""
    if inf.startswith("ZrPkg/"):
        return package_root / inf[len("ZrPkg/"):]
    if inf.startswith(EXTENDED):
        return pathlib.Path(os.environ.get("WORKSPACE", ".")) / inf
    for base in os.environ.get("PACKAGES_PATH", "").split(os.pathsep):
        if base and (pathlib.Path(base) / inf).is_file():
            return pathlib.Path(base) / inf
    return pathlib.Path(inf)


def components(dsc: pathlib.Path, package_root: pathlib.Path, arches=None, seen=None):
    """(arches, workspace-relative INF path) for every component, following
    ZrPkg !includes."""
    seen = seen if seen is not None else set()
    if dsc in seen:
        return
    seen.add(dsc)
    depth = 0
    for raw in dsc.read_text(encoding="utf-8").splitlines():
        line = strip_comment(raw)
        if not line:
            continue
        if depth:
            depth += line.count("{") - line.count("}")
            continue
        if line.startswith("["):
            names = [n.strip() for n in line.strip("[]").split(",")]
            kinds = [n.split(".") for n in names]
            if all(k[0].lower() == "components" for k in kinds):
                arches = tuple(sorted({k[1].upper() for k in kinds if len(k) > 1})) or ("COMMON",)
            else:
                arches = None
            continue
        include = re.match(r"!include\s+ZrPkg/(\S+)", line)
        if include:
            yield from components(package_root / include.group(1), package_root, arches, seen)
            continue
        if arches and ".inf" in line.lower():
            depth = line.count("{") - line.count("}")
            yield arches, line.split()[0]


def build_dir(dsc: pathlib.Path, workspace: str, target: str) -> pathlib.Path:
    output = read_defines(dsc).get("OUTPUT_DIRECTORY", "Build/ZrPkg")
    return pathlib.Path(workspace) / output / f"{target}_GCC5"


def deliverables(dsc: pathlib.Path):
    """{BASE_NAME: (workspace-relative INF, MODULE_TYPE, arch)} of every
    module of the DSC that is not a library."""
    found = {}
    for arches, inf in components(dsc, dsc.parent):
        defines = read_defines(resolve(inf, dsc.parent))
        if "LIBRARY_CLASS" in defines:
            continue
        name, kind = defines.get("BASE_NAME"), defines.get("MODULE_TYPE", "")
        if not name:
            raise ValueError(f"{inf}: no BASE_NAME")
        if arches == ("COMMON",) or len(arches) > 1:
            arch = "IA32" if kind in PEI_TYPES else "X64"
        else:
            arch = arches[0]
        found[name] = (inf, kind, arch)
    return found


def main(dsc_path: str, workspace: str, target: str, images: str) -> int:
    dsc = pathlib.Path(dsc_path).resolve()
    build = build_dir(dsc, workspace, target)
    destination = pathlib.Path(images)
    destination.mkdir(parents=True, exist_ok=True)

    try:
        modules = deliverables(dsc)
    except ValueError as error:
        print(f"[images] {error}", file=sys.stderr)
        return 1
    wanted = {name: build / arch / f"{name}.efi" for name, (_, _, arch) in modules.items()}

    missing = [str(p) for p in wanted.values() if not p.is_file()]
    if missing:
        print("[images] not built: " + ", ".join(missing), file=sys.stderr)
        return 1
    for stale in destination.glob("*.efi"):
        if stale.stem not in wanted:
            stale.unlink()
    for name, source in sorted(wanted.items()):
        shutil.copyfile(source, destination / f"{name}.efi")
    if wanted:
        print(f"[images] {len(wanted)} deliverables copied to {destination}")
    else:
        print("[images] ZrPkg.dsc lists no deliverables yet; its libraries built")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
