"""A recovery agent made of Debian's own kernel and a small initramfs.

Scripts/setup.sh fetches Debian's kernel, busybox and systemd's EFI stub into
Build/debian/. This module packs them, with the init script of
Emulator/StandIns/Recovery/DebianAgent, into one EFI application (a unified
kernel image: the stub with the kernel, its command line and the initramfs as
sections), which the firmware starts from the RAM disk like any agent.
"""
from __future__ import annotations

import gzip
import io
import pathlib
import subprocess

ROOT = pathlib.Path(__file__).resolve().parents[2]
INIT = ROOT / "Emulator" / "StandIns" / "Recovery" / "DebianAgent" / "init"
COMMAND_LINE = "console=ttyS0,115200 rdinit=/init panic=-1 loglevel=3"

# Section addresses of the image: above the stub, with room for the kernel.
SECTIONS = ((".cmdline", 0x30000), (".linux", 0x2000000), (".initrd", 0x3000000))


# Where Scripts/setup.sh puts them, whatever ZR_BUILD says.
DEBIAN = ROOT / "Build" / "debian"


PARTS = ("vmlinuz", "busybox", "efivarfs.ko", "linuxx64.efi.stub")


def _cpio_entry(out: io.BytesIO, name: str, mode: int, data: bytes = b"", inode: int = 1,
                device: tuple[int, int] = (0, 0)) -> None:
    """One entry of a "newc" cpio archive, the kernel's initramfs format."""
    encoded = name.encode() + b"\0"
    fields = (inode, mode, 0, 0, 1, 0, len(data), 0, 0, *device, len(encoded), 0)
    out.write(b"070701" + b"".join(b"%08X" % value for value in fields) + encoded)
    out.write(b"\0" * (-(110 + len(encoded)) % 4))
    out.write(data)
    out.write(b"\0" * (-len(data) % 4))


def initramfs() -> bytes:
    folder = DEBIAN
    out = io.BytesIO()
    entries = [
        ("bin", 0o040755, b""),
        ("dev", 0o040755, b""),
        ("init", 0o100755, INIT.read_bytes()),
        ("bin/busybox", 0o100755, (folder / "busybox").read_bytes()),
        ("efivarfs.ko", 0o100644, (folder / "efivarfs.ko").read_bytes()),
    ]
    for inode, (name, mode, data) in enumerate(entries, start=1):
        _cpio_entry(out, name, mode, data, inode)
    # The kernel opens /dev/console for the first process before any file system is mounted.
    _cpio_entry(out, "dev/console", 0o020600, inode=len(entries) + 1, device=(5, 1))
    _cpio_entry(out, "TRAILER!!!", 0, inode=0)
    return gzip.compress(out.getvalue(), mtime=0)


def make_agent(directory: pathlib.Path) -> bytes:
    """The unified kernel image, made in directory; returns its bytes."""
    folder = DEBIAN
    if not all((folder / name).exists() for name in PARTS):
        raise ValueError("Debian's kernel is missing under Build/debian (Scripts/setup.sh fetches it)")
    parts = {".cmdline": directory / "agent-cmdline.txt", ".linux": folder / "vmlinuz",
             ".initrd": directory / "agent-initrd.img"}
    parts[".cmdline"].write_text(COMMAND_LINE + "\0")
    parts[".initrd"].write_bytes(initramfs())
    image = directory / "debian-agent.efi"
    args = ["objcopy"]
    for section, address in SECTIONS:
        args += ["--add-section", f"{section}={parts[section]}", "--change-section-vma", f"{section}={address:#x}"]
    subprocess.run([*args, str(folder / "linuxx64.efi.stub"), str(image)], check=True, capture_output=True)
    return image.read_bytes()
