"""Disk images for the board: one FAT partition in a GPT or MBR table.

Built without root or loop devices: sgdisk (or a hand-written MBR) lays out
the table, mtools formats the partition and copies the files in place
through its image@@offset syntax.
"""
from __future__ import annotations

import dataclasses
import os
import pathlib
import struct
import subprocess
import zlib

SECTOR = 512
FIRST_SECTOR = 2048  # 1 MiB alignment, as partitioning tools use
GPT_TRAILER_SECTORS = 33  # backup entries and header at the end of the disk
KINDS = ("usb", "ahci", "nvme")
TABLES = ("gpt", "mbr")
# Smallest partition that still holds the 65525 clusters FAT32 needs with
# one-sector clusters, plus its FATs; below it mformat picks FAT12/16.
FAT32_MIN_SECTORS = 70000

_GPT_TYPES = {"esp": "EF00", "data": "0700"}
_MBR_TYPES = {"esp": 0xEF, "data32": 0x0C, "data16": 0x0E}


class DiskError(RuntimeError):
    pass


@dataclasses.dataclass
class Disk:
    name: str
    path: pathlib.Path
    kind: str
    label: str
    partition_offset: int  # bytes from the start of the image

    @property
    def mtools_image(self) -> str:
        return f"{self.path}@@{self.partition_offset}"


# mtools checks a volume's geometry against the image's; ours has none.
_MTOOLS_ENV = {**os.environ, "MTOOLS_SKIP_CHECK": "1"}


def _tool(args: list[str], what: str) -> None:
    try:
        result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=_MTOOLS_ENV)
    except FileNotFoundError:
        raise DiskError(f"{args[0]} is missing (Scripts/setup.sh installs mtools and gdisk)") from None
    if result.returncode != 0:
        raise DiskError(f"{what}: {' '.join(args)} failed:\n{result.stdout.strip()}")


def _write_mbr(path: pathlib.Path, name: str, part_type: int, first: int, count: int) -> None:
    entry = struct.pack("<B3sB3sII", 0x00, b"\xfe\xff\xff", part_type, b"\xfe\xff\xff", first, count)
    signature = zlib.crc32(name.encode()) or 1  # stable per disk name, never zero
    mbr = bytearray(SECTOR)
    struct.pack_into("<I", mbr, 440, signature)
    mbr[446:446 + 16] = entry
    mbr[510:512] = b"\x55\xaa"
    with open(path, "r+b") as f:
        f.write(mbr)


def _fat_label(label: str) -> str:
    text = label.upper()
    if len(text) > 11 or not all(c.isalnum() or c in " _-" for c in text):
        raise DiskError(f"volume label {label!r}: at most 11 letters, digits, spaces, '_' or '-'")
    return text


def _guest_path(path: str) -> list[str]:
    parts = [p for p in path.replace("\\", "/").split("/") if p]
    if not parts or any(p in (".", "..") for p in parts):
        raise DiskError(f"file path {path!r} must name a file inside the volume")
    return parts


def build(directory: pathlib.Path, name: str, *, files: dict, label: str, kind: str, table: str,
          size_mb: int, esp: bool) -> Disk:
    """Writes <directory>/disk-<name>.img and returns its description.

    files maps a path inside the volume ("EFI/BOOT/BOOTX64.EFI") to bytes or
    to a host file (pathlib.Path) whose contents are copied.
    """
    if kind not in KINDS:
        raise DiskError(f"disk {name}: kind must be one of {', '.join(KINDS)}")
    if table not in TABLES:
        raise DiskError(f"disk {name}: table must be one of {', '.join(TABLES)}")
    if not name.replace("-", "").replace("_", "").isalnum():
        raise DiskError(f"disk name {name!r}: letters, digits, '-' and '_' only")
    if size_mb < 2:
        raise DiskError(f"disk {name}: at least 2 MiB")
    volume_label = _fat_label(label)
    path = directory / f"disk-{name}.img"
    total = size_mb * 1024 * 1024 // SECTOR
    with open(path, "wb") as f:
        f.truncate(total * SECTOR)

    last = total - 1 - (GPT_TRAILER_SECTORS if table == "gpt" else 0)
    count = last - FIRST_SECTOR + 1
    fat32 = count >= FAT32_MIN_SECTORS
    if table == "gpt":
        _tool(["sgdisk", "-o", "-n", f"1:{FIRST_SECTOR}:{last}", "-t", f"1:{_GPT_TYPES['esp' if esp else 'data']}",
               "-c", f"1:{label}", str(path)], f"disk {name}")
        with open(path, "rb") as f:
            f.seek(SECTOR)
            if f.read(8) != b"EFI PART":
                raise DiskError(f"disk {name}: sgdisk wrote no GPT")
    else:
        part_type = _MBR_TYPES["esp"] if esp else _MBR_TYPES["data32" if fat32 else "data16"]
        _write_mbr(path, name, part_type, FIRST_SECTOR, count)

    disk = Disk(name, path, kind, volume_label, FIRST_SECTOR * SECTOR)
    _tool(["mformat", "-i", disk.mtools_image, "-T", str(count), "-h", "64", "-s", "32", "-H", str(FIRST_SECTOR),
           *(["-F"] if fat32 else []), "-v", volume_label, "::"], f"disk {name}")

    made = set()
    staging = directory / f".disk-{name}-file"
    try:
        for guest, content in sorted(files.items()):
            parts = _guest_path(guest)
            for depth in range(1, len(parts)):
                folder = "/".join(parts[:depth])
                if folder.lower() not in made:
                    _tool(["mmd", "-i", disk.mtools_image, "::/" + folder], f"disk {name}")
                    made.add(folder.lower())
            if isinstance(content, (bytes, bytearray)):
                staging.write_bytes(content)
                source = staging
            elif isinstance(content, pathlib.Path):
                source = content
            else:
                raise DiskError(f"disk {name}: {guest} must be bytes or a pathlib.Path")
            _tool(["mcopy", "-o", "-i", disk.mtools_image, str(source), "::/" + "/".join(parts)], f"disk {name}")
    finally:
        if staging.exists():
            os.unlink(staging)
    return disk


def read_file(disk: Disk, guest: str) -> bytes | None:
    """A file's contents from the image (after a run, say), or None when absent."""
    parts = _guest_path(guest)
    result = subprocess.run(["mtype", "-i", disk.mtools_image, "::/" + "/".join(parts)],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=_MTOOLS_ENV)
    return result.stdout if result.returncode == 0 else None
