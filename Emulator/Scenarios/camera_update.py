"""The integrated camera is updated by the update manager: directly over the
camera's ISP extension unit, or through the camera vendor's FMP driver."""
from __future__ import annotations

import struct
import uuid
import zlib

from Emulator.Machine import update_images as images
from Emulator.Machine import varstore

DESCRIPTION = ("Camera firmware update at the first boot: method=direct flashes the ISP (family k) over USB, "
               "method=fmp goes through the vendor's FMP driver; release=the camera's bcdDevice (hex), "
               "version=the image's (empty: no image); setup_at_boot=1 opens setup, whose Main page shows the camera's version.")

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"
RECORD_GUID = "50A24076-B36E-44F7-A70D-7DB9A6BFC306"
DIRECT_GUID = uuid.UUID("BAE9716C-E96D-6083-96E2-A86DA2AC80F6")
FMP_GUID = uuid.UUID("B58CFC31-3A86-6286-A620-F2A1C6C03AC2")
VENDOR_ID, PRODUCT_ID = 0x1BCF, 0x2B8A


def update_image(guid: uuid.UUID, version: int, payload: bytes) -> bytes:
    """A bundle entry: capsule header, version, then the payload."""
    return guid.bytes_le + struct.pack("<IIII", 32, 0, 32 + len(payload), version) + payload


def direct_payload(release: int) -> bytes:
    """A flash image of the pointer-chain format that gives the camera release."""
    image = bytearray(bytes(range(256)) * 32)
    image[0:2] = b"\x89\x17"
    image[4:6] = struct.pack(">H", 0x40)
    image[0x56:0x58] = struct.pack(">H", 0x80)
    image[0x8A:0x90] = struct.pack("<HHH", VENDOR_ID, PRODUCT_ID, release)
    return bytes(image)


def expected_flash_crc(release: int) -> int:
    """The flash after a direct update: the image with its boot byte for command set 0, erased beyond."""
    image = bytearray(direct_payload(release))
    image[2] = 0x04
    return zlib.crc32(bytes(image) + b"\xff" * (0x80000 - len(image)))


def prepare(run, method: str = "direct", release: str = "0100", version: str = "0101", setup_at_boot: int = 0):
    current, new = int(release, 16), int(version or "0", 16)
    run.variable("CommonBuiltInDevsConfig", SETUP_GUID, bytes([1, 0, 0, 0]), varstore.NV_BS_RT)
    method_code = 2 if method == "direct" else 1
    run.variable("CameraInfo", RECORD_GUID, struct.pack("<BIHH", method_code, current, VENDOR_ID, PRODUCT_ID))
    run.variable("Camera", RECORD_GUID, struct.pack("<III", 1, 0, current))
    run.fw_cfg("opt/zr/camera-release", release)
    if setup_at_boot:
        run.fw_cfg("opt/zr/setup-at-boot", "yes")
    if not version:
        return  # no image: the camera as it is
    if method == "direct":
        guid, inner = DIRECT_GUID, update_image(DIRECT_GUID, new, direct_payload(new))
    else:
        guid, inner = FMP_GUID, update_image(FMP_GUID, new, struct.pack("<I", new) + bytes(60))
    pem, _ = images.update_keys(run)
    images.hand_over(run, 0, images.wrap(pem, str(guid).upper(), inner, new))
