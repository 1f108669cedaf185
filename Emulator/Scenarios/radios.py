"""The wireless devices of the notebook: a WLAN module behind PCIe root port
00:1C.7, a WWAN module behind 00:1C.6 (or on the WWAN slot's USB port) and
a Bluetooth module on its USB port, on a machine whose radio settings are
all on. The first boot looks for the modules and records them; later boots
trust the record while the WLAN module stays the same."""
from __future__ import annotations

from Emulator.Machine import varstore
from Emulator.Scenarios import board_identity

DESCRIPTION = ("WLAN, WWAN and Bluetooth modules. wlan=combo (Bluetooth on the WLAN module, default), separate, "
               "led (the driver leaves the WLAN line alone), other, silent (present but not answering) or none; "
               "wwan=pcie (default), usb or none; bluetooth=0 leaves its USB port empty; hob=\"flags wlan-id "
               "wlan-subsystem wwan-id wwan-subsystem\" (hex) gives the radio HOB; at_setup=1 opens setup at "
               "every boot.")

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"

# Root-port functions of 00:1C: WLAN on port index 7, WWAN on index 6.
WLAN_FUNCTION = 7
WWAN_FUNCTION = 6

# (VidDid, SubsystemId), vendor in the low halves.
WLAN_MODULES = {
    "combo": (0x02F08086, 0x00708086),     # Bluetooth on the module
    "separate": (0x25268086, 0x00108086),  # Bluetooth on its own USB module
    "led": (0x24F38086, 0x00108086),       # the module's driver does not drive the LED
    "other": (0x27238086, 0x00848086),
    "silent": (0x02F08086, 0x00708086),
}
WWAN_PCIE_MODULE = (0x73608086, 0x83377E1A)

# The Bluetooth module on xHCI root port 6 (board port 25) and the WWAN slot's
# module on root port 5 (board port 24): both are USB 2 devices, which the
# controller lists after its four USB 3 ports. QEMU's devices carry their own
# USB ids.
BLUETOOTH_USB_PORT = 3
WWAN_USB_PORT = 2
BLUETOOTH_USB_ID = 0x60010403  # idProduct << 16 | idVendor of QEMU's usb-serial
WWAN_USB_ID = 0x443308E6       # QEMU's usb-ccid

# Every radio switched on (Bluetooth, WLAN, WiGig, WWAN, GPS).
WIRELESS_DEVS = bytes([1, 1, 1, 1, 1]) + bytes(27)
DEVICE_OPTIONS = bytes([0, 0, 0, 0, 1])


def prepare(run, wlan: str = "combo", wwan: str = "pcie", bluetooth: int = 1, hob: str = "", at_setup: int = 0):
    if wlan not in WLAN_MODULES and wlan != "none":
        raise ValueError(f"wlan is one of {sorted(WLAN_MODULES)} or none, not {wlan!r}")
    if wwan not in ("pcie", "usb", "none"):
        raise ValueError(f"wwan is pcie, usb or none, not {wwan!r}")
    # The straps of platform 0x7E1A00B6, whose WWAN slot takes the listed modules.
    board_identity.prepare(run, straps=6)
    modules = {}
    if wlan != "none":
        modules[WLAN_FUNCTION] = WLAN_MODULES[wlan]
    if wwan == "pcie":
        modules[WWAN_FUNCTION] = WWAN_PCIE_MODULE
    run.model_state(pcie_modules=modules, silent_modules=[WLAN_FUNCTION] if wlan == "silent" else [])
    if bluetooth:
        run.usb_device("usb-serial,chardev=zr-bluetooth,always-plugged=on", BLUETOOTH_USB_PORT, "-chardev", "null,id=zr-bluetooth")
    if wwan == "usb":
        run.usb_device("usb-ccid", WWAN_USB_PORT)
    if hob:
        run.fw_cfg("opt/zr/radio-hob", hob)
    if at_setup:
        run.fw_cfg("opt/zr/setup-at-boot", "yes")
    run.variable("WirelessDevs", SETUP_GUID, WIRELESS_DEVS, varstore.NV_BS_RT)
    run.variable("ZR_DeviceOptions", SETUP_GUID, DEVICE_OPTIONS, varstore.NV_BS_RT)
