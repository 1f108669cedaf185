"""Remote diagnostics: the settings of the remote-diagnostics page as the
setup forms store them, with a run at the next boot, on a schedule or from
the setup question. With servers, the board reaches an HTTP server that has
the diagnostics archive and takes form uploads at /upload, and an FTP server
for the logs, both at 10.0.2.100 through the user network.

The archive holds the board's stand-in for the diagnostics application, its
detached signature (openssl, with a key made for each run: nothing of it is
committed) and its test list, in GNU tar's format (Python's tarfile).
"""
from __future__ import annotations

import base64
import http.server
import io
import pathlib
import struct
import tarfile
import threading

from Emulator.Scenarios import recovery, setup

DESCRIPTION = ("Remote diagnostics: a run at this boot (run_once=1, the default), by the clock "
               "(run_once=0 schedule=daily|weekly|monthly last_run=<seconds ago|never>) or from setup (setup=1); "
               "servers=http,ftp (the default; none: no network), upload=ftp|http|<url>, "
               "archive=signed|unsigned|badsig|broken.")

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"
SETTINGS_NAME = "ZrRemoteDiagnosticsSettings"
RESULT_NAME = "ZrRemoteDiagnosticsLastExecutionData"
SETTINGS_SIZE = 2053
RESULT_SIZE = 274
FREQUENCIES = {"daily": 0, "weekly": 1, "monthly": 2}
NEVER = 0xFFFFFFFFFFFFFFFF

HOST = "10.0.2.100"
DOWNLOAD_URL = f"http://{HOST}/diags/SysDiags.tar"
UPLOADS = {"ftp": f"ftp://{HOST}/logs", "http": f"http://{HOST}/upload"}
# The identity QEMU gives SMBIOS: the log names carry serial and SKU.
SERIAL = "5CG2345XYZ"
SKU = "6F7A1EA#ABA"
APP = "SysDiags.efi"
TESTS = b"memory\nstorage\nbattery\n"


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


def app_binary(run) -> pathlib.Path:
    return run.code.parent.parent / "X64" / "ZrDiagnosticsApp.efi"


def make_archive(run, kind: str) -> bytes:
    """The diagnostics archive: signed (good), unsigned, badsig (one bit of
    the signature flipped) or broken (no TAR archive at all)."""
    if kind == "broken":
        return b"This is no archive, only text that claims to be one.\n" * 40
    directory = run.dir
    pem, modulus = recovery.make_key(directory)
    key_file = directory / "diagnostics-key.bin"
    key_file.write_bytes(modulus)
    run.fw_cfg("opt/zr/diagnostics/key", file=key_file)
    app = app_binary(run).read_bytes()
    members = {APP: app, "SysDiags.cfg": TESTS}
    if kind != "unsigned":
        signature = recovery.sign(directory, pem, app)
        if kind == "badsig":
            signature = bytes([signature[0] ^ 0x01]) + signature[1:]
        members["SysDiags.sig"] = signature
    packed = io.BytesIO()
    with tarfile.open(fileobj=packed, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, data in members.items():
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mode = 0o644
            tar.addfile(info, io.BytesIO(data))
    return packed.getvalue()


def multipart_file(content_type: str, body: bytes) -> tuple[str, bytes] | None:
    """The one file of a multipart/form-data body: (file name, data)."""
    marker = "boundary="
    if not content_type.startswith("multipart/form-data") or marker not in content_type:
        return None
    boundary = b"--" + content_type.split(marker, 1)[1].strip().strip('"').encode()
    for part in body.split(boundary)[1:]:
        if part.startswith(b"--"):
            break
        head, _, data = part.partition(b"\r\n\r\n")
        for line in head.decode("latin-1").split("\r\n"):
            if line.lower().startswith("content-disposition:") and 'filename="' in line:
                name = line.split('filename="', 1)[1].split('"', 1)[0]
                return name, data.removesuffix(b"\r\n")
    return None


class HttpServer:
    """The archive at /diags/SysDiags.tar; form uploads to /upload land in
    the run's uploads folder under their file names. With a user, uploads
    must bring its basic credentials."""

    def __init__(self, directory: pathlib.Path, data: bytes, user: str, password: str):
        self.uploads = directory / "uploads"
        self.uploads.mkdir(exist_ok=True)
        self.requests: list[tuple[str, str]] = []
        expected = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode() if user else None
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def allowed(self, login: bool = False) -> bool:
                server.requests.append((self.command, self.path))
                if login and expected is not None and self.headers.get("Authorization") != expected:
                    self.send_error(401)
                    return False
                return True

            def do_GET(self):
                if not self.allowed():
                    return
                if self.path != "/diags/SysDiags.tar":
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def do_POST(self):
                if not self.allowed(login=True):
                    return
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                found = multipart_file(self.headers.get("Content-Type", ""), body)
                if self.path != "/upload" or found is None or "/" in found[0] or found[0] in ("", ".", ".."):
                    self.send_error(400)
                    return
                (server.uploads / found[0]).write_bytes(found[1])
                self.send_response(201)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def prepare(run, upload="ftp", download_url=DOWNLOAD_URL, user="", password="", run_once="1", schedule="",
            last_run="never", now="", servers="http,ftp", archive="signed", setup_at_boot="0"):
    """upload: ftp, http or a URL of its own. user/password: the upload
    login (the FTP server takes it, or "ftp"/"ftp" when none is set)."""
    upload_url = UPLOADS.get(upload, upload)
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
    for table in setup.SMBIOS:
        run.qemu_args("-smbios", table)
    if setup_at_boot == "1":
        run.fw_cfg("opt/zr/setup-at-boot", "yes")

    chosen = [s for s in servers.split(",") if s and s != "none"]
    forwards = {}
    if "http" in chosen:
        data = make_archive(run, archive)
        web = run.server("http", lambda run: HttpServer(run.dir, data, user if upload == "http" else "",
                                                        password if upload == "http" else ""))
        forwards[80] = web.port
    if "ftp" in chosen:
        (run.dir / "ftp" / "logs").mkdir(parents=True, exist_ok=True)
        login = (user, password) if user else ("ftp", "ftp")
        ftp = run.server("ftp", lambda run: recovery.FtpSource(run.dir, {}, login=login, write=True))
        forwards[21] = ftp.port
        forwards[ftp.passive_port] = ftp.passive_port
    if forwards:
        run.network(forwards=forwards, guest_address=HOST)
