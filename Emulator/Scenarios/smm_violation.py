"""SMM access violations after the lock, on four processors."""

DESCRIPTION = ("Boots to the UEFI shell on 4 processors with the SMM violation logging switched on (gate=0 leaves "
               "the stock dead loops, event_log=0 has the platform log no events). Software SMI 0xD0 writes into "
               "SMM code, 0xD1 raises a #GP, 0xD2 fetches code outside SMRAM, 0xD3 reads boot-services data from "
               "SMM, 0xD4 has every processor answer an SMI. legacy=1 sets legacy boot support in "
               "ZR_SecurityOptions, which keeps UEFI memory mapped in SMM.")

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"
# The board variable that the stand-in's gate and event-log query answer from.
BOARD_GUID = "2F6A41D0-5C1B-4E8B-9A37-C40E615B2D90"


def prepare(run, gate=1, event_log=1, legacy=0, cpus=4):
    run.processors(cpus)
    run.variable("ZrBoardSmmViolation", BOARD_GUID, bytes([gate, event_log]))
    if legacy:
        options = bytearray(16)
        options[7] = legacy
        run.variable("ZR_SecurityOptions", SETUP_GUID, bytes(options))
