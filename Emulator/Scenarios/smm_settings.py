"""The SMM setting handlers with the sleep-entry choices set."""

from Emulator.DeviceModels import board
from Emulator.Machine import varstore

DESCRIPTION = ("Boots to the UEFI shell with the SMM platform's dispatchers; the setup variables ask for deep S3, "
               "the EC power option and the boot option of the KBC (deep_s3=0 turns deep S3 off). Software SMI "
               "0xF0/0xF1 switch ACPI mode; 0xA3, 0xA4 and 0xA5 stand for S3, S4 and S5 entry, 0xAB for the "
               "power button. The platform sends its USB port configuration to SMM before the lock; usb_mode=1 has "
               "every USB port disabled (applied at once), usb_mode=2 restricts USB devices (applied at "
               "ReadyToBoot), usb_mode=0 applies nothing. At ReadyToBoot a configuration tool lists the registry's "
               "settings; hide_microphone=1 has the audio data hide the microphone; write_live=(id, value) and "
               "write_repset=(id, value) write one setting live or in its F10Repset companion. radio_pad_locked=1 "
               "sets the radio pad's PADCFGLOCKTX.")

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"

# The pad the sleep code drives from the WWAN choices (group index 1, pad 3), low before sleep.
RADIO_PAD = (1, 3)


def prepare(run, deep_s3=1, usb_mode=0, hide_microphone=0, write_live=None, write_repset=None, radio_pad_locked=0):
    run.variable("PlatformSupport", SETUP_GUID, bytes(16), varstore.NV_BS_RT)
    run.variable("WirelessDevs", SETUP_GUID, bytes(16), varstore.NV_BS_RT)
    run.variable("DeepS3", SETUP_GUID, bytes([deep_s3]), varstore.NV_BS_RT)
    run.variable("MiscMobileKBCPwrMgmt", SETUP_GUID, bytes([1, 0, 0, 0, 0, 0, 0, 0]), varstore.NV_BS_RT)
    run.variable("MiscMobileKBCBootOptionConfig", SETUP_GUID, bytes([0, 1, 0, 0, 0, 0, 0, 0]), varstore.NV_BS_RT)
    if usb_mode == 1:
        run.fw_cfg("opt/zr/usb-all-disabled", "yes")
    elif usb_mode == 2:
        run.variable("ZR_UsbControlOptions", SETUP_GUID, b"\x01", varstore.NV_BS_RT)
    if hide_microphone:
        run.variable("SystemAudioInfo", SETUP_GUID, bytes([0, 1, 0, 0]), varstore.NV_BS_RT)
    for item, write in (("opt/zr/setting-write-live", write_live), ("opt/zr/setting-write-repset", write_repset)):
        if write is not None:
            setting_id, value = write
            run.fw_cfg(item, str(setting_id << 8 | value))
    # Wake-on-WLAN set in the EC from an earlier sleep, and 0xF1/0xF2 at a value neither branch writes.
    run.model_state(ec_ram={0xEA: 0x10, 0xF1: 0x5A, 0xF2: 0x5A},
                    pad_dw0={board.pad_id(*RADIO_PAD): 0x44000200},
                    pad_tx_locks=[board.pad_id(*RADIO_PAD)] if radio_pad_locked else [])
