"""ME, sensor-hub and calibration updates handed over by the update manager."""

from Emulator.Machine import update_images as images
from Emulator.Scenarios import board_identity

DESCRIPTION = ("ME update: the update manager hands a signed ME image to EngineReflash and stores it as "
               "MePending.BIN; the disk holds the known-good MeCurrent.BIN. ish=True adds an ISH image, "
               "pdt=True a calibration bundle for the board strap; hang=True makes the ME never finish the "
               "update, so that power can be cut in the middle.")

RUNNING = (16, 1, 25, 2000)
NEW = (16, 1, 30, 2100)
ISH_RUNNING = (5, 4, 3, 21)
ISH_NEW = (5, 4, 9, 40)
PDT_BUNDLE_VERSION = 0x20010007
DISK = "system"
DEVFW = "EFI/ZR/DEVFW"
# Board strap pad (group 7, pad 14) and the platform that has the strap.
_STRAP_PAD_GROUP, _STRAP_PAD = 7, 14
_RX_DISABLED, _RX_STATE = 1 << 9, 1 << 1


def me_image(pem, version) -> bytes:
    return images.wrap(pem, images.ME_GUID, images.me_full_image(version), images.me_version_dword(version))


def ish_image(pem, crypto_pem, version) -> bytes:
    return images.wrap(pem, images.ISH_GUID, images.ish_payload(crypto_pem, version), 1)


def pdt_entries(strap: int) -> list[tuple[int, bytes]]:
    """An entry for each strap value; the board's has calibration version 0x1A."""
    return [(1 - strap, bytes([0x11, 0x05]) + bytes(range(40))),
            (strap, bytes([0x22, 0x1A]) + bytes(range(100, 160)))]


def prepare(run, ish=False, pdt=False, hang=False, known_good=True, strap=1, me_state=5):
    from Emulator.DeviceModels import board as models

    pem, crypto = images.update_keys(run)
    files = {"EFI/BOOT/README.TXT": b"system volume\n"}
    if known_good:
        files[f"{DEVFW}/MeCurrent.BIN"] = me_image(pem, RUNNING)
    run.disk(DISK, files, label="SYSTEM", kind="ahci", table="gpt")
    # Board straps of platform 0x7E1A00B5 (S2 S1 S0 = 1 0 1), which has a board strap.
    board_identity.prepare(run, straps=5)
    levels = {(5, 12): 1, (5, 13): 0, (2, 10): 1, (2, 11): 0, (1, 11): 0, (_STRAP_PAD_GROUP, _STRAP_PAD): strap}
    pads = {models.pad_id(group, number): _RX_DISABLED | (_RX_STATE if level else 0)
            for (group, number), level in levels.items()}
    run.model_state(me={"state": me_state, "ftpr": RUNNING, "ishc": ISH_RUNNING, "end_never": hang,
                        "sensor_hub": (0, 0x03)}, pad_dw0=pads)
    run.fw_cfg("opt/zr/features", "0x4")  # event logging wanted
    images.me_enabled_in_setup(run)
    images.hand_over(run, 0, me_image(pem, NEW))
    if ish:
        images.hand_over(run, 1, ish_image(pem, crypto, ISH_NEW))
    if pdt:
        bundle = images.pdt_bundle(pdt_entries(strap))
        image = images.header(images.PDT_GUID, images.HEADER_SIZE + len(bundle), PDT_BUNDLE_VERSION) + bytes(256)
        images.hand_over(run, 2, image + bundle)
