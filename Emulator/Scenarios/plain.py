"""The board as it comes: our images on OVMF, no disks, no network."""

DESCRIPTION = "The board as built: no disks, no network, default device models; boots to the UEFI shell."


def prepare(run):
    pass
