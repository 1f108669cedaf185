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


def me_event(code):
    """The event-log record of an ME event, as the status-code line shows it."""
    return rf"(?i)ZR-STATUS type=0x40000001 value=0xf0870000 data=000000000000000086{ord(code):02x}04"


def test_power_lost_in_an_me_update_is_repaired_from_the_known_good_image(board_factory, tmp_path):
    board = board_factory("me-update", hang=True)
    board.wait_debug(r"ZR-MESTATE \d+ -> 1", timeout=180)
    board.wait_debug(r"ZR-UPDATE progress " + ME_TITLE + r" 50%")
    board.screendump(tmp_path / "progress.png")
    assert re.search(r"\[#{25}\.{25}\]\s+50 %", board.screen_text()), board.screen_text()
    board.reset()  # the power goes while the ME flashes
    # The interrupted update is found, the known-good image goes back in, and the board resets.
    board.wait_debug(r"ZR-MESTATE 1 -> 3", timeout=180)
    board.wait_debug(me_event("-"))
    board.wait_debug(me_event("%"))
    board.wait_debug(r"ZR-UPDATE verify: valid")
    board.wait_debug(r"ZR-MESTATE 3 -> 1")
    board.wait_debug(r"ZR-MESTATE 1 -> 2")
    # The boot after it promotes the restored image.
    board.wait_debug(r"ZR-MESTATE 2 -> 5", timeout=180)
    boot_done(board)
    me = board.model_state().me
    assert me.interrupted and me.state == 5 and me.ftpr == me_update.RUNNING
    board.quit()
    pem = board.dir / "update-key.pem"
    assert devfw_file(board, "MeCurrent.BIN") == me_update.me_image(pem, me_update.RUNNING)
    assert devfw_file(board, "MePending.BIN") is None


def test_sensor_hub_and_calibration_updates_arrive_byte_for_byte(board_factory):
    board = board_factory("me-update", ish=True, pdt=True)
    board.wait_debug(r"ZR-UPDATE progress Intel \(R\) Integrated Sensor Hub Firmware 100%", timeout=180)
    board.wait_debug(r"ZR-UPDATE hand ISH: Success")
    bundle = f"0x{me_update.PDT_BUNDLE_VERSION:08X}"
    board.wait_debug(rf"ZR-UPDATE status PDT attempt={bundle} status=1 current=0x00000003")
    board.wait_debug(r"ZR-UPDATE progress Sensor Calibration Data 03 to  01A 100%")
    board.wait_debug(rf"ZR-UPDATE status PDT attempt={bundle} status=0 current={bundle}")
    boot_done(board)
    me = board.model_state().me
    assert me.ishc == me_update.ISH_NEW
    assert me.received == images.code_partition("ISHC", me_update.ISH_NEW)
    ours = [data for strap, data in me_update.pdt_entries(1) if strap == 1]
    assert me.pdt_writes == 1 and me.pdt == ours[0]
    assert me.refused == 0


def test_an_me_found_in_recovery_is_restored_and_promoted(board_factory):
    board = board_factory("me-recovery")
    board.wait_debug(me_event("%"), timeout=180)
    board.wait_debug(r"ZR-UPDATE verify: valid")
    board.wait_debug(r"ZR-MESTATE 0 -> 1")
    board.wait_debug(r"ZR-MESTATE 1 -> 2")
    board.wait_debug(r"ZR-MESTATE 2 -> 5", timeout=180)
    boot_done(board)
    me = board.model_state().me
    assert me.state == 5 and me.ftpr == me_update.RUNNING


def test_a_restore_without_an_authentic_image_tells_the_user(board_factory):
    board = board_factory("me-recovery", forged=True)
    board.wait_debug(r"ZR-UPDATE verify: invalid", timeout=180)
    board.wait_debug(me_event("+"))
    board.expect_text(r"the system was unable to find a valid firmware image file\.", timeout=60)
    board.settle()
    board.send_key("enter")
    boot_done(board)
    assert board.model_state().me.full_updates == 0


# -- PD controllers ------------------------------------------------------------------

def test_a_pd_update_succeeds(board_factory):
    board = board_factory("pd-update")
    board.wait_debug(r"ZR-UPDATE status CCG5 attempt=0x00000103 status=1 current=0x00000102", timeout=180)
    board.wait_debug(r"ZR-PDFLASH command=0 address=0x40: Success")
    board.wait_debug(r"ZR-UPDATE progress \S.* 100%")
    board.wait_debug(r"ZR-UPDATE status CCG5 attempt=0x00000103 status=0 current=0x00000103")
    boot_done(board)
    controller = board.model_state().pd[0]
    assert controller.version == (1, 3, 0, 0) and controller.flashes == 1


def test_a_pd_downgrade_is_refused(board_factory, tmp_path):
    board = board_factory("pd-update", new=(1, 1))
    board.wait_debug(r"ZR-UPDATE error Info: The new FW is not higher version\.", timeout=180)
    board.screendump(tmp_path / "refused.png")
    board.wait_debug(r"ZR-UPDATE status CCG5 attempt=0x00000101 status=5 current=0x00000102")
    boot_done(board)
    controller = board.model_state().pd[0]
    assert controller.version == pd_update.CURRENT and controller.attempts == 0


def test_pd_recovery_stops_after_three_attempts(board_factory):
    board = board_factory("pd-update", recovery=True, flash_fails=True)
    for attempt in range(1, 4):
        board.wait_debug(r"ZR-UPDATE file CCG5\.bin: Success", timeout=180)
        board.wait_debug(r"ZR-PDFLASH command=0 address=0x40: Device Error detail=9")
        boot_done(board)
        assert board.model_state().pd[0].attempts == attempt
        board.reset()
    start = len(board._debug)
    boot_done(board)
    assert "ZR-UPDATE file CCG5.bin" not in board._debug[start:].decode("latin-1")
    assert board.model_state().pd[0].attempts == 3
