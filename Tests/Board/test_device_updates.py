"""Device-firmware updates on the board: the ME update and its promotion,
the repair of an ME update cut short, ISH and calibration updates, PD
controller updates and the PD recovery with its attempt counter."""
import re

from Emulator.Machine import disks
from Emulator.Machine import update_images as images
from Emulator.Scenarios import me_recovery, me_update, pd_update

ME_TITLE = "Intel \\(R\\) Management Engine Firmware"
DEVFW = me_update.DEVFW


def devfw_file(board, name):
    return disks.read_file(board.run.disks[me_update.DISK], f"{DEVFW}/{name}")


def boot_done(board, timeout=180):
    """The update manager's last word of a boot."""
    board.wait_debug(r"ZR-UPDATE done", timeout=timeout)


# -- ME --------------------------------------------------------------------------

def test_me_update_is_promoted_at_the_next_boot(board_factory):
    board = board_factory("me-update")
    board.wait_debug(r"ZR-MESTATE \d+ -> 1", timeout=180)
    board.wait_debug(r"ZR-UPDATE progress " + ME_TITLE + r" 100%")
    new = images.me_version_dword(me_update.NEW)
    board.wait_debug(rf"ZR-UPDATE status MePending attempt=0x{new:08X} status=0 current=0x{new:08X}")
    board.wait_debug(r"ZR-MESTATE 1 -> 2")
    boot_done(board)
    assert board.model_state().me.ftpr == me_update.NEW
    board.reset()
    # The next boot finds the update finished and the ME normal: promotion, then a reset.
    board.wait_debug(r"ZR-MESTATE 2 -> 5", timeout=180)
    boot_done(board)
    board.quit()
    pem = board.dir / "update-key.pem"
    assert devfw_file(board, "MeCurrent.BIN") == me_update.me_image(pem, me_update.NEW)
    assert devfw_file(board, "MePending.BIN") is None
