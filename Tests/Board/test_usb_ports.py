"""The USB port options on the board: port words from the stored settings,
a USB stick on a switched-off port refused while its neighbour works, and
the per-port checkboxes of Port Options."""
import re

import test_setup as setup

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"


def volume_labels(board):
    labels = []
    for name in sorted(set(re.findall(r"^\s*(FS\d+):", board.shell("map -r"), re.M))):
        match = re.search(r"Volume (\S+)", board.shell(f"vol {name}"))
        if match:
            labels.append(match.group(1))
    return labels


def test_switched_off_port_refuses_its_stick(board_factory):
    board = board_factory("usb-ports", cleared=2)
    # Front: group on, ports 1 and 3; Rear: both ports (the running word drops Front's bits).
    board.wait_debug(r"(?i)ZR-USBPORT set port=1 word=0x002e", timeout=120)
    board.wait_debug(r"(?i)ZR-USBPORT set port=2 word=0x001e")
    board.to_shell(timeout=180)
    board.wait_debug(r"(?i)ZR-USBPORT refused port=2 class=0x08")
    labels = volume_labels(board)
    assert "PORTONE" in labels and "PORTTWO" not in labels, labels
    implementation = board.variable("ExUsbPortImplementation", SETUP_GUID)
    assert implementation is not None and implementation.data[:10] == bytes([1, 3, 2, 0, 0, 0, 0, 0, 0, 1])


def test_stored_settings_need_every_byte_used(board_factory):
    """The driver reads ExUsbPortConfig up to byte 70: a copy that ends there
    still decides the ports, one byte shorter decides nothing."""
    board = board_factory("usb-ports", cleared=2, config_size=71)
    board.wait_debug(r"(?i)ZR-USBPORT set port=1 word=0x002e", timeout=120)
    board.to_shell(timeout=180)
    short = board_factory("usb-ports", cleared=2, config_size=70)
    short.to_shell(timeout=180)
    assert "ZR-USBPORT set port=1 " not in short.run.debug_log.read_text(errors="replace")
    assert "PORTTWO" in volume_labels(short)


def test_all_ports_on_keeps_both_sticks(board_factory):
    board = board_factory("usb-ports")
    board.wait_debug(r"(?i)ZR-USBPORT set port=1 word=0x003e", timeout=120)
    # The SMM keeper copies the port-string table with its English texts during the call.
    board.wait_debug(r"ZR-USBPORT smm strings rows=7 title=[1-9]", timeout=60)
    board.wait_debug(r'ZR-USBPORT smm row 6 group=1 port=2 own=20 advanced=[1-9]\d* "Rear USB Port 2"')
    board.to_shell(timeout=180)
    labels = volume_labels(board)
    assert "PORTONE" in labels and "PORTTWO" in labels, labels
    assert "ZR-USBPORT refused" not in board._debug.decode("latin-1")


def test_port_checkbox_cleared_in_setup_refuses_the_stick(board_factory, tmp_path):
    board = board_factory("usb-ports", at_setup=1)
    setup.open_setup(board)
    setup.open_menu(board, "Advanced", r"Port Options")
    setup.select(board, "Port Options")
    board.send_key("enter")
    setup.wait_screen(board, r"Front USB Port 1\s+\[X\]")
    screen = board.screen_text()
    for prompt in ("Front USB Port 2", "Front USB Port 3", "Rear USB Port 1", "Rear USB Port 2"):
        assert re.search(prompt + r"\s+\[X\]", screen), screen
    board.screendump(tmp_path / "port-options.png")
    setup.select(board, "Front USB Port 2")
    board.send_key("enter")
    setup.wait_screen(board, r"Front USB Port 2\s+\[ \]")
    board.send_key("esc")
    setup.wait_screen(board, r"Port Options")
    board.send_key("esc")
    setup.wait_screen(board, r"Save Changes and exit\?")
    board.send_keys("y")
    board.expect_text(setup.FRONT_PAGE, timeout=30)
    config = board.variable("ExUsbPortConfig", SETUP_GUID)
    assert config is not None and config.data[1:5] == bytes([1, 1, 0, 1]), config
    board.reset()
    board.wait_debug(r"(?i)ZR-USBPORT set port=1 word=0x002e", timeout=120)
    board.wait_debug(r"(?i)ZR-USBPORT refused port=2 class=0x08", timeout=120)
