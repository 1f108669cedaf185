#!/usr/bin/env python3
"""Copies each deliverable that ZrPkg.dsc builds into the images folder.

The list comes from the DSC's [Components] sections: every module INF that
is not a library is a deliverable, built for the section's architecture
(PEI modules for IA32 and the others for X64 in a common section). A new
component in the DSC shows up here without further edits.
"""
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


def components(dsc: pathlib.Path, package_root: pathlib.Path, workspace: pathlib.Path, arches=None, seen=None):
    """(arches, INF path) for every component, following ZrPkg !includes; the
    EDK II modules with our additions lie in the workspace."""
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
            yield from components(package_root / include.group(1), package_root, workspace, arches, seen)
            continue
        if arches and ".inf" in line.lower():
            path = line.split()[0]
            depth = line.count("{") - line.count("}")
            if path.startswith("ZrPkg/"):
                yield arches, package_root / path[len("ZrPkg/"):]
            elif path.startswith(EXTENDED):
                yield arches, workspace / path


def main(dsc_path: str, workspace: str, target: str, images: str) -> int:
    dsc = pathlib.Path(dsc_path).resolve()
    root = dsc.parent
    output = read_defines(dsc).get("OUTPUT_DIRECTORY", "Build/ZrPkg")
    build = pathlib.Path(workspace) / output / f"{target}_GCC5"
    destination = pathlib.Path(images)
    destination.mkdir(parents=True, exist_ok=True)

    wanted = {}
    for arches, inf in components(dsc, root, pathlib.Path(workspace)):
        defines = read_defines(inf)
        if "LIBRARY_CLASS" in defines:
            continue
        name, kind = defines.get("BASE_NAME"), defines.get("MODULE_TYPE", "")
        if not name:
            print(f"[images] {inf}: no BASE_NAME", file=sys.stderr)
            return 1
        if arches == ("COMMON",) or len(arches) > 1:
            arch = "IA32" if kind in PEI_TYPES else "X64"
        else:
            arch = arches[0]
        wanted[name] = build / arch / f"{name}.efi"

    missing = [str(p) for p in wanted.values() if not p.is_file()]
    if missing:
        print("[images] not built: " + ", ".join(missing), file=sys.stderr)
        return 1
    for stale in destination.glob("*.efi"):
        if stale.stem not in wanted:
            stale.unlink()
    for name, source in sorted(wanted.items()):
        shutil.copyfile(source, destination / f"{name}.efi")
        print(f"[images] {destination / (name + '.efi')}  ({source.parent.name})")
    if not wanted:
        print("[images] ZrPkg.dsc lists no deliverables yet; its libraries built")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
