#!/usr/bin/env python3
"""Writes the emulated board's DSC and FDF under the workspace.

They are OVMF's own IA32/X64 platform files, unchanged but for four
additions: the board's flash description is the FDF written here, the DSC
includes Emulator/Board.dsc.inc, the PEI and DXE volumes include the
board's FDF fragments, and the EDK II modules that carry our additions are
built from their prepared copies (ExtendedModules.py) in place of the stock
ones. The EDK II tree itself is never edited.
"""
import pathlib
import sys

import ExtendedModules

PEI_ANCHOR = "INF  OvmfPkg/PlatformPei/PlatformPei.inf"
DXE_ANCHOR = "!include NetworkPkg/Network.fdf.inc"


def insert_after(text: str, anchor: str, addition: str) -> str:
    if anchor not in text:
        sys.exit(f"board sources: '{anchor}' not found in OVMF's FDF")
    return text.replace(anchor, anchor + "\n" + addition, 1)


def anchor_includes(text: str) -> str:
    """OVMF's files include their neighbours by bare name; from here they
    need their package path."""
    lines = []
    for line in text.splitlines(keepends=True):
        parts = line.split()
        if len(parts) == 2 and parts[0] == "!include" and "/" not in parts[1]:
            line = line.replace(parts[1], "OvmfPkg/" + parts[1], 1)
        lines.append(line)
    return "".join(lines)


def main(edk2: str, out_dir: str) -> None:
    ovmf = pathlib.Path(edk2) / "OvmfPkg"
    out = pathlib.Path(out_dir)
    out.mkdir(parents=True, exist_ok=True)

    dsc = anchor_includes((ovmf / "OvmfPkgIa32X64.dsc").read_text(encoding="utf-8"))
    dsc = dsc.replace("OvmfPkg/OvmfPkgIa32X64.fdf", f"{out.name}/ZrBoard.fdf", 1)
    dsc = dsc.replace("OUTPUT_DIRECTORY               = Build/Ovmf3264",
                      "OUTPUT_DIRECTORY               = Build/ZrBoard", 1)
    dsc += "\n!include ZrPkg/Emulator/Board.dsc.inc\n"

    fdf = anchor_includes((ovmf / "OvmfPkgIa32X64.fdf").read_text(encoding="utf-8"))
    fdf = insert_after(fdf, PEI_ANCHOR, "!include ZrPkg/Emulator/BoardPei.fdf.inc")
    fdf = fdf.replace(DXE_ANCHOR, "!include ZrPkg/Emulator/BoardDxe.fdf.inc\n" + DXE_ANCHOR, 1)

    ExtendedModules.main(edk2, str(out.parent))
    # A module that OVMF builds is replaced; one that it lacks comes from
    # Emulator/ExtendedModules.dsc.inc.
    for module in ExtendedModules.MODULES:
        stock, extended = ExtendedModules.stock_inf_path(module), ExtendedModules.inf_path(module)
        dsc, fdf = dsc.replace(stock, extended), fdf.replace(stock, extended)

    for name, text in (("ZrBoard.dsc", dsc), ("ZrBoard.fdf", fdf)):
        path = out / name
        if not path.exists() or path.read_text(encoding="utf-8") != text:
            path.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
