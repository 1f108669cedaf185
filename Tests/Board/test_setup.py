"""Firmware setup on the board: a changed setting survives save and reset,
and the administrator password is created, changed and cleared, all through
EDK II's form browser on the setup forms.

Every step waits for the screen it caused: the browser shows its highlight
only as colour (white on black), so moves wait for the highlight to go to
another line, and no key is sent before the screen is complete (see
Board.settle)."""
import re
import time

import pytest

from Emulator.Machine.varstore import GLOBAL_VARIABLE, NV_BS_RT

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"
CREDENTIALS_GUID = "8E0D3B52-16C4-4A9F-B27D-45E91C60A38B"
FACTORY_GUID = "20AB3EB1-3C8F-4A4C-B87E-372426066D97"

HIGHLIGHT = (37, 40)  # white on black
BODY = range(3, 27)  # screen rows between the title box and the key help
PROMPT_COLUMNS = slice(0, 68)  # the help text stands right of these
FRONT_PAGE = r"Esc leaves setup"
MENUS = ("Main", "Security", "Advanced", "UEFI Drivers")


def highlighted(board) -> str:
    """The highlighted line's prompt and value (without the help text)."""
    board.settle()
    runs = board.screen_coloured(*HIGHLIGHT, BODY)
    if not runs:
        return ""
    lines = board.screen_text().splitlines()
    row = runs[0][0]
    return " ".join(lines[row][PROMPT_COLUMNS].split()).lstrip("> ") if row < len(lines) else ""


def wait_screen(board, pattern, timeout=30) -> re.Match:
    """Waits for pattern on the screen as it stands (not in the stream: the
    browser redraws only what changed, a checkbox's "[X]" alone)."""
    deadline = time.monotonic() + timeout
    while True:
        board.settle()
        match = re.search(pattern, board.screen_text())
        if match:
            return match
        if time.monotonic() > deadline:
            raise AssertionError(f"no {pattern!r} on the screen:\n{board.screen_text()}")


def move(board, key):
    """Up or down: one move of the highlight, waited for."""
    before = highlighted(board)
    board.send_key(key)
    deadline = time.monotonic() + 30
    while highlighted(board) == before:
        if time.monotonic() > deadline:
            raise AssertionError(f"{key} did not move the highlight from {before!r}:\n{board.screen_text()}")


def select(board, prompt, limit=60):
    """Moves the highlight down to the line that starts with prompt."""
    for _ in range(limit):
        if highlighted(board).startswith(prompt):
            return
        move(board, "down")
    raise AssertionError(f"no {prompt!r} to highlight:\n{board.screen_text()}")


def open_setup(board):
    board.expect_text(r"Computer Setup", timeout=180)
    board.expect_text(FRONT_PAGE, timeout=30)
    board.settle()


def open_menu(board, menu, shows):
    """From the front page: one of the four formsets; waits for its form."""
    select(board, menu)
    board.send_key("enter")
    wait_screen(board, shows)


def answer(board, text):
    board.send_keys(text)
    board.settle()
    board.send_key("enter")


def save_and_exit(board):
    """Back to the front page, then Main's "Save Changes and Exit"; the
    machine restarts into setup."""
    board.send_key("esc")
    board.expect_text(FRONT_PAGE, timeout=30)
    board.settle()
    open_menu(board, "Main", r"Save Changes and Exit")
    select(board, "Save Changes and Exit")
    board.send_key("enter")
    open_setup(board)


def admin_record(board):
    variable = board.variable("AdminPW", CREDENTIALS_GUID)
    return None if variable is None else variable.data


def test_changed_setting_is_kept_after_save_and_reset(board_factory):
    board = board_factory("setup")
    open_setup(board)
    open_menu(board, "Main", r"Password Feedback Tones\s+\[ \]")
    select(board, "Password Feedback Tones")
    board.send_key("enter")
    wait_screen(board, r"Password Feedback Tones\s+\[X\]")
    select(board, "Save Changes and Exit")
    board.send_key("enter")
    open_setup(board)
    open_menu(board, "Main", r"Password Feedback Tones\s+\[X\]")
    audio = board.variable("ZR_AudioAlert", SETUP_GUID)
    assert audio is not None and audio.data[1] == 1 and audio.attributes == 0x7


def test_admin_password_create_change_and_clear(board_factory):
    board = board_factory("setup")
    open_setup(board)

    open_menu(board, "Security", r"Create BIOS Administrator Password")
    select(board, "Create BIOS Administrator Password")
    board.send_key("enter")
    wait_screen(board, r"Enter BIOS Administrator Password")
    answer(board, "Zr-Secret1")
    wait_screen(board, r"re-enter your password")
    answer(board, "Zr-Secret1")
    save_and_exit(board)
    created = admin_record(board)
    assert created is not None and len(created) == 48
    assert b"Z\0r\0" not in created  # a salted hash, not the text

    open_menu(board, "Security", r"Change BIOS Administrator Password")
    select(board, "Change BIOS Administrator Password")
    board.send_key("enter")
    wait_screen(board, r"type in your old password")
    answer(board, "Zr-Secret1")
    wait_screen(board, r"type in your new password")
    answer(board, "Zr-Secret2")
    wait_screen(board, r"re-enter your password")
    answer(board, "Zr-Secret2")
    save_and_exit(board)
    changed = admin_record(board)
    assert changed is not None and changed != created

    # A wrong old password is refused and changes nothing.
    open_menu(board, "Security", r"Change BIOS Administrator Password")
    select(board, "Change BIOS Administrator Password")
    board.send_key("enter")
    wait_screen(board, r"type in your old password")
    answer(board, "Zr-Secret1")
    wait_screen(board, r"Invalid Password")
    board.send_key("enter")
    wait_screen(board, r"Change BIOS Administrator Password")
    assert admin_record(board) == changed

    # Empty new password and confirmation clear it.
    board.send_key("enter")
    wait_screen(board, r"type in your old password")
    answer(board, "Zr-Secret2")
    wait_screen(board, r"type in your new password")
    board.send_key("enter")
    wait_screen(board, r"re-enter your password")
    board.send_key("enter")
    save_and_exit(board)
    assert admin_record(board) is None


def test_system_information_is_filled_from_smbios(board_factory, tmp_path):
    board = board_factory("setup")
    open_setup(board)
    open_menu(board, "Main", r"System Information")
    select(board, "System Information")
    board.send_key("enter")
    screen = wait_screen(board, r"Product Name\s+ZrBook 840 G9 Notebook PC").string
    board.screendump(tmp_path / "system-information.png")
    for shown in (r"Serial Number\s+5CG2345XYZ", r"SKU Number\s+6F7A1EA#ABA",
                  r"System BIOS\s+Q78 Ver\. 01\.02\.03  11/02/2026", r"Memory Size\s+\d+ MB",
                  r"Processor Type\s+ZR Core Processor", r"Processor Speed\s+2000 MHz"):
        assert re.search(shown, screen), shown

    select(board, "ADVANCED SYSTEM INFORMATION")
    board.send_key("enter")
    screen = wait_screen(board, r"Chassis Asset Tag\s+ASSET-0042").string
    board.screendump(tmp_path / "advanced-system-information.png")
    for shown in (r"Product Family\s+\S+", r"System Board ID\s+8AB8", r"System Board CT Number\s+PKLTEA1SBZ1234",
                  r"Current BIOS Version\s+Q78 Ver\. 01\.02\.03", r"Installation Date of Current\s+\d\d/\d\d/20\d\d"):
        assert re.search(shown, screen), shown
    assert board.variable("BiosInstallDate", SETUP_GUID).attributes == 0x7

    # Further down: the processor (shown only when SMBIOS describes it) and memory.
    board.send_key("pagedown")
    screen = wait_screen(board, r"Memory Speed\s+3200 MHz").string
    board.screendump(tmp_path / "advanced-system-information-2.png")
    for shown in (r"Processor Type\s+ZR Core Processor", r"Processor Speed\s+2000 MHz",
                  r"Processor Stepping\s+[0-9A-F]\s", r"Microcode Revision\s+[1-9A-F][0-9A-F]*\s",
                  r"Bottom-Slot 0\s+1 GB Samsung"):
        assert re.search(shown, screen), shown


def machine_data() -> bytes:
    """ZR_MUD with a serial number and a system UUID (bytes 414 to 429)."""
    data = bytearray(430)
    data[0:8] = "5CG1".encode("utf-16-le")
    data[414:430] = bytes(range(0x10, 0x20))
    return bytes(data)


def test_asset_tag_edited_saved_and_shown(board_factory, tmp_path):
    board = board_factory("setup", setup=lambda run: run.variable("ZR_MUD", FACTORY_GUID, machine_data()))
    open_setup(board)
    open_menu(board, "Main", r"Set Machine Unique Data")
    select(board, "Set Machine Unique Data")
    board.send_key("enter")
    wait_screen(board, r"System IDs")
    select(board, "System IDs")
    board.send_key("enter")
    wait_screen(board, r"Ownership Tag")
    select(board, "Asset Tracking Number")
    board.send_key("enter")
    wait_screen(board, r"Press the space key followed by the enter key")
    board.screendump(tmp_path / "asset-tag-box.png")
    answer(board, "ZR-ASSET-77")
    wait_screen(board, r"Ownership Tag")
    board.send_key("esc")
    wait_screen(board, r"Set Machine Unique Data|System IDs")
    board.send_key("esc")
    wait_screen(board, r"Save Changes and Exit")
    select(board, "Save Changes and Exit")
    board.send_key("enter")
    open_setup(board)

    tags = board.variable("ZR_TAGS", SETUP_GUID)
    assert tags is not None and len(tags.data) == 324
    assert board.variable("ZR_MUD", FACTORY_GUID).data == machine_data()  # other machine data untouched
    assert tags.data[:24].decode("utf-16-le") == "ZR-ASSET-77\0" and not any(tags.data[24:162])
    open_menu(board, "Main", r"System Information")
    select(board, "System Information")
    board.send_key("enter")
    wait_screen(board, r"Asset Tracking Number\s+ZR-ASSET-77")

    # A single space clears the tag again.
    board.send_key("esc")
    wait_screen(board, r"Set Machine Unique Data")
    select(board, "Set Machine Unique Data")
    board.send_key("enter")
    wait_screen(board, r"System IDs")
    select(board, "System IDs")
    board.send_key("enter")
    wait_screen(board, r"Ownership Tag")
    select(board, "Asset Tracking Number")
    board.send_key("enter")
    wait_screen(board, r"Current Setting: ZR-ASSET-77")
    answer(board, " ")
    wait_screen(board, r"Ownership Tag")
    board.send_key("esc")
    wait_screen(board, r"Set Machine Unique Data|System IDs")
    board.send_key("esc")
    wait_screen(board, r"Save Changes and Exit")
    select(board, "Save Changes and Exit")
    board.send_key("enter")
    open_setup(board)
    assert not any(board.variable("ZR_TAGS", SETUP_GUID).data[:162])


def test_smbios_uuid_edited_and_saved(board_factory):
    board = board_factory("setup", setup=lambda run: run.variable("E83D2AA9", FACTORY_GUID, bytes(range(0x10, 0x20))))
    open_setup(board)
    open_menu(board, "Main", r"Set Machine Unique Data")
    select(board, "Set Machine Unique Data")
    board.send_key("enter")
    wait_screen(board, r"SMBIOS UUID")
    select(board, "SMBIOS UUID")
    board.send_key("enter")
    wait_screen(board, r"Current Setting: 101112131415161718191A1B1C1D1E1F")
    answer(board, "00112233445566778899AABBCCDDEEFF")
    wait_screen(board, r"System IDs")
    board.send_key("esc")
    wait_screen(board, r"Save Changes and Exit")
    select(board, "Save Changes and Exit")
    board.send_key("enter")
    open_setup(board)
    assert board.variable("E83D2AA9", FACTORY_GUID).data == bytes.fromhex("00112233445566778899AABBCCDDEEFF")


def confirm(board, form_line, question="Yes"):
    """Main's form_line, then its confirmation form's question."""
    select(board, form_line)
    board.send_key("enter")
    wait_screen(board, r"\bNo\b")
    select(board, question)
    board.send_key("enter")


def test_custom_defaults_saved_and_applied(board_factory):
    board = board_factory("setup")
    open_setup(board)
    open_menu(board, "Main", r"Password Feedback Tones\s+\[ \]")
    select(board, "Password Feedback Tones")
    board.send_key("enter")
    wait_screen(board, r"Password Feedback Tones\s+\[X\]")
    confirm(board, "Save Custom Defaults")
    board.send_key("esc")
    wait_screen(board, r"Password Feedback Tones\s+\[X\]")

    # Off and saved: the stored setting is off, the custom default on.
    select(board, "Password Feedback Tones")
    board.send_key("enter")
    wait_screen(board, r"Password Feedback Tones\s+\[ \]")
    select(board, "Save Changes and Exit")
    board.send_key("enter")
    open_setup(board)
    assert board.variable("ZR_AudioAlert", SETUP_GUID).data[1] == 0

    # Applying the custom defaults restarts with the saved value.
    open_menu(board, "Main", r"Password Feedback Tones\s+\[ \]")
    confirm(board, "Apply Custom Defaults and Exit")
    open_setup(board)
    open_menu(board, "Main", r"Password Feedback Tones\s+\[X\]")
    assert board.variable("ZR_AudioAlert", SETUP_GUID).data[1] == 1


def test_setup_shows_a_later_platform_language(board_factory):
    """French stands after the first four languages of the platform's list: it
    survives the boot (the variable driver maps it to a Lang code) and the
    forms show it, blank lines blank (a text missing in a language shows as
    "!"). The serial terminal drops accented letters, so only plain words
    are looked for."""
    def french(run):
        run.variable("PlatformLang", GLOBAL_VARIABLE, b"fr-FR\0", NV_BS_RT)

    board = board_factory("setup", setup=french)
    open_setup(board)
    open_menu(board, "Main", r"Enregistrer les modifications et quitter")
    screen = board.screen_text()
    assert not re.search(r"^[\s│]*!\s*$", screen, re.M), screen
    assert board.variable("PlatformLang", GLOBAL_VARIABLE).data == b"fr-FR\0"
