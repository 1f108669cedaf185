"""The boot menu application on the board: it lists the options of real
GPT, MBR and USB disks and boots the chosen one, boots a chosen file, boots
short-form hard-drive and USB paths (the second time through the HDDP
cache), leaves out options that the policy disables, and shows the Secure
Boot refusal for an unsigned image."""
from __future__ import annotations

import re
import struct
import time
import uuid

from Emulator.Scenarios import boot_menu
from lib.board import BoardError

GLOBAL = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"
TARGET = r"ZR-BOOT-TARGET started from (\S+) (\S+)"
MAGIC = 0x5A525349


# -- device paths and load options ---------------------------------------------

def node(kind: int, sub: int, body: bytes) -> bytes:
    return bytes([kind, sub]) + struct.pack("<H", 4 + len(body)) + body


END = bytes([0x7F, 0xFF, 4, 0])


def file_node(path: str) -> bytes:
    return node(4, 4, (path + "\0").encode("utf-16-le"))


def load_option(description: str, path: bytes, flags: int = 0) -> bytes:
    """A Boot#### with the maker's trailer."""
    text = (description + "\0").encode("utf-16-le")
    return struct.pack("<IH", 1, len(path)) + text + path + struct.pack("<II", flags, MAGIC)


def gpt_partition_node(disk) -> bytes:
    """The hard-drive node of partition 1 of a GPT image."""
    with open(disk.path, "rb") as image:
        image.seek(512)
        header = image.read(92)
        entries_lba = struct.unpack_from("<Q", header, 72)[0]
        image.seek(entries_lba * 512)
        entry = image.read(128)
    first, last = struct.unpack_from("<QQ", entry, 32)
    signature = entry[16:32]  # the unique partition GUID, as stored
    return node(4, 1, struct.pack("<IQQ", 1, first, last - first + 1) + signature + bytes([2, 2]))


USB_MASS_STORAGE = node(3, 15, struct.pack("<HHBBB", 0xFFFF, 0xFFFF, 8, 0xFF, 0xFF))


def order(*numbers: int) -> bytes:
    return struct.pack(f"<{len(numbers)}H", *numbers)


# -- the menu on the console ---------------------------------------------------

def open_menu(board, title="Boot Menu", key="f9", timeout=90):
    """Presses the menu key while the boot manager waits; returns the entries."""
    board.wait_debug(r"ZR-BOOTMENU Boot Menu on scan code", timeout)
    # The screen may still show the menu of the boot before a reset: read it
    # only once this boot's menu has been built.
    deadline = time.monotonic() + timeout
    while True:
        board.send_key(key)
        try:
            board.wait_debug(r"StartChooser: Boot[0-9a-fA-F]{4} ", 1)
            break
        except BoardError:
            if time.monotonic() > deadline:
                raise
    while time.monotonic() < deadline:
        board.settle()
        entries = menu_entries(board.screen_text(), title)
        if entries:
            return entries
    raise AssertionError(f"no '{title}' menu; screen:\n{board.screen_text()}")


def menu_entries(screen: str, title: str) -> list[str]:
    lines = screen.splitlines()
    for index, line in enumerate(lines):
        if re.search(r"│\s*" + re.escape(title) + r"\s*│", line):
            entries = []
            for below in lines[index + 2:]:
                if "└" in below:
                    return entries
                text = below.strip().strip("│").strip()
                if text:
                    entries.append(text)
            return []
    return []


def choose(board, entries: list[str], pattern: str) -> str:
    matches = [i for i, text in enumerate(entries) if re.search(pattern, text)]
    assert matches, f"no entry like {pattern!r} in {entries}"
    # Keys go to a finished screen: input during a redraw stalls the console.
    for _ in range(matches[0]):
        board.settle()
        board.send_key("down")
    board.settle()
    board.send_key("enter")
    return entries[matches[0]]


def booted_target(board, timeout=60):
    match = board.wait_debug(TARGET, timeout)
    return match.group(1), match.group(2)


# -- tests ---------------------------------------------------------------------

def test_menu_lists_the_disks_and_boots_the_choice(board_factory, tmp_path):
    board = board_factory("boot-menu")
    entries = open_menu(board)
    board.screendump(tmp_path / "menu.png")
    labels = "\n".join(entries)
    assert re.search(r"^UEFI - .*USB", labels, re.M), entries
    assert re.search(r"^UEFI - .*NVMe", labels, re.M), entries
    assert re.search(r"^UEFI - .*HARDDISK", labels, re.M), entries
    assert entries[-1] == "Boot from file"

    choose(board, entries, r"NVMe")
    device, _ = booted_target(board)
    assert "NVMe" in device, device


def test_boot_from_file(board_factory):
    board = board_factory("boot-menu")
    entries = open_menu(board)
    choose(board, entries, r"^Boot from file$")
    files = []
    deadline = time.monotonic() + 30
    while not files and time.monotonic() < deadline:
        time.sleep(0.5)
        files = menu_entries(board.screen_text(), "Boot from file")
    assert any(re.search(r"USBSTICK: \\ZR\\TARGET\.EFI", f, re.I) for f in files), files
    choose(board, files, r"USBSTICK: \\ZR\\TARGET\.EFI")
    device, path = booted_target(board)
    assert "USB" in device and "TARGET.EFI" in path.upper(), (device, path)


def add_short_forms(run):
    partition = gpt_partition_node(run.disks["gpt"])
    run.variable("Boot0100", GLOBAL, load_option("ZR short-form disk", partition +
                                                 file_node("\\EFI\\BOOT\\BOOTX64.EFI") + END))
    run.variable("Boot0101", GLOBAL, load_option("ZR short-form USB", USB_MASS_STORAGE + END))
    run.variable("BootOrder", GLOBAL, order(0x100, 0x101))



def test_short_form_paths_boot_and_the_cache_serves_the_next_boot(board_factory):
    board = board_factory("boot-menu", setup=add_short_forms)
    entries = open_menu(board)
    choose(board, entries, r"ZR short-form disk")
    board.wait_debug(r"ZrBootOptionLib: partition not cached, connecting all controllers", 30)
    device, _ = booted_target(board)
    assert "Sata" in device, device
    cache = board.variable("HDDP", "FAB7E9E1-39DD-4F2B-8408-E20E906CB6DE")
    assert cache is not None and cache.attributes == 0x3

    board.reset()
    entries = open_menu(board)
    choose(board, entries, r"ZR short-form disk")
    board.wait_debug(r"ZrBootOptionLib: partition resolved from HDDP instance 0", 30)
    device, _ = booted_target(board)
    assert "Sata" in device, device

    board.reset()
    entries = open_menu(board)
    choose(board, entries, r"ZR short-form USB")
    device, _ = booted_target(board)
    assert "USB" in device, device


def disable_short_form(run):
    add_short_forms(run)
    run.variable("ZR_UefiBootOrder", boot_menu.SETUP_GUID,
                 boot_menu.boot_order_record([0x101, 0x100], enabled=[1, 0]))


def test_option_disabled_by_policy_is_not_listed(board_factory):
    board = board_factory("boot-menu", setup=disable_short_form)
    entries = open_menu(board)
    assert not any("ZR short-form disk" in e for e in entries), entries
    assert any("ZR short-form USB" in e for e in entries), entries


def test_usb_boot_off_hides_usb_options(board_factory):
    board = board_factory("boot-menu", usb_boot=False)
    entries = open_menu(board)
    assert not any("USB" in e for e in entries), entries
    assert any("NVMe" in e for e in entries), entries


# -- Secure Boot ---------------------------------------------------------------

X509_GUID = uuid.UUID("A5C059A1-94E4-4AA7-87B5-AB155C2BF072")
IMAGE_DB_GUID = "D719B2CB-3D3A-4596-A3BC-DAD00E67656F"
OWNER = uuid.UUID("5A0D5E67-3C1B-4E8F-9B0A-7E2C4D6F8A11")
AUTHENTICATED = 0x27  # NV + BS + RT + time-based authenticated writes


def certificate(folder, name: str) -> bytes:
    """A fresh self-signed X.509 certificate, DER."""
    import subprocess
    der = folder / f"{name}.der"
    subprocess.run(["openssl", "req", "-new", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", f"/CN=ZR board test {name}/", "-keyout", str(folder / f"{name}.key"),
                    "-outform", "DER", "-out", str(der)], check=True, capture_output=True)
    return der.read_bytes()


def signature_list(cert: bytes) -> bytes:
    size = 16 + len(cert)
    return X509_GUID.bytes_le + struct.pack("<III", 28 + size, 0, size) + OWNER.bytes_le + cert


def test_secure_boot_refuses_an_unsigned_image_with_the_prompt(board_factory, tmp_path):
    keys = {name: signature_list(certificate(tmp_path, name)) for name in ("PK", "KEK", "db")}

    def enroll(run):
        run.variable("PK", GLOBAL, keys["PK"], AUTHENTICATED)
        run.variable("KEK", GLOBAL, keys["KEK"], AUTHENTICATED)
        run.variable("db", IMAGE_DB_GUID, keys["db"], AUTHENTICATED)

    board = board_factory("boot-menu", setup=enroll)
    entries = open_menu(board)
    choose(board, entries, r"NVMe")
    board.expect_text(r"Selected boot image did not authenticate\.", 60)
    board.expect_text(r"Please press enter to attempt boot to next device\.", 5)
    board.screendump(tmp_path / "secure-boot.png")
    secure_boot = board.variable("SecureBoot", GLOBAL)
    assert secure_boot is None or secure_boot.data == b"\x01"
    board.send_key("enter")
    time.sleep(2)
    assert "ZR-BOOT-TARGET" not in board.run.debug_log.read_text(errors="replace")


def test_network_menu_boots_the_only_network_option_directly(board_factory):
    """OVMF offers one option whose path ends in an IPv4 node (its other
    PXE and HTTP options end in MAC and URI nodes): F10 boots it without a menu."""
    board = board_factory("boot-menu", setup=lambda run: run.network())
    board.wait_debug(r"ZR-BOOTMENU Network Boot Menu on scan code", 90)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        board.send_key("f10")
        time.sleep(0.5)
        if "Booting Network Boot Menu" in board.run.debug_log.read_text(errors="replace"):
            break
    listed = board.wait_debug(r'StartChooser: Boot[0-9A-F]{4} "([^"]*)" listed', 30).group(1)
    assert "PXEv4" in listed, listed
    # No server answers: the PXE driver's own start line shows the attempt.
    board.expect_text(r"Start PXE over IPv4", 60)
    log = board.run.debug_log.read_text(errors="replace")
    after = log[log.index("Booting Network Boot Menu"):]
    assert "ZR-DIALOG list" not in after
    assert len(re.findall(r'StartChooser: Boot[0-9A-F]{4} "[^"]*" listed', after)) == 1
