"""Remote diagnostics: the settings of the remote-diagnostics page as the
setup forms store them, with a run at the next boot or on a schedule."""
from __future__ import annotations

import struct

DESCRIPTION = ("Remote diagnostics: settings with an upload URL; run_once=1 runs the diagnostics at the next "
               "boot, schedule=daily|weekly|monthly with last_run=<seconds ago|never> runs them by the clock.")

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"
SETTINGS_NAME = "ZrRemoteDiagnosticsSettings"
RESULT_NAME = "ZrRemoteDiagnosticsLastExecutionData"
SETTINGS_SIZE = 2053
RESULT_SIZE = 274
FREQUENCIES = {"daily": 0, "weekly": 1, "monthly": 2}
NEVER = 0xFFFFFFFFFFFFFFFF


def text_field(text: str) -> bytes:
    """A CHAR16[256] field, terminated inside it."""
    data = text.encode("utf-16-le")
    if len(data) > 510:
        raise ValueError("text fields hold 255 characters")
    return data.ljust(512, b"\0")


def settings(upload_url: str = "", download_url: str = "", user: str = "", password: str = "",
             scheduled: bool = False, frequency: int = 0, run_once: bool = False) -> bytes:
    record = (text_field(upload_url) + bytes([1 if download_url else 0]) + text_field(download_url)
              + bytes([1 if scheduled else 0, frequency]) + text_field(user) + text_field(password)
              + bytes([1 if upload_url.startswith(("smtp://", "smtps://")) else 0, 1 if run_once else 0]))
    assert len(record) == SETTINGS_SIZE
    return record


def result(status: int, seconds: int, text: str = "") -> bytes:
    record = struct.pack("<QQ", status, seconds) + text.encode("utf-16-le").ljust(258, b"\0")
    assert len(record) == RESULT_SIZE
    return record


def parse_result(data: bytes) -> tuple[int, int, str]:
    status, seconds = struct.unpack_from("<QQ", data)
    text = data[16:RESULT_SIZE].decode("utf-16-le").split("\0", 1)[0]
    return status, seconds, text


def prepare(run, upload_url="ftp://10.0.2.2/logs", download_url="", user="", password="", run_once="0",
            schedule="", last_run="never", now=""):
    frequency = FREQUENCIES.get(schedule, 0)
    run.variable(SETTINGS_NAME, SETUP_GUID,
                 settings(upload_url, download_url, user, password, bool(schedule), frequency, run_once == "1"))
    if schedule:
        if last_run == "never":
            seconds = NEVER
        else:
            import time
            seconds = int(now or time.time()) - int(last_run)
        run.variable(RESULT_NAME, SETUP_GUID, result(0, seconds))
