#!/usr/bin/env python3
"""Writes a few well-formed inputs per fuzz target, so that the fuzzer starts
from the shapes the firmware really stores."""
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "Emulator" / "Machine"))
import update_images as images  # noqa: E402

END = bytes([0x7F, 0xFF, 4, 0])
END_INSTANCE = bytes([0x7F, 0x01, 4, 0])


def node(kind: int, sub: int, body: bytes) -> bytes:
    return bytes([kind, sub]) + struct.pack("<H", 4 + len(body)) + body


PCI = node(1, 1, bytes([0, 0x1F]))
SATA = node(3, 18, struct.pack("<HHH", 0, 0xFFFF, 0))
HD = node(4, 1, struct.pack("<IQQ", 1, 2048, 4096) + bytes(range(16)) + bytes([2, 2]))
FILE = node(4, 4, "\\EFI\\BOOT\\BOOTX64.EFI\0".encode("utf-16-le"))
USB_CLASS = node(3, 15, struct.pack("<HHBBB", 0xFFFF, 0xFFFF, 8, 6, 0x50))
BBS = node(5, 1, struct.pack("<HH", 3, 0) + b"CD\0")


def load_option(description: str, path: bytes, optional: bytes, trailer: bool) -> bytes:
    text = (description + "\0").encode("utf-16-le")
    data = struct.pack("<IH", 1, len(path)) + text + path + optional
    return data + (struct.pack("<II", 0x08, 0x5A525349) if trailer else b"")


def boot_order_record() -> bytes:
    numbers = [5, 7, 9] + [0] * 22
    record = struct.pack("<H", 3) + bytes([3, 2, 1] + [0] * 22) + struct.pack("<25H", *numbers)
    return record + bytes([1, 0]) + bytes([1, 1, 1] + [0] * 22) + struct.pack("<H", 7)


def camera_bank_image() -> bytes:
    """A kind-3 image of version 0x300 for the banked camera, with a trailer."""
    image = bytearray(b"\x5c" * 0x9000)
    image[0:2] = b"\x95\x28"
    image[6:9] = bytes([2, 0xFF, 0xFF])
    image[12:24] = struct.pack(">III", 0x200, 0x10000, 1)
    image[56:68] = struct.pack(">III", 0x100, 0x40000, 1)
    image[0x3128:0x3138] = struct.pack(">IIII", 0x6000, 0, 0x300, 0)
    return bytes(image) + bytes(160)


def camera_region_image() -> bytes:
    image = bytearray(b"\x33" * 0x4000)
    image[0x100:0x102] = b"DZ"
    image[0x200:0x20E] = bytes([0x12, 1, 0, 2, 0xEF, 2, 1, 0x40, 0xCF, 0x1B, 0x12, 0x0B, 1, 1])
    return bytes(image)


def camera_single_image() -> bytes:
    image = bytearray(b"\x41" * 0x3000)
    image[0x100:0x102] = b"\x95\x27"
    image[0x124:0x128] = b"\xff" * 4
    return bytes(image) + bytes(160)


SEEDS = {
    "load_option": [
        load_option("Disk", HD + FILE + END, b"", True),
        load_option("USB", USB_CLASS + END, b"\x01\x02\x03\x04", True),
        load_option("Legacy CD", BBS + END, struct.pack("<H", 5), False),
        boot_order_record(),
    ],
    "device_path": [
        bytes([len(PCI + SATA + HD)]) + PCI + SATA + HD + PCI + SATA + HD + END_INSTANCE + PCI + HD + END,
        bytes([0]) + HD + FILE + END,
    ],
    "camera_image": [
        bytes([7, 0]) + camera_bank_image(),
        bytes([5, 1]) + camera_region_image(),
        bytes([6, 2]) + camera_single_image(),
        bytes([0, 3]) + b"\x89\x17" + bytes(0x2000),
    ],
    "recovery_parsing": [
        b"zr recovery set agent_version=12\n"
        + b"0f" * 32 + b" efi/boot/bootx64.efi 4096\r\n"
        + b"ab" * 32 + b"\tEFI\\ZR\\DEVFW\\..\\x.bin 12\n",
        b"ftp://10.0.2.2/recovery/",
        b"192.168.1.20/24",
    ],
    "me_image": [
        bytes([0]) + images.me_full_image((16, 1, 25, 2000), ("ISHC",)),
        bytes([1]) + images.code_partition("ISHC", (5, 4, 3, 21)),
        bytes([0x23]) + images.me_full_image((15, 0, 40, 1270)) + images.code_partition("LOCL", (1, 1, 1, 1), 2),
    ],
    "me_reply": [
        struct.pack("<II", 0x0000803F, 0) + struct.pack("<I", 1) + bytes(12) + struct.pack("<4H", 16, 1, 25, 2000)
        + bytes(68),
        struct.pack("<IIIII", 27, 0, 0, 0, 0) + struct.pack("<I", 2) + struct.pack("<I", images.name("FTPR")) + bytes(44)
        + struct.pack("<I", images.name("ISHC")) + bytes(44),
        struct.pack("<III", 7, 0, 1) + bytes(16),
        struct.pack("<I", 0x7064_0000),
    ],
    "capsule": [
        bytes([0]) + images.wrap(None, images.ME_GUID, images.me_full_image((16, 0, 0, 1)), 0x10000001),
        bytes([0]) + images.header(images.PDT_GUID, 288 + 70, 0x20010005) + bytes(256)
        + images.pdt_bundle([(0, bytes([0, 5, 1, 2])), (1, bytes([0, 6] + [7] * 30))]),
        bytes([0x15]) + images.header(images.ISH_GUID, 1024, 1, 32) + struct.pack("<H", 2) + bytes(510)
        + images.header("1D0A6E2B-3C4D-4E5F-8091-A2B3C4D5E6F7", 64, 9, 32) + bytes(32),
    ],
    "pd_image": [
        bytes([1]) + images.pd_payload(1, 3, 0),
        bytes([0]) + bytes(0x20000),
    ],
    "diag_text": [
        b"ftp://host/logs_SystemDiags-.html",
        b"a/../b/c.txt\\..\\x",
        "https://h/up j d\u00e9@x".encode("utf-16-le"),
    ],
}


def main(out_dir: str) -> None:
    for target, inputs in SEEDS.items():
        folder = Path(out_dir) / target
        folder.mkdir(parents=True, exist_ok=True)
        for index, data in enumerate(inputs):
            (folder / f"seed-{index}").write_bytes(data)


if __name__ == "__main__":
    main(sys.argv[1])
