"""OS recovery on the board: the user's request through the source menu to
the recovery agent started from the RAM disk, for each recovery source; the
failures with their screens and statuses; and that nothing unverified is
ever started and no password reaches a screen or a log."""
import re
import struct
import time

from Emulator.Machine.varstore import GLOBAL_VARIABLE, NV_BS_RT

OS_RECOVERY_GUID = "B4D7EC15-4C55-44CF-8F08-7DE5C20E4ED0"
AGENT_GUID = "43B9C282-A6F5-4C36-B8DE-C8738F979C65"
INFO_LOG_GUID = "EC8FEB88-B1D1-4F0F-AB9F-86CDB53EA445"
PASSWORD = "S3cret-Image-Pass"

AGENT_STARTED = r"ZR recovery agent: started from the RAM disk"


def assert_no_password(board):
    """The image password is never on the console nor in the debug log."""
    assert PASSWORD not in board.console_text()
    assert PASSWORD.encode() not in board._debug


def smm_notices(board):
    """(function, type, source) of every recovery SMM message so far."""
    board.wait_debug(r"ZR-RECOVERY smm function=8", timeout=60)
    return [tuple(int(v) for v in m) for m in
            re.findall(rb"ZR-RECOVERY smm function=(\d+) type=(\d+) source=(\d+)", board._debug)]


def test_local_volume_to_the_agent(board_factory, tmp_path):
    board = board_factory("recovery", sources="local")
    board.expect_text(r"You have asked to restore your operating system", timeout=240)
    board.expect_text(r"Restore from local")
    board.screendump(tmp_path / "menu.png")
    # Without network recovery the menu offers the local drive and Cancel, Cancel first.
    board.send_key("left")
    board.send_key("enter")
    board.expect_text(AGENT_STARTED, timeout=150)
    board.expect_text(r"OsRecoveryOSImageSrc: http://10\.0\.2\.100/images/os\.wim")
    board.expect_text(r"OsRecoveryPassword: set \(18 bytes\)")
    # The platform finds the switch by its token space and number.
    board.expect_text(r"PcdOsRecoveryEnabled: 1")
    board.screendump(tmp_path / "agent.png")
    assert_no_password(board)
    notices = smm_notices(board)
    assert (5, 1, 0) in notices and (6, 1, 0) in notices and (8, 1, 3) in notices


def os_recovery_status(board):
    variable = board.variable("OsRecoveryStatus", OS_RECOVERY_GUID)
    return None if variable is None else struct.unpack("<I", variable.data)[0]


def info_log(board):
    data = board.variable("OsRecoveryInfoLog", INFO_LOG_GUID).data
    count = data[0]
    manifests = [struct.unpack_from("<HI", data, 1 + 6 * i) for i in range(count)]
    return count, manifests, data[40], struct.unpack_from("<I", data, 44)[0]


def choose_local(board):
    board.expect_text(r"Restore from local", timeout=240)
    board.send_key("left")
    board.send_key("enter")


def test_embedded_device_to_the_agent(board_factory):
    board = board_factory("recovery", sources="embedded")
    choose_local(board)
    board.expect_text(r"Loading Recovery Software from Embedded OS Recovery Device", timeout=120)
    board.expect_text(AGENT_STARTED, timeout=150)
    assert (8, 1, 1) in smm_notices(board)
    assert_no_password(board)


def test_bad_hash_falls_back_to_the_next_manifest(board_factory):
    # The local volume's manifest (version 7) is tried first and lists a wrong
    # hash for the agent; the embedded device's (version 5) is used instead.
    board = board_factory("recovery", sources="local,embedded", bad_hash="local")
    choose_local(board)
    board.expect_text(AGENT_STARTED, timeout=200)
    board.wait_debug(r"manifest of source 3, version 7: (?!Success)", timeout=5)
    assert (8, 1, 1) in smm_notices(board)
    count, manifests, _, _ = info_log(board)
    assert (count, manifests) == (2, [(7, 3), (5, 1)])


def test_malformed_entry_fails_its_manifest(board_factory):
    # A line that is no entry at the end of the better manifest: that manifest
    # fails instead of counting as copied, and the next one is used.
    board = board_factory("recovery", sources="local,embedded", malformed="local")
    choose_local(board)
    board.expect_text(AGENT_STARTED, timeout=200)
    assert (8, 1, 1) in smm_notices(board)


def test_bad_signature_starts_nothing(board_factory, tmp_path):
    board = board_factory("recovery", sources="local", bad_signature="local")
    choose_local(board)
    board.wait_debug(r"ZR-CRYPTO signature over 1 piece\(s\): invalid", timeout=120)
    # No manifest: the platform's fallback is asked, and it fails here.
    board.expect_text(r"ZR Tavrin Failed", timeout=120)
    board.expect_text(r"Execution Status: Local recovery failed to launch\.")
    board.screendump(tmp_path / "bad-signature.png")
    assert os_recovery_status(board) == 0x11
    assert info_log(board)[3] == 1
    assert AGENT_STARTED not in board.console_text()
    assert_no_password(board)


def in_german(run):
    run.variable("PlatformLang", GLOBAL_VARIABLE, b"de-DE\0", NV_BS_RT)


def test_menu_and_failure_in_the_platform_language(board_factory, tmp_path):
    board = board_factory("recovery", sources="local", bad_signature="local", setup=in_german)
    # The serial terminal shows what it can of the German texts (no umlauts).
    board.expect_text(r"Sie haben die Wiederherstellung Ihres Betriebssystems angefordert\.", timeout=240)
    board.expect_text(r"\[ Vom lokalen Laufwerk \]")
    board.expect_text(r"\[ Abbrechen \]")
    board.screendump(tmp_path / "menu-de.png")
    board.send_key("left")
    board.send_key("enter")
    board.expect_text(r"ZR Tavrin fehlgeschlagen", timeout=120)
    board.expect_text(r"Ausf.hrungsstatus: Die lokale Wiederherstellung konnte nicht gestartet werden\.")
    board.expect_text(r"\[ OK \]")
    board.screendump(tmp_path / "failed-de.png")
    assert "Execution Status" not in board.console_text()


def in_language(code):
    def setup(run):
        run.variable("PlatformLang", GLOBAL_VARIABLE, code.encode() + b"\0", NV_BS_RT)
    return setup


def button_starts(board):
    """Columns of the "[ " of each button on the serial screen's button row."""
    for line in board.screen_text().splitlines():
        starts = [match.start() for match in re.finditer(r"\[ ", line)]
        if len(starts) > 1:
            return starts
    return []


def test_japanese_menu_lays_its_buttons_out_by_columns(board_factory, tmp_path):
    # The serial terminal shows one cell for each of these characters, the
    # graphics console two: the second button starts after the first one's
    # 25 columns ("ローカル ドライブから復元"), its brackets and the gap.
    board = board_factory("recovery", sources="local", bad_signature="local", setup=in_language("ja-JA"))
    board.expect_text(r"ZR Tavrin", timeout=240)
    board.expect_text(r"\[ \S+ \]", timeout=60)
    board.settle()
    assert [b - a for a, b in zip(button_starts(board), button_starts(board)[1:])] == [25 + 4 + 2], \
        board.screen_text()
    board.screendump(tmp_path / "menu-ja.png")
    board.send_key("left")
    board.send_key("enter")
    board.expect_text(r"ZR Tavrin \S", timeout=120)
    board.expect_text(r"\[ OK \]")
    board.screendump(tmp_path / "failed-ja.png")
    assert "Execution Status" not in board.console_text()


def test_os_request_runs_without_the_menu(board_factory):
    board = board_factory("recovery", sources="local", request=0, os_request=True)
    board.expect_text(AGENT_STARTED, timeout=240)
    board.expect_text(r"OsRecoveryManaged: 0x1")
    board.expect_text(r"OsRecoveryTriggerFlags: 0x3")
    board.expect_text(r"OsRecoveryConfigFlags: 0x5A")
    assert "Please make a selection" not in board.console_text()
    assert (5, 3, 0) in smm_notices(board)


def test_recovery_into_debian_reads_the_published_variables_and_smbios(board_factory):
    # Debian's own kernel and a busybox initramfs, packed as one EFI
    # application, are the agent: checked, copied and started like any other.
    board = board_factory("recovery", sources="local", agent="debian")
    choose_local(board)
    board.expect_text(r"ZR OS: Debian kernel 6\.\S+ started", timeout=300)
    board.expect_text(r"OsRecoveryOSImageSrc: http://10\.0\.2\.100/images/os\.wim")
    board.expect_text(r"OsRecoveryUsername: imaging")
    board.expect_text(r"OsRecoveryPassword: set \(18 bytes\)")
    board.expect_text(r"OsRecoveryManaged: 0x0 \(1 bytes\)")
    board.expect_text(r"OsRecoveryConfigFlags: 0x5A \(4 bytes\)")
    board.expect_text(r"dmi product_family: 7E1A_4420QL")
    board.expect_text(r"dmi chassis_type: 10")  # notebook
    board.expect_text(r"ZR OS: done", timeout=60)
    assert_no_password(board)


def test_pending_boot_failure_trigger_runs_without_the_menu(board_factory):
    board = board_factory("recovery", sources="local", request=0, pending_trigger=2)
    board.expect_text(AGENT_STARTED, timeout=240)
    board.expect_text(r"OsRecoveryTriggerFlags: \(none\)")
    assert "Please make a selection" not in board.console_text()
    assert (5, 2, 0) in smm_notices(board)


def test_boot_failure_on_the_fast_path_clears_it_and_restarts(board_factory):
    # The only disk has no loader. A new machine's first boot has work
    # pending (its device records are made) and takes the full path; on the
    # next, fast, boot the boot manager's failure raises the platform's
    # boot-failure event, which takes the board off its fast path with a
    # reset; the full path that follows sets no such trigger.
    board = board_factory("recovery", sources="", request=0, boot_failure=True)
    board.wait_debug(r"ZR-RECOVERY boot option failed", timeout=240)
    board.reset()
    board.wait_debug(r"ZR-RECOVERY boot option failed, signalling the boot failure", timeout=240)
    board.wait_debug(r"ZR-RECOVERY platform", timeout=120)
    assert board.model_state().cmos[0x6B] & 0x01 == 0
    board.wait_debug(r"ZR-RECOVERY boot option failed", timeout=120)
    time.sleep(5)
    assert board._debug.count(b"ZR-RECOVERY platform") == 3, "the full path reset again"
    assert AGENT_STARTED not in board.console_text()


def test_short_info_log_keeps_its_size(board_factory):
    board = board_factory("recovery", sources="local", info_log_size=20)
    choose_local(board)
    board.expect_text(AGENT_STARTED, timeout=200)
    data = board.variable("OsRecoveryInfoLog", INFO_LOG_GUID).data
    assert len(data) == 20
    assert data[0] == 1 and struct.unpack_from("<HI", data, 1) == (7, 3)


def test_cancel_in_the_menu_resets_without_a_run(board_factory):
    board = board_factory("recovery", sources="local")
    board.expect_text(r"Restore from local", timeout=240)
    board.send_key("enter")  # Cancel is the default
    # One SMM notice (accepted), then a warm reset: the next boot starts over.
    board.wait_debug(r"ZR-RECOVERY smm function=5 type=1", timeout=60)
    board.wait_debug(r"ZR-RECOVERY platform", timeout=120)
    assert not re.search(rb"smm function=6", board._debug)
    assert AGENT_STARTED not in board.console_text()


AGENT_PASSWORD = "Fetch:P@ss/w0rd"


def choose_network(board):
    # With network recovery the menu offers network, local drive and Cancel, Cancel first.
    board.expect_text(r"Restore from net", timeout=240)
    board.send_key("left")
    board.send_key("left")
    board.send_key("enter")


def assert_no_agent_password(board):
    assert AGENT_PASSWORD not in board.console_text()
    assert AGENT_PASSWORD.encode() not in board._debug
    # Nor the encoded form that travels inside the URL.
    assert b"P%40ss" not in board._debug


def test_network_directory_to_the_agent(board_factory, tmp_path):
    # The same signed set over HTTP (basic authentication) and passive FTP,
    # with a password that holds ":", "@" and "/".
    for scheme in ("http", "ftp"):
        board = board_factory("recovery", sources=scheme)
        choose_network(board)
        board.expect_text(r"Downloading Recovery Software from Network", timeout=120)
        board.screendump(tmp_path / f"{scheme}-download.png")
        board.expect_text(AGENT_STARTED, timeout=200)
        board.screendump(tmp_path / f"{scheme}-agent.png")
        board.wait_debug(rf"ZR-NET {scheme} download of \d+ bytes: Success", timeout=5)
        assert (8, 1, 0) in smm_notices(board)
        assert_no_password(board)
        assert_no_agent_password(board)
        board.quit()


def test_dropped_connection_ends_the_run_unstarted(board_factory, tmp_path):
    # The server closes the connection halfway through the agent. A run the
    # user asked for reads each file once, so its only manifest fails and
    # nothing is started.
    board = board_factory("recovery", sources="http", drop=True)
    choose_network(board)
    board.expect_text(r"ZR Tavrin Failed", timeout=300)
    board.expect_text(r"Execution Status: There was an error finding any valid manifest\.")
    board.screendump(tmp_path / "dropped.png")
    # Half of the agent arrived, and the client called that a cut transfer.
    board.wait_debug(r"ZR-NET http download of \d+ bytes: 0*10006", timeout=5)
    length = int(re.findall(rb"ZR-NET http reply \d+, length (\d+)", board._debug)[-1])
    received = re.findall(rb"ZR-NET http download of (\d+) bytes: 0*10006", board._debug)
    assert len(received) == 1 and 0 < int(received[0]) < length
    assert os_recovery_status(board) == 0x0F
    assert AGENT_STARTED not in board.console_text()
    assert_no_agent_password(board)
