#!/usr/bin/env python3
"""Host stand-in for the EDK II AutoGen step.

  guids   OUT.h OUT.c DEC... declares and defines every GUID, protocol and PPI
  pcds    OUT.h OUT.c DEC... PCD storage, the PcdLib macros over it and a table
  caller  OUT.c INF          gEfiCallerIdGuid and gEfiCallerBaseName of a module
  sources INF                the module's C and C++ sources, ';'-separated
  strings OUT.h UNI          the string ids of a module's .uni file, in order

Everything comes from the package and module files, so no GUID, PCD default
or file list is typed a second time for the host build.
"""
import re
import sys
from pathlib import Path

NUMERIC = {"BOOLEAN": 1, "UINT8": 1, "UINT16": 2, "UINT32": 4, "UINT64": 8}
MODE = {"BOOLEAN": "BOOL", "UINT8": "8", "UINT16": "16", "UINT32": "32", "UINT64": "64"}
MIN_PTR_CAPACITY = 64


def strip_comment(line: str) -> str:
    # '#' starts a comment except inside a quoted string.
    quoted = False
    for index, char in enumerate(line):
        if char == '"':
            quoted = not quoted
        elif char == "#" and not quoted:
            return line[:index]
    return line


def sections(path: Path):
    """Yields (section names, line) for every meaningful line of a DEC or INF."""
    current = []
    for raw in path.read_text(encoding="utf-8", errors="replace").splitlines():
        line = strip_comment(raw).strip()
        if not line:
            continue
        if line.startswith("["):
            current = [part.strip().split(".")[0].lower() for part in line.strip("[]").split(",")]
            continue
        yield current, line


def dec_guids(paths):
    guids = {}
    for path in paths:
        for names, line in sections(path):
            if not {"guids", "protocols", "ppis"} & set(names):
                continue
            match = re.match(r"(\w+)\s*=\s*(\{.*\})\s*$", line)
            if match:
                guids.setdefault(match.group(1), match.group(2))
    return guids


def guid_bytes(text: str) -> list:
    parts = [int(part, 16) for part in text.split("-")]
    data = parts[0].to_bytes(4, "little") + parts[1].to_bytes(2, "little") + parts[2].to_bytes(2, "little")
    return list(data + parts[3].to_bytes(2, "big") + parts[4].to_bytes(6, "big"))


def ptr_default(value: str):
    """Bytes of a VOID* default, or None when the form is not understood."""
    value = value.strip()
    if value.startswith('L"') and value.endswith('"'):
        data = []
        for char in value[2:-1].encode().decode("unicode_escape"):
            data += list(ord(char).to_bytes(2, "little"))
        return data + [0, 0]
    if value.startswith('"') and value.endswith('"'):
        return list(value[1:-1].encode().decode("unicode_escape").encode("latin-1")) + [0]
    if value.startswith("{") and value.endswith("}"):
        data = []
        for item in [part.strip() for part in value[1:-1].split(",") if part.strip()]:
            guid = re.fullmatch(r'GUID\(\s*"?([0-9A-Fa-f-]{36})"?\s*\)', item)
            sized = re.fullmatch(r"UINT(8|16|32|64)\((.+)\)", item)
            if guid:
                data += guid_bytes(guid.group(1))
            elif sized:
                data += list(int(sized.group(2), 0).to_bytes(int(sized.group(1)) // 8, "little"))
            else:
                data.append(int(item, 0) & 0xFF)
        return data
    return None


def dec_pcds(paths):
    pcds = {}
    for path in paths:
        for names, line in sections(path):
            if not any(name.startswith("pcds") for name in names):
                continue
            match = re.match(r"(\w+)\.(\w+)\s*\|(.*)$", line)
            if not match:
                continue
            fields = match.group(3).rsplit("|", 2)
            if len(fields) != 3:
                continue
            value, kind, token = (field.strip() for field in fields)
            if match.group(2) in pcds or (kind not in NUMERIC and kind != "VOID*"):
                continue
            entry = {"space": match.group(1), "name": match.group(2), "kind": kind, "token": token}
            if kind == "VOID*":
                data = ptr_default(value)
                if data is None:
                    continue
                entry["data"] = data
            else:
                entry["value"] = value
            pcds[entry["name"]] = entry
    return pcds


def write_guids(header: Path, source: Path, decs):
    guids = sorted(dec_guids(decs).items())
    h = ["/* Generated from the package declarations. Do not edit. */",
         "#ifndef ZR_HOST_GUIDS_H_", "#define ZR_HOST_GUIDS_H_", ""]
    h += [f"extern EFI_GUID {name};" for name, _ in guids]
    h += ["", "#endif"]
    c = ["/* Generated from the package declarations. Do not edit. */", "#include <Uefi.h>", ""]
    c += [f"EFI_GUID {name} = {value};" for name, value in guids]
    header.write_text("\n".join(h) + "\n", encoding="utf-8")
    source.write_text("\n".join(c) + "\n", encoding="utf-8")


def write_pcds(header: Path, source: Path, decs):
    pcds = dec_pcds(decs)
    h = ["/* Generated from the package declarations. Do not edit. */",
         "#ifndef ZR_HOST_PCDS_H_", "#define ZR_HOST_PCDS_H_", "",
         "#ifdef __cplusplus", 'extern "C" {', "#endif", "",
         "RETURN_STATUS ZrHostPcdSetPtr (VOID *Storage, UINTN Capacity, UINTN *Size, UINTN *SizeOfBuffer, CONST VOID *Buffer);",
         "VOID ZrHostPcdResetAll (VOID);", ""]
    c = ["/* Generated from the package declarations. Do not edit. */",
         "#include <Uefi.h>", "#include <Library/BaseMemoryLib.h>", '#include "HostPcds.h"', '#include "HostPcdTable.h"', ""]
    table = []
    resets = []
    for name, pcd in sorted(pcds.items()):
        kind, token = pcd["kind"], pcd["token"]
        storage = f"_gZrHostPcd_{name}"
        h.append(f"#define _PCD_TOKEN_{name}  {token}")
        h.append(f"#define _PCD_TOKEN_EX_{name}(Guid)  {token}")
        if kind in NUMERIC:
            mode = MODE[kind]
            h.append(f"extern {kind} {storage};")
            h.append(f"#define _PCD_VALUE_{name}  (({kind})({pcd['value']}))")
            h.append(f"#define _PCD_SIZE_{name}  {NUMERIC[kind]}")
            h.append(f"#define _PCD_GET_MODE_{mode}_{name}  {storage}")
            h.append(f"#define _PCD_SET_MODE_{mode}_S_{name}(Value)  ZrHostPcdStore{mode} (&{storage}, (Value))")
            h.append(f"#define _PCD_GET_MODE_SIZE_{name}  {NUMERIC[kind]}")
            h.append(f"#define _gPcd_BinaryPatch_{name}  {storage}")
            h.append(f"#define _gPcd_BinaryPatch_Size_{name}  {NUMERIC[kind]}")
            c.append(f"{kind} {storage} = ({kind})({pcd['value']});")
            resets.append(f"  {storage} = ({kind})({pcd['value']});")
            table.append(f"  {{ &{pcd['space']}, {token}, \"{name}\", {NUMERIC[kind]}, 0, &{storage}, NULL }},")
        else:
            data = pcd["data"]
            capacity = max(len(data), MIN_PTR_CAPACITY)
            initial = ", ".join(f"0x{byte:02X}" for byte in data) or "0"
            h.append(f"extern UINT8 {storage}[{capacity}];")
            h.append(f"extern CONST UINT8 _gZrHostPcdDefault_{name}[{max(len(data), 1)}];")
            h.append(f"extern UINTN {storage}_Size;")
            h.append(f"#define _PCD_VALUE_{name}  ((VOID *)_gZrHostPcdDefault_{name})")
            h.append(f"#define _PCD_SIZE_{name}  {len(data)}")
            h.append(f"#define _PCD_GET_MODE_PTR_{name}  ((VOID *){storage})")
            h.append(f"#define _PCD_GET_MODE_SIZE_{name}  {storage}_Size")
            h.append(f"#define _PCD_SET_MODE_PTR_S_{name}(SizeOfBuffer, Buffer)  "
                     f"ZrHostPcdSetPtr ({storage}, {capacity}, &{storage}_Size, (SizeOfBuffer), (Buffer))")
            h.append(f"#define _gPcd_BinaryPatch_{name}  {storage}")
            h.append(f"#define _gPcd_BinaryPatch_Size_{name}  {storage}_Size")
            c.append(f"CONST UINT8 _gZrHostPcdDefault_{name}[{max(len(data), 1)}] = {{ {initial} }};")
            c.append(f"UINT8 {storage}[{capacity}] = {{ {initial} }};")
            c.append(f"UINTN {storage}_Size = {len(data)};")
            resets.append(f"  ZeroMem ({storage}, sizeof ({storage}));")
            if data:
                resets.append(f"  CopyMem ({storage}, _gZrHostPcdDefault_{name}, {len(data)});")
            resets.append(f"  {storage}_Size = {len(data)};")
            table.append(f"  {{ &{pcd['space']}, {token}, \"{name}\", 0, {capacity}, {storage}, &{storage}_Size }},")
        h.append("")
    h += ["#ifdef __cplusplus", "}", "#endif", "", "#endif"]
    c.append("")
    c.append("CONST ZR_HOST_PCD_ENTRY gZrHostPcdTable[] = {")
    c += table
    c.append("  { NULL, 0, NULL, 0, 0, NULL, NULL }")
    c.append("};")
    c.append("")
    c.append("VOID ZrHostPcdResetAll (VOID)")
    c.append("{")
    c += resets
    c.append("}")
    header.write_text("\n".join(h) + "\n", encoding="utf-8")
    source.write_text("\n".join(c) + "\n", encoding="utf-8")


def inf_defines(inf: Path):
    defines = {}
    for names, line in sections(inf):
        if "defines" in names and "=" in line:
            key, value = (part.strip() for part in line.split("=", 1))
            defines[key] = value
    return defines


def write_caller(out: Path, inf: Path):
    defines = inf_defines(inf)
    data = guid_bytes(defines["FILE_GUID"])
    d1 = int.from_bytes(bytes(data[0:4]), "little")
    d2 = int.from_bytes(bytes(data[4:6]), "little")
    d3 = int.from_bytes(bytes(data[6:8]), "little")
    tail = ", ".join(f"0x{byte:02X}" for byte in data[8:])
    out.write_text(
        "/* Generated from the module's INF. Do not edit. */\n#include <Uefi.h>\n\n"
        f"GUID gEfiCallerIdGuid = {{ 0x{d1:08X}, 0x{d2:04X}, 0x{d3:04X}, {{ {tail} }} }};\n"
        f"CHAR8 *gEfiCallerBaseName = (CHAR8 *)\"{defines['BASE_NAME']}\";\n",
        encoding="utf-8")


def inf_sources(inf: Path):
    files = []
    for names, line in sections(inf):
        if "sources" in names:
            name = line.split("|")[0].strip()
            if name.endswith((".c", ".cpp")):
                files.append(str((inf.parent / name).resolve()))
    return files


def replace_if_changed(temporary: Path, path: Path):
    """Keeps the old file when nothing changed, so a configure does not make
    the host build recompile everything."""
    if path.exists() and path.read_bytes() == temporary.read_bytes():
        temporary.unlink()
    else:
        temporary.replace(path)


def write_strings(out: Path, uni: Path):
    # The string tool numbers the strings in the order of definition, from 2
    # (1 is the language name).
    # .uni files are UTF-16 with a byte-order mark, or UTF-8.
    raw = uni.read_bytes()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8")
    names = re.findall(r"^#string\s+(STR_\w+)", text, re.M)
    lines = ["// Generated by HostAutoGen.py from " + uni.name, "#ifndef STRING_TOKEN", "#define STRING_TOKEN(t) t",
             "#endif"]
    lines += [f"#define {name} 0x{index + 2:04X}" for index, name in enumerate(dict.fromkeys(names))]
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text("\n".join(lines) + "\n")


def pending(path: Path) -> Path:
    return path.with_suffix(path.suffix + ".new")


def main(argv):
    command = argv[1]
    if command == "guids":
        header, source = Path(argv[2]), Path(argv[3])
        write_guids(pending(header), pending(source), [Path(p) for p in argv[4:]])
        replace_if_changed(pending(header), header)
        replace_if_changed(pending(source), source)
    elif command == "pcds":
        header, source = Path(argv[2]), Path(argv[3])
        write_pcds(pending(header), pending(source), [Path(p) for p in argv[4:]])
        replace_if_changed(pending(header), header)
        replace_if_changed(pending(source), source)
    elif command == "caller":
        out = Path(argv[2])
        write_caller(pending(out), Path(argv[3]))
        replace_if_changed(pending(out), out)
    elif command == "strings":
        out = Path(argv[2])
        write_strings(pending(out), Path(argv[3]))
        replace_if_changed(pending(out), out)
    elif command == "sources":
        print(";".join(inf_sources(Path(argv[2]))), end="")
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main(sys.argv)
