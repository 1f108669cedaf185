"""Update images for the board's device-firmware updates, made at test time:
ME firmware images (flash partition table, code partitions, manifests), the
ISH image with its detached signature, sensor-calibration bundles and PD
controller images, each wrapped the way the board's update manager hands
them over.

The manager's images: a 32-byte update header (capsule GUID, header size,
flags, image size, version), a 256-byte RSA signature at 32 over the header
and everything from 288 on, and the payload from 288.
"""
from __future__ import annotations

import pathlib
import struct
import subprocess
import uuid

HEADER_SIZE = 288
ME_GUID = "DA876D4B-4345-4936-9314-EC9D655FFD96"
ISH_GUID = "A4FC582A-9AAC-4C45-BAC2-110A8157D78D"
PDT_GUID = "7C1B182B-3B52-477F-827D-D2F02D6623BC"


def name(text: str) -> int:
    return struct.unpack("<I", text.encode("ascii"))[0]


def code_partition(partition: str, version: tuple[int, int, int, int], instance: int = 1, body: int = 64) -> bytes:
    """"$CPD" with one "NAME.man" entry, a "$MN2" manifest with the version and
    a partition-info extension, then body bytes."""
    manifest_at, manifest_size = 64, 256
    data = bytearray(manifest_at + manifest_size + body)
    struct.pack_into("<II", data, 0, 0x44504324, 1)
    data[10] = 16
    struct.pack_into("<I", data, 12, name(partition))
    data[16:28] = partition.encode() + b".man" + bytes(4)
    struct.pack_into("<II", data, 16 + 12, manifest_at, manifest_size)
    struct.pack_into("<I", data, manifest_at + 4, 32)
    struct.pack_into("<II", data, manifest_at + 24, manifest_size // 4, 0x324E4D24)
    struct.pack_into("<4H", data, manifest_at + 36, *version)
    extension = manifest_at + 128
    struct.pack_into("<II", data, extension, 22, 128)
    struct.pack_into("<I", data, extension + 12, len(data))
    struct.pack_into("<I", data, extension + 24, instance)
    for index in range(manifest_at + manifest_size, len(data)):
        data[index] = (index * 7 + name(partition)) & 0xFF
    return bytes(data)


def me_full_image(version: tuple[int, int, int, int], extra: tuple[str, ...] = ()) -> bytes:
    """"$FPT" with FTPR, NFTP, RBEP (and extra partitions), all at version."""
    parts = [(p, code_partition(p, version)) for p in ("FTPR", "NFTP", "RBEP", *extra)]
    table = bytearray(48 + 32 * len(parts))
    struct.pack_into("<II", table, 16, 0x54504624, len(parts))
    offset = len(table)
    for index, (partition, data) in enumerate(parts):
        struct.pack_into("<I", table, 48 + 32 * index, name(partition))
        struct.pack_into("<II", table, 48 + 32 * index + 8, offset, len(data))
        offset += len(data)
    return bytes(table) + b"".join(data for _, data in parts)


def header(guid: str, size: int, version: int, header_size: int = HEADER_SIZE) -> bytes:
    return uuid.UUID(guid).bytes_le + struct.pack("<IIII", header_size, 0, size, version)


def _openssl(*args: str, data: bytes | None = None) -> bytes:
    return subprocess.run(["openssl", *args], input=data, check=True, capture_output=True).stdout


def make_key(directory: pathlib.Path, stem: str) -> tuple[pathlib.Path, bytes]:
    """An RSA-2048 key made for this run; its PEM file and 256-byte modulus."""
    pem = directory / f"{stem}.pem"
    if not pem.exists():
        _openssl("genrsa", "-out", str(pem), "2048")
    modulus = bytes.fromhex(_openssl("rsa", "-in", str(pem), "-noout", "-modulus").decode().split("=", 1)[1].strip())
    return pem, modulus


def sign(pem: pathlib.Path, data: bytes) -> bytes:
    return _openssl("dgst", "-sha256", "-sign", str(pem), data=data)


def wrap(pem: pathlib.Path | None, guid: str, payload: bytes, version: int) -> bytes:
    """The manager's image: header, signature (zero without a key), payload."""
    head = header(guid, HEADER_SIZE + len(payload), version)
    signature = sign(pem, head + payload) if pem else bytes(256)
    return head + signature + payload


def ish_payload(crypto_pem: pathlib.Path | None, version: tuple[int, int, int, int]) -> bytes:
    """A 256-byte detached signature over the rest, padding to 1024, then the
    ISHC code partition."""
    signed = bytes(1024 - 256) + code_partition("ISHC", version)
    signature = sign(crypto_pem, signed) if crypto_pem else bytes(256)
    return signature + signed


def pdt_bundle(entries: list[tuple[int, bytes]]) -> bytes:
    """Entries (strap, data) as update headers back to back."""
    return b"".join(header(PDT_GUID, 32 + len(data), strap, 32) + data for strap, data in entries)


def pd_payload(major: int, minor: int, third: int, *, corrupt: bool = False, size: int = 0x4000) -> bytes:
    """A single-image PD payload: the image from row 1 (offset 64), its version
    record at 216 of it, and the metadata table at 0x3FC0."""
    data = bytearray(size)
    for index in range(64, 0x3000):
        data[index] = (index * 13) & 0xFF
    record = 64 + 216
    data[record + 14] = third
    data[record + 15] = (major << 4) | minor
    count = 0x2000
    checksum = (-sum(data[64:64 + count])) & 0xFF
    struct.pack_into("<B", data, 0x3FC0, checksum ^ (0x55 if corrupt else 0))
    struct.pack_into("<H", data, 0x3FC5, 0)
    struct.pack_into("<I", data, 0x3FC9, count)
    struct.pack_into("<H", data, 0x3FD6, 0x4359)
    return bytes(data)


def me_version_dword(version: tuple[int, int, int, int]) -> int:
    """What the update manager sees of an ME version: minor left out."""
    major, _, hotfix, build = version
    if build > 9999:
        build = 0
    return (major & 0xFF) << 24 | (hotfix & 0xFF) << 16 | (build // 100) << 8 | build % 100


def update_keys(run) -> tuple[pathlib.Path, pathlib.Path]:
    """The update manager's and the crypto service's keys of this run, given
    to the board; their PEM files sign the images."""
    manager, manager_modulus = make_key(run.dir, "update-key")
    crypto, crypto_modulus = make_key(run.dir, "detached-key")
    (run.dir / "update-key.bin").write_bytes(manager_modulus)
    (run.dir / "detached-key.bin").write_bytes(crypto_modulus)
    run.fw_cfg("opt/zr/update/key", file=run.dir / "update-key.bin")
    run.fw_cfg("opt/zr/crypto/detached-key", file=run.dir / "detached-key.bin")
    return manager, crypto


def hand_over(run, number: int, image: bytes) -> pathlib.Path:
    """An image the update manager hands over once."""
    path = run.dir / f"update-image-{number}.bin"
    path.write_bytes(image)
    run.fw_cfg(f"opt/zr/update/image-{number}", file=path)
    return path


def package_file(run, name: str, data: bytes) -> pathlib.Path:
    """A file of the update package (ReadUpdateFile)."""
    path = run.dir / f"package-{name}"
    path.write_bytes(data)
    run.fw_cfg(f"opt/zr/update/files/{name}", file=path)
    return path


SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"


def me_enabled_in_setup(run) -> None:
    """MeOptions with the ME enabled: byte 9 for the ME driver (byte 0 is setup's own switch)."""
    from Emulator.Machine import varstore
    options = bytearray(59)
    options[0] = options[9] = 1
    run.variable("MeOptions", SETUP_GUID, bytes(options), varstore.NV_BS_RT)
