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


def ucfg_exchange(series: int) -> bytes:
    """Load a table (moved into the caller's memory), change a word, refresh the usable bytes."""
    def message(command: int, table: int, words, index: int) -> bytes:
        body = struct.pack("<4sIQQ", b"UCFG", command, table, 24 * 28)
        body += struct.pack("<60H", *(list(words) + [0] * (60 - len(words))))
        return body + struct.pack("<iIQ", index, 0, 0)
    records = b"".join(struct.pack("<BiBB17s", 0, i % 60, i % 10, 1, bytes(17)) for i in range(28))
    steps = [(1, message(16, 160, [0x0006, 0x0FFE] * 30, 0)), (0, message(17, 0, [0x0002], 24)),
             (1, message(18, 160, [], 0)), (4, message(16, 160, [], 0))]
    return bytes([series]) + b"".join(bytes([c]) + m for c, m in steps) + records


def option_rom() -> bytes:
    image = bytearray(1024)
    image[0:2] = b"\x55\xaa"
    image[0x18] = 0x40
    image[0x40 + 0x10] = 2
    image[0x40 + 0x14] = 0
    image[0x100:0x10E] = b"VBIOS 1234.56 "
    efi = bytearray(512)
    efi[0:2] = b"\x55\xaa"
    efi[0x18] = 0x40
    efi[0x40 + 0x10] = 1
    efi[0x40 + 0x14] = 3
    efi[0x40 + 0x15] = 0x80
    return bytes(image + efi)


def panel_edid() -> bytes:
    edid = bytearray(256)
    edid[0:8] = b"\x00\xff\xff\xff\xff\xff\xff\x00"
    edid[8:12] = bytes([0x06, 0xAF, 0x8C, 0xCD])
    edid[18:23] = bytes([1, 4, 0xB5, 31, 17])
    edid[54:62] = bytes([0xAE, 0x26, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40])
    edid[108:126] = bytes([0, 0, 0, 3, 0, 10, 100, 250, 10, 60, 100, 0, 3, 4, 150, 0, 0, 0])
    edid[126] = 1
    edid[255] = 6
    return bytes(edid)


def config_request() -> bytes:
    guid = bytes(range(1, 17)).hex().upper()
    name = "".join(f"{ord(c):04X}" for c in "ZR_TAGS")
    return f"GUID={guid}&NAME={name}&PATH=0104&OFFSET=0&WIDTH=2".encode("utf-16-le")


def forms_package_list() -> bytes:
    formset = bytes([0x0E, 22]) + bytes(20)
    varstore = bytes([0x24, 30]) + bytes(16) + struct.pack("<HH", 1, 324) + b"ZR_TAGS\0"
    forms = formset + varstore + bytes([0x29, 2])
    package = struct.pack("<I", len(forms) + 4)[:3] + bytes([2]) + forms
    end = bytes([4, 0, 0, 0xDF])
    return bytes(16) + struct.pack("<I", 20 + len(package) + len(end)) + package + end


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
    "setup_forms": [config_request(), forms_package_list()],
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
    "usb_port_config": [ucfg_exchange(0), ucfg_exchange(1)],
    "display_data": [option_rom(), panel_edid()],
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
