"""The check behind `make images` and `make images-check` finds what it is
for: a link input from Emulator/ and where two builds of an image part
(runs on the host, on small fixtures)."""
import pathlib
import struct
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "Scripts"))

import ImageCheck  # noqa: E402

BUILD = "/ws/Build/ZrPkg/RELEASE_GCC5/X64"


@pytest.mark.parametrize("libraries, objects, found", [
    ([f"{BUILD}/ZrPkg/Library/ZrCommonLib/ZrCommonLib/OUTPUT/ZrCommonLib.lib"], [], []),
    ([f"{BUILD}/ZrPkg/Emulator/DeviceModels/BoardRegisterFilterLib/BoardRegisterFilterLib/OUTPUT/Filter.lib"], [],
     [f"{BUILD}/ZrPkg/Emulator/DeviceModels/BoardRegisterFilterLib/BoardRegisterFilterLib/OUTPUT/Filter.lib"]),
    ([], [f"{BUILD}/ZrPkg/Emulator/StandIns/Dialogs/Layout.obj"], [f"{BUILD}/ZrPkg/Emulator/StandIns/Dialogs/Layout.obj"]),
    (None, [], None),
])
def test_link_inputs_from_the_emulator_are_found(tmp_path, libraries, objects, found):
    output = tmp_path / "OUTPUT"
    output.mkdir()
    if libraries is not None:
        (output / "static_library_files.lst").write_text("".join(f"{line}\n" for line in libraries))
    (output / "object_files.lst").write_text("".join(f"{line}\n" for line in objects))
    assert ImageCheck.emulator_links(tmp_path, "Module") == found


def pe_image(data_byte: int) -> bytes:
    """A PE32+ image of 0x400 header bytes, .text at 0x400 and .data at 0x600."""
    image = bytearray(0x800)
    image[0:2] = b"MZ"
    struct.pack_into("<I", image, 0x3C, 0x80)
    image[0x80:0x84] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", image, 0x84, 0x8664, 2, 0, 0, 0, 0xF0, 0)
    optional = 0x98
    struct.pack_into("<H", image, optional, 0x20B)
    struct.pack_into("<I", image, optional + 60, 0x400)
    struct.pack_into("<H", image, optional + 68, 11)
    for index, (name, offset) in enumerate(((b".text", 0x400), (b".data", 0x600))):
        entry = optional + 0xF0 + 40 * index
        image[entry:entry + 8] = name.ljust(8, b"\0")
        struct.pack_into("<IIII", image, entry + 8, 0x200, offset, 0x200, offset)
    image[0x650] = data_byte
    return bytes(image)


def test_a_difference_is_placed_in_its_section():
    first = pe_image(1)
    assert ImageCheck.pe_layout(first)[:2] == (0x8664, 11)
    assert ImageCheck.first_difference(first, pe_image(2)) == "first at byte 0x650 (section .data)"
    header_changed = bytearray(first)
    header_changed[0x88] = 0x5A  # the time stamp
    assert ImageCheck.first_difference(first, bytes(header_changed)) == "first at byte 0x88 (PE headers)"
    assert ImageCheck.first_difference(first, first + b"\0") == "sizes 2048 and 2049"
    assert ImageCheck.pe_layout(b"MZ" + bytes(0x40)) is None
