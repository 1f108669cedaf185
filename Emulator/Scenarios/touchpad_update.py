"""The touchpad is updated by the update manager through its vendor's FMP
driver, which the touchpad updater starts from its firmware volume; or,
with an update pending from outside, from the update package."""
from __future__ import annotations

import struct
import uuid

from Emulator.Machine import update_images as images
from Emulator.Machine import varstore

DESCRIPTION = ("Touchpad firmware update at the first boot: vendor=04f3 or 06cb, record=the version in "
               "ZrClickPadDeviceInfo (hex), version=the image's (hex; lower than record is refused); "
               "pending=True marks the update pending in the record and puts the image into Firmware.BIN "
               "instead of handing it over.")

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"
IMAGE_GUIDS = {
    0x04F3: uuid.UUID("CA1146A5-1403-4385-9661-619F4E9EEFBB"),
    0x06CB: uuid.UUID("A0C65E09-4170-48E6-A0E5-B4900666D4B8"),
}


def prepare(run, vendor: str = "04f3", record: str = "15000000", version: str = "15000100", pending: bool = False):
    vid, current, new = int(vendor, 16), int(record, 16), int(version, 16)
    run.variable("ZrClickPadVidPid", SETUP_GUID, struct.pack("<HH", 0x1234, vid), varstore.NV_BS_RT)
    run.variable("ZrClickPadDeviceInfo", SETUP_GUID, struct.pack("<HII", vid, current, 1 if pending else 0),
                 varstore.NV_BS_RT)
    payload = bytes(16) + struct.pack("<I", new) + bytes(44)
    pem, _ = images.update_keys(run)
    image = images.wrap(pem, str(IMAGE_GUIDS[vid]).upper(), payload, new)
    if pending:
        # The package: its head, then the touchpad's entry.
        images.package_file(run, "Firmware.BIN", bytes(0x200) + image)
    else:
        images.hand_over(run, 0, image)
