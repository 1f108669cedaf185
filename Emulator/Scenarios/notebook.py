"""The whole notebook as a user gets it: the board of one platform id, fast
boot on, and an internal disk whose operating system is Debian's own kernel
with a small initramfs (fetched by Scripts/setup.sh), started by the boot
manager from the disk's removable-media path."""
from __future__ import annotations

from Emulator.Machine import debian_agent
from Emulator.Scenarios import board_identity, boot_menu, recovery

DESCRIPTION = ("The whole notebook: straps=5, 6 or 7 pick the platform id, fast boot is on, and the internal "
               "disk boots Debian's kernel, which prints what it reads of the firmware and restarts.")

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"


def prepare(run, straps: int = 7):
    board_identity.prepare(run, straps=int(straps))
    loader = debian_agent.make_agent(run.dir)
    run.disk("os", {"EFI/BOOT/BOOTX64.EFI": loader}, label="OSDISK", kind="ahci")
    run.variable("ZR_UefiBootOrder", SETUP_GUID, boot_menu.boot_order_record())
    run.model_state(cmos={recovery.FAST_BOOT_CMOS: recovery.FAST_BOOT_FLAG})
    run.fw_cfg("opt/zr/fast-boot-mode", "1")
