"""Three bootable disks and the boot policy of setup, for the boot menu.

A SATA disk with a GPT, an NVMe disk with an MBR and a USB stick each carry
the board's boot target as \\EFI\\BOOT\\BOOTX64.EFI. The boot manager waits
four seconds for its keys: F9 starts the boot menu, F10 the network menu.
"""
from __future__ import annotations

import struct

DESCRIPTION = ("Boot menu: GPT (SATA), MBR (NVMe) and USB disks with a boot target, the setup boot policy, "
               "F9 for the boot menu and F10 for the network menu.")

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"
MAX_ENTRIES = 25

# The disks: name -> (kind, partition table, volume label).
DISKS = {
    "gpt": ("ahci", "gpt", "GPTDISK"),
    "mbr": ("nvme", "mbr", "MBRDISK"),
    "usb": ("usb", "gpt", "USBSTICK"),
}


def boot_order_record(numbers=(), enabled=None, list_enabled=True) -> bytes:
    """The 104-byte record of ZR_UefiBootOrder and ZR_LegacyBootOrder."""
    numbers = list(numbers)[:MAX_ENTRIES]
    enabled = list(enabled if enabled is not None else [1] * len(numbers))
    positions = [index + 1 for index in range(len(numbers))]
    pad = MAX_ENTRIES - len(numbers)
    return (struct.pack("<H", len(numbers)) + bytes(positions + [0] * pad) +
            struct.pack(f"<{MAX_ENTRIES}H", *(numbers + [0] * pad)) + bytes([1 if list_enabled else 0, 0]) +
            bytes(enabled + [0] * pad))


def boot_options(*, usb_boot=True, optical_boot=True) -> bytes:
    """ZR_BootOptions: network, -, fast boot, delay, optical, USB storage."""
    return bytes([1, 0, 0, 0, 1 if optical_boot else 0, 1 if usb_boot else 0])


def boot_target(run):
    return run.code.parent.parent / "X64" / "ZrBootTarget.efi"


def prepare(run, *, uefi_list_enabled=True, usb_boot=True, disabled=(), hidden_labels=()):
    target = boot_target(run)
    for name, (kind, table, label) in DISKS.items():
        run.disk(name, {"EFI/BOOT/BOOTX64.EFI": target, "ZR/TARGET.EFI": target}, label=label, kind=kind,
                 table=table)
    run.variable("ZR_UefiBootOrder", SETUP_GUID,
                 boot_order_record(disabled, enabled=[0] * len(disabled), list_enabled=uefi_list_enabled))
    run.variable("ZR_LegacyBootOrder", SETUP_GUID, boot_order_record())
    run.variable("ZR_BootOptions", SETUP_GUID, boot_options(usb_boot=usb_boot))
    if hidden_labels:
        run.fw_cfg("opt/zr/hidden-labels", ",".join(hidden_labels))
    run.qemu_args("-boot", "menu=on,splash-time=4000")
