"""The ME found broken at boot and restored from the known-good image."""

from Emulator.Machine import update_images as images
from Emulator.Machine import varstore
from Emulator.Scenarios import me_update

DESCRIPTION = ("ME recovery: the ME is found in recovery (me_state=2) or a restore is due "
               "(recovery_state=3); EngineReflash restores it from MeCurrent.BIN on the system disk and "
               "promotes the image at the boot after. known_good=False leaves no image on the disk, "
               "forged=True puts one there that fails verification.")

STATE_VENDOR = "3E1C9B52-7A4D-4F08-9B6E-2C51D807A34F"
BROKEN = (0, 0, 0, 0)


def prepare(run, me_state=2, recovery_state=None, known_good=True, forged=False):
    pem, _ = images.update_keys(run)
    files = {"EFI/BOOT/README.TXT": b"system volume\n"}
    if known_good:
        image = bytearray(me_update.me_image(pem, me_update.RUNNING))
        if forged:
            image[-1] ^= 0xFF  # the signature no longer holds
        files[f"{me_update.DEVFW}/MeCurrent.BIN"] = bytes(image)
    run.disk(me_update.DISK, files, label="SYSTEM", kind="ahci", table="gpt")
    run.model_state(me={"state": me_state, "ftpr": BROKEN if me_state == 2 else me_update.RUNNING})
    run.fw_cfg("opt/zr/features", "0x4")
    images.me_enabled_in_setup(run)
    if recovery_state is not None:
        run.variable("ZrMeRecoveryState", STATE_VENDOR, bytes([recovery_state, 0, 0]), varstore.NV_BS)
