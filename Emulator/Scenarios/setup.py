"""Firmware setup: the machine opens setup at every boot, so the Main,
Security, Advanced and UEFI Drivers menus can be walked; Esc leaves setup
and the boot goes on to the shell. QEMU gives SMBIOS the identity of a
business notebook, which the System Information page shows."""
from __future__ import annotations

DESCRIPTION = ("Firmware setup at every boot (F10 also opens it): walk Main, Security, Advanced and UEFI Drivers; "
               "jumper_removed=True pulls the clear-password jumper.")

SMBIOS = (
    "type=0,vendor=ZrPkg,version=Q78 Ver. 01.02.03,date=11/02/2026",
    "type=1,manufacturer=ZrPkg,product=ZrBook 840 G9 Notebook PC,version=1,serial=5CG2345XYZ,"
    "sku=6F7A1EA#ABA,family=ZrBook",
    "type=2,manufacturer=ZrPkg,product=8AB8,version=KBC 09.4A.00,serial=PKLTEA1SBZ1234",
    "type=3,manufacturer=ZrPkg,serial=5CG2345XYZ,asset=ASSET-0042",
    "type=4,manufacturer=ZrPkg,version=ZR Core Processor,sock_pfx=CPU",
    "type=17,loc_pfx=Bottom-Slot,manufacturer=Samsung,speed=3200",
)


def prepare(run, jumper_removed: bool = False):
    run.fw_cfg("opt/zr/setup-at-boot", "yes")
    if jumper_removed:
        run.fw_cfg("opt/zr/password-jumper-removed", "yes")
    for table in SMBIOS:
        run.qemu_args("-smbios", table)
