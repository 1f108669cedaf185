"""The rig itself: a pre-seeded variable reaches the firmware and back, the
firmware's own writes read back, the screen is captured, a reset keeps the
machine's state."""
import struct
import zlib

import pytest

from Emulator.Machine import VarStore, VarStoreError, firmware_dir

RIG_GUID = "5A0D5E67-3C1B-4E8F-9B0A-7E2C4D6F8A10"
SEEDED = b"seeded by the rig"


def seed(run):
    run.variable("ZrRigSeed", RIG_GUID, SEEDED)


def png_pixels(path):
    """Width, height and the set of distinct RGB pixels of our own PNGs."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    width, height = struct.unpack(">II", data[16:24])
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    rows = zlib.decompress(idat)
    stride = width * 3 + 1
    colours = {rows[y * stride + 1 + x * 3:y * stride + 4 + x * 3] for y in range(0, height, 4) for x in range(width)}
    return width, height, colours


def test_boot_variables_screen_and_reset(board_factory, tmp_path):
    board = board_factory("plain", setup=seed)
    board.to_shell()

    # The firmware reads the record we wrote into its flash...
    dump = board.shell(f"dmpstore ZrRigSeed -guid {RIG_GUID}")
    assert "ZrRigSeed" in dump and "73 65 65 64 65 64" in dump, dump
    # ...and its own record reads back through the rig.
    board.shell(f'setvar ZrRigBack -guid {RIG_GUID} -nv -bs =L"written"')
    back = board.variable("ZrRigBack", RIG_GUID)
    assert back is not None and back.attributes == 0x3
    assert back.data.decode("utf-16-le").rstrip("\0") == "written"
    assert board.variable("ZrRigSeed", RIG_GUID).data == SEEDED

    width, height, colours = png_pixels(board.screendump(tmp_path / "shell.png"))
    assert width >= 640 and height >= 400
    assert len(colours) > 1, "the display shows nothing"

    run_dir = board.dir
    board.reset()
    board.to_shell()
    assert board.dir == run_dir and (run_dir / "vars.fd").is_file()
    assert board.variable("ZrRigBack", RIG_GUID).data.decode("utf-16-le").rstrip("\0") == "written"
    assert "ZrRigSeed" in board.shell(f"dmpstore ZrRigSeed -guid {RIG_GUID}")


def test_variable_store_records(tmp_path):
    """The writer's records as the firmware leaves them after updates,
    interrupted updates and damage."""
    store = VarStore((firmware_dir() / "OVMF_VARS.fd").read_bytes())
    store.set("ZrRigA", RIG_GUID, b"one")
    store.set("ZrRigA", RIG_GUID, b"two")  # the first copy is retired
    assert [(v.name, v.data) for v in store.variables()] == [("ZrRigA", b"two")]

    # An update cut short leaves the old copy "in deleted transition" (0x3E)
    # and the new one unfinished: the old one still counts.
    first = bytes(store.image).index("ZrRigA".encode("utf-16-le")) - 60
    store.image[first + 2] = 0x3E
    newer = bytes(store.image).index("ZrRigA".encode("utf-16-le"), first + 61) - 60
    store.image[newer + 2] = 0x7F
    assert [v.data for v in store.variables()] == [b"one"]

    # A record whose data runs past the store is refused, not read.
    store.image[newer + 2] = 0x3F
    size_at = newer + 4 + 4 + 8 + 16 + 4 + 4  # DataSize
    store.image[size_at:size_at + 4] = (0x7FFFFFFF).to_bytes(4, "little")
    with pytest.raises(VarStoreError, match="leaves the store"):
        store.variables()

    # A full store says so instead of writing past its end.
    fresh = VarStore((firmware_dir() / "OVMF_VARS.fd").read_bytes())
    with pytest.raises(VarStoreError, match="no room"):
        for index in range(100):
            fresh.set(f"ZrRigFill{index}", RIG_GUID, bytes(8192))
