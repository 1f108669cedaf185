#!/usr/bin/env python3
"""Checks the deliverables that the hardware build made.

    ImageCheck.py DSC TARGET BUILD [SECOND_BUILD]

BUILD is a build directory of `make images` (its Images/ and ws/). The check
fails when ZrPkg.dsc does not build the notebook's 24 deliverables, each of
its module type and architecture; when a deliverable links a library or an
object of Emulator/; or when the 24 together after LZMA exceed their limit.
It prints each image's size, alone and after LZMA. With SECOND_BUILD, an
independent clean build, it also fails unless both are byte for byte the
same, and names where each image that differs first differs.
"""
import lzma
import pathlib
import re
import struct
import sys

import CopyImages

# The 24 deliverables: base name, module type, architecture.
DELIVERABLES = (
    ("BoardIdPei", "PEIM", "IA32"),
    ("BoardDataDxe", "DXE_DRIVER", "X64"),
    ("ReimageAgent", "DXE_DRIVER", "X64"),
    ("RemoteDiagRunner", "DXE_DRIVER", "X64"),
    ("PostErrorDxe", "DXE_DRIVER", "X64"),
    ("EngineReflash", "DXE_DRIVER", "X64"),
    ("TypeCPdUpdate", "DXE_DRIVER", "X64"),
    ("CameraFwUpdate", "DXE_DRIVER", "X64"),
    ("TouchpadFwUpdate", "DXE_DRIVER", "X64"),
    ("ConfigForms", "DXE_DRIVER", "X64"),
    ("RadioPolicy", "DXE_DRIVER", "X64"),
    ("UsbPortOptions", "DXE_DRIVER", "X64"),
    ("DisplayBringup", "DXE_DRIVER", "X64"),
    ("ChassisSentry", "DXE_DRIVER", "X64"),
    ("DmaProtectionPolicy", "DXE_DRIVER", "X64"),
    ("BatteryRecallPrompt", "DXE_DRIVER", "X64"),
    ("FeatureSettingsSmm", "DXE_SMM_DRIVER", "X64"),
    ("ThunderboltSettingsSmm", "DXE_SMM_DRIVER", "X64"),
    ("WakeOnUsbSmm", "DXE_SMM_DRIVER", "X64"),
    ("UsbFactoryConfigSmm", "DXE_SMM_DRIVER", "X64"),
    ("KbcSettingsSmm", "DXE_SMM_DRIVER", "X64"),
    ("PiSmmCpuDxeSmm", "DXE_SMM_DRIVER", "X64"),
    ("Tcg2Smm", "DXE_SMM_DRIVER", "X64"),
    ("StartChooser", "UEFI_APPLICATION", "X64"),
)

LZMA_LIMIT = 1 << 20
PHASES = {"PEIM": "PEI", "DXE_DRIVER": "DXE", "DXE_SMM_DRIVER": "SMM", "UEFI_APPLICATION": "application"}
MACHINES = {"IA32": 0x014C, "X64": 0x8664}
APPLICATION_SUBSYSTEM, DRIVER_SUBSYSTEM = 10, 11
EMULATOR_PATH = re.compile(r"/ZrPkg/Emulator/")


def pe_layout(data: bytes):
    """(machine, subsystem, size of headers, [(section, file offset, size)]),
    or None when the bytes hold no PE image."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        return None
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if pe + 24 > len(data) or data[pe:pe + 4] != b"PE\0\0":
        return None
    machine, count = struct.unpack_from("<HH", data, pe + 4)
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    table = optional + optional_size
    if optional + 70 > len(data) or table + 40 * count > len(data):
        return None
    subsystem = struct.unpack_from("<H", data, optional + 68)[0]
    headers = struct.unpack_from("<I", data, optional + 60)[0]
    sections = []
    for index in range(count):
        entry = table + 40 * index
        name = data[entry:entry + 8].rstrip(b"\0").decode("ascii", "replace")
        size, offset = struct.unpack_from("<II", data, entry + 16)
        sections.append((name, offset, size))
    return machine, subsystem, headers, sections


def where(data: bytes, offset: int) -> str:
    layout = pe_layout(data)
    if layout is None:
        return "not a PE image"
    _, _, headers, sections = layout
    if offset < headers:
        return "PE headers"
    for name, start, size in sections:
        if start <= offset < start + size:
            return f"section {name}"
    return "past the sections"


def first_difference(a: bytes, b: bytes) -> str:
    for offset, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return f"first at byte 0x{offset:X} ({where(a, offset)})"
    return f"sizes {len(a)} and {len(b)}"


def emulator_links(module_dir: pathlib.Path, name: str):
    """The link inputs of one module that come from Emulator/, or None when
    the build left no record of its link."""
    records = [module_dir / "OUTPUT" / "static_library_files.lst", module_dir / "OUTPUT" / "object_files.lst",
               module_dir / "DEBUG" / f"{name}.map"]
    if not records[0].is_file():
        return None
    found = []
    for record in records:
        if record.is_file():
            found += [line.strip() for line in record.read_text(errors="replace").splitlines()
                      if EMULATOR_PATH.search(line)]
    return found


def check_build(dsc: pathlib.Path, target: str, root: pathlib.Path, errors: list) -> dict:
    """Checks one build; returns {name: image bytes} of what it holds."""
    built = CopyImages.deliverables(dsc)
    images = root / "Images"
    modules = CopyImages.build_dir(dsc, str(root / "ws"), target)
    expected = {name: (kind, arch) for name, kind, arch in DELIVERABLES}

    for name in sorted(set(built) - set(expected)):
        errors.append(f"ZrPkg.dsc builds {name}, which is not a deliverable of the notebook")
    for name in sorted(set(expected) - set(built)):
        errors.append(f"ZrPkg.dsc does not build {name}")

    contents = {}
    for name, (kind, arch) in expected.items():
        if name not in built:
            continue
        inf, built_kind, built_arch = built[name]
        if (built_kind, built_arch) != (kind, arch):
            errors.append(f"{name} is built as {built_kind} for {built_arch}, not as {kind} for {arch}")
        image = images / f"{name}.efi"
        if not image.is_file():
            errors.append(f"{image} is missing")
            continue
        data = image.read_bytes()
        layout = pe_layout(data)
        subsystem = APPLICATION_SUBSYSTEM if kind == "UEFI_APPLICATION" else DRIVER_SUBSYSTEM
        if layout is None or layout[:2] != (MACHINES[arch], subsystem):
            errors.append(f"{name}.efi is no {arch} PE image of subsystem {subsystem}")
        links = emulator_links(modules / arch / inf[:-len(".inf")], name)
        if links is None:
            errors.append(f"{name}: the build left no record of its link")
        elif links:
            errors.append(f"{name} links from Emulator/: " + ", ".join(sorted(set(links))[:3]))
        contents[name] = data
    return contents


def report_sizes(contents: dict, errors: list) -> None:
    print(f"[images] {'deliverable':<24}{'phase':<13}{'arch':<6}{'bytes':>9}{'LZMA':>9}")
    rows = {name: (PHASES[kind], arch) for name, kind, arch in DELIVERABLES}
    order = list(PHASES.values())
    total = packed = 0
    for name in sorted(contents, key=lambda n: (order.index(rows[n][0]), n)):
        size, alone = len(contents[name]), len(lzma.compress(contents[name], format=lzma.FORMAT_ALONE))
        total, packed = total + size, packed + alone
        print(f"[images] {name:<24}{rows[name][0]:<13}{rows[name][1]:<6}{size:>9}{alone:>9}")
    stream = len(lzma.compress(b"".join(contents[n] for n in sorted(contents)), format=lzma.FORMAT_ALONE))
    print(f"[images] {len(contents)} images: {total} bytes; after LZMA {packed} compressed one by one "
          f"(limit {LZMA_LIMIT}), {stream} as one stream")
    if packed > LZMA_LIMIT:
        errors.append(f"the images take {packed} bytes after LZMA, over the limit of {LZMA_LIMIT}")


def compare(first: dict, second: dict, errors: list) -> None:
    for name in sorted(set(first) | set(second)):
        if name not in first or name not in second:
            errors.append(f"{name}.efi is in one build only")
        elif first[name] != second[name]:
            errors.append(f"{name}.efi differs between the builds, {first_difference(first[name], second[name])}")


def main(dsc_path: str, target: str, build: str, second_build: str = "") -> int:
    dsc = pathlib.Path(dsc_path).resolve()
    errors = []
    try:
        contents = check_build(dsc, target, pathlib.Path(build), errors)
        second = check_build(dsc, target, pathlib.Path(second_build), errors) if second_build else None
    except ValueError as error:
        errors.append(str(error))
        contents, second = {}, None
    report_sizes(contents, errors)
    if second is not None:
        compare(contents, second, errors)
    for error in dict.fromkeys(errors):
        print(f"[images] error: {error}", file=sys.stderr)
    if errors:
        return 1
    print(f"[images] {len(contents)} deliverables checked: none links Emulator/"
          + ("; the two builds are byte-identical" if second is not None else ""))
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
