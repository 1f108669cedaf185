#!/usr/bin/env python3
"""Writes a few well-formed inputs per fuzz target, so that the fuzzer starts
from the shapes the firmware really stores."""
import struct
import sys
from pathlib import Path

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
    "recovery_parsing": [
        b"zr recovery set agent_version=12\n"
        + b"0f" * 32 + b" efi/boot/bootx64.efi 4096\r\n"
        + b"ab" * 32 + b"\tEFI\\ZR\\DEVFW\\..\\x.bin 12\n",
        b"ftp://10.0.2.2/recovery/",
        b"192.168.1.20/24",
    ],
    "usb_port_config": [ucfg_exchange(0), ucfg_exchange(1)],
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
