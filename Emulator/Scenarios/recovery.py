"""OS recovery: the user asks for a recovery, picks a source in the menu,
the recovery-agent files are read and checked into a RAM disk, and the
board's stand-in for the operating system's recovery agent starts from it,
prints what the firmware published for it and restarts.

The signing key is made for each run with openssl; the manifests are made
with sha256sum and signed with openssl. Nothing of it is committed.
"""
from __future__ import annotations

import base64
import http.server
import os
import pathlib
import socket
import struct
import subprocess
import sys
import threading
import time

from Emulator.Machine import debian_agent
from Emulator.Scenarios import boot_menu

DESCRIPTION = ("OS recovery: the user's request, the source menu, the manifest check, the RAM disk and the "
               "recovery agent stand-in; sources=local,embedded,http or ftp picks the recovery sources.")

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"
OS_RECOVERY_GUID = "B4D7EC15-4C55-44CF-8F08-7DE5C20E4ED0"
INFO_LOG_GUID = "EC8FEB88-B1D1-4F0F-AB9F-86CDB53EA445"

# Upper CMOS byte and bit of the fast-boot flag.
FAST_BOOT_CMOS = 0x6B
FAST_BOOT_FLAG = 0x01

AGENT_PATH = "efi/boot/bootx64.efi"
MANIFEST_HEADER = "ZR recovery manifest\n"

# Image settings handed to the operating system's agent; the password must
# never appear on a screen or in a log.
IMAGE_URL = "http://10.0.2.100/images/os.wim"
IMAGE_USER = "imaging"
IMAGE_PASSWORD = "S3cret-Image-Pass"

# The agent files' network directory, reached through the user network. The
# password holds characters that would change a URL's host or path.
NETWORK_HOST = "10.0.2.100"
AGENT_USER = "agent"
AGENT_PASSWORD = "Fetch:P@ss/w0rd"


def agent_binary(run) -> pathlib.Path:
    return run.code.parent.parent / "X64" / "ZrRecoveryAgent.efi"


def _openssl(*args: str) -> bytes:
    return subprocess.run(["openssl", *args], check=True, capture_output=True).stdout


def make_key(directory: pathlib.Path) -> tuple[pathlib.Path, bytes]:
    """A fresh RSA-2048 key; returns its PEM file and the 256-byte modulus."""
    pem = directory / "recovery-key.pem"
    if not pem.exists():
        _openssl("genrsa", "-out", str(pem), "2048")
    text = _openssl("rsa", "-in", str(pem), "-noout", "-modulus").decode().strip()
    modulus = bytes.fromhex(text.split("=", 1)[1])
    if len(modulus) != 256:
        raise ValueError("the recovery key must be RSA-2048")
    return pem, modulus


def sha256(directory: pathlib.Path, data: bytes) -> str:
    path = directory / "hash-input.bin"
    path.write_bytes(data)
    out = subprocess.run(["sha256sum", str(path)], check=True, capture_output=True).stdout.decode()
    path.unlink()
    return out.split()[0]


def manifest(directory: pathlib.Path, files: dict[str, bytes], *, version: int, wrong_hash: str | None = None,
             extra_lines: str = "") -> bytes:
    """recovery.mft: a header line, the agent version and one line per file."""
    lines = [MANIFEST_HEADER, f"agent_version={version}\n"]
    for path, data in sorted(files.items()):
        digest = sha256(directory, data)
        if path == wrong_hash:
            digest = ("0" if digest[0] != "0" else "1") + digest[1:]
        lines.append(f"{digest}  {path}  {len(data)}\n")
    return ("".join(lines) + extra_lines).encode()


def sign(directory: pathlib.Path, pem: pathlib.Path, data: bytes) -> bytes:
    path = directory / "sign-input.bin"
    path.write_bytes(data)
    signature = _openssl("dgst", "-sha256", "-sign", str(pem), str(path))
    path.unlink()
    return signature


def source_files(run, directory: pathlib.Path, pem: pathlib.Path, *, version: int, bad_signature: bool,
                 wrong_hash: str | None, extra_lines: str = "", bench_mib: int = 0, agent: bytes | None = None) -> dict:
    agent = agent_binary(run).read_bytes() if agent is None else agent
    payload = {AGENT_PATH: agent, "sources/readme.txt": b"recovery agent files\n"}
    # The bench's set: images of at most 64 MiB each, bench_mib in all.
    left, number = bench_mib * 1024 * 1024, 1
    while left > 0:
        size = min(left, 64 * 1024 * 1024)
        payload[f"sources/image{number}.bin"] = os.urandom(size)
        left, number = left - size, number + 1
    text = manifest(directory, payload, version=version, wrong_hash=wrong_hash, extra_lines=extra_lines)
    signature = sign(directory, pem, text)
    if bad_signature:
        signature = bytes([signature[0] ^ 0xFF]) + signature[1:]
    files = dict(payload)
    files["recovery.mft"] = text
    files["recovery.sig"] = signature
    return files


def info_log(size: int = 48) -> bytes:
    return bytes(size)


def settings(*, request: int, policy: int, embedded: bool, update_allowed: bool, fallback: str,
             url: str = "", bench: bool = False) -> str:
    lines = [
        f"request={request}", f"policy={policy:#x}", f"embedded={1 if embedded else 0}",
        f"update-allowed={1 if update_allowed else 0}", f"fallback={fallback}",
        f"image-url={IMAGE_URL}", f"image-user={IMAGE_USER}", f"image-password={IMAGE_PASSWORD}",
        "config-flags=0x5a", "trigger-flags=0x3",
    ]
    if bench:
        lines.append("bench=1")
    if url:
        lines += [f"url={url}", f"user={AGENT_USER}", f"password={AGENT_PASSWORD}"]
    return "\n".join(lines) + "\n"


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class HttpSource:
    """The agent files over HTTP with basic authentication; with drop set,
    the agent itself is cut off after half of it."""

    def __init__(self, files: dict[str, bytes], drop: bool):
        expected = "Basic " + base64.b64encode(f"{AGENT_USER}:{AGENT_PASSWORD}".encode()).decode()
        self.requests: list[str] = []
        source = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                source.requests.append(self.path)
                if self.headers.get("Authorization") != expected:
                    self.send_error(401)
                    return
                name = self.path.removeprefix("/recovery/")
                data = files.get(name)
                if data is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                if drop and name == AGENT_PATH:
                    self.wfile.write(data[:len(data) // 2])
                    self.wfile.flush()
                    self.connection.shutdown(socket.SHUT_RDWR)
                    self.close_connection = True
                    return
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class FtpSource:
    """The agent files over FTP (pyftpdlib), one passive data port; the
    login is the agent's unless given, and may store files with write."""

    def __init__(self, directory: pathlib.Path, files: dict[str, bytes],
                 login: tuple[str, str] = (AGENT_USER, AGENT_PASSWORD), write: bool = False):
        root = directory / "ftp"
        for name, data in files.items():
            path = root / "recovery" / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
        self.port = free_port()
        self.passive_port = free_port()
        self.log = open(directory / "ftp.log", "wb")
        self.process = subprocess.Popen(
            [sys.executable, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", str(self.port), "-d", str(root),
             "-u", login[0], "-P", login[1], "-r", f"{self.passive_port}-{self.passive_port}", *(["-w"] if write else [])],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    self.close()
                    raise RuntimeError("the FTP server did not start") from None
                time.sleep(0.1)

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


def prepare(run, *, sources: str = "local", request: int = 1, network_allowed: bool = False,
            bad_signature: str = "", bad_hash: str = "", versions: str = "", policy: int = 0x3008,
            update_allowed: bool = False, fallback: str = "fail", info_log_size: int = 48,
            pending_trigger: int = 0, os_request: bool = False, malformed: str = "", drop: bool = False,
            boot_failure: bool = False, bench: int = 0, agent: str = ""):
    """sources: comma-separated recovery sources among local, embedded and
    one network directory, http or ftp (which allows network recovery).
    bad_signature / bad_hash / malformed: the sources whose manifest is
    signed wrongly, lists a wrong hash for the agent, or holds a line that is
    no entry. versions: "local=7,embedded=5" gives the agent versions.
    drop: the HTTP server closes the connection halfway through the agent.
    boot_failure: recovery after a boot failure is on, the board is on its
    fast path, and the only disk of the boot order holds no loader.
    bench: MiB of images added to the local set, with the pool meter and
    the copy's floor (make bench).
    agent: "debian" makes the agent Debian's own kernel with a small
    initramfs (fetched by Scripts/setup.sh) in place of the board's agent."""
    chosen = [s for s in sources.split(",") if s]
    network = [s for s in chosen if s in ("http", "ftp")]
    if len(network) > 1:
        raise ValueError("one network directory at most")
    url = f"{network[0]}://{NETWORK_HOST}/recovery" if network else ""
    spoiled_signature = set(filter(None, bad_signature.split(",")))
    spoiled_hash = set(filter(None, bad_hash.split(",")))
    spoiled_lines = set(filter(None, malformed.split(",")))
    version_of = {"local": 7, "embedded": 5, "http": 9, "ftp": 9}
    for item in filter(None, versions.split(",")):
        name, value = item.split("=")
        version_of[name] = int(value)

    directory = run.dir
    pem, modulus = make_key(directory)
    key_file = directory / "recovery-key.bin"
    key_file.write_bytes(modulus)
    run.fw_cfg("opt/zr/recovery/key", file=key_file)
    run.fw_cfg("opt/zr/recovery/settings",
               settings(request=request, policy=policy, embedded="embedded" in chosen, update_allowed=update_allowed,
                        fallback=fallback, url=url, bench=bench > 0))

    agent_image = None
    if agent == "debian":
        agent_image = debian_agent.make_agent(directory)
    elif agent:
        raise ValueError(f"unknown agent {agent}")
    for name in chosen:
        files = source_files(run, directory, pem, version=version_of.get(name, 1),
                             bad_signature=name in spoiled_signature,
                             wrong_hash=AGENT_PATH if name in spoiled_hash else None,
                             extra_lines="this line is no entry\n" if name in spoiled_lines else "",
                             bench_mib=bench if name == "local" else 0, agent=agent_image)
        if name == "local":
            run.disk("local", files, label="QK_EMR", kind="ahci", size_mb=64 + bench + bench // 8)
        elif name == "embedded":
            run.disk("embedded", files, label="ZR_EMR", kind="nvme")
        elif name == "http":
            server = run.server("http", lambda run, files=files: HttpSource(files, drop))
            run.network(forwards={80: server.port})
        elif name == "ftp":
            server = run.server("ftp", lambda run, files=files: FtpSource(directory, files))
            run.network(forwards={21: server.port, server.passive_port: server.passive_port})
        else:
            raise ValueError(f"unknown recovery source {name}")

    # ZrNvr: recovery on, network as asked, boot-failure recovery without
    # a confirmation code when asked.
    network_allowed = network_allowed or bool(network)
    run.variable("ZrNvr", SETUP_GUID, bytes([1, 1 if network_allowed else 0, 1 if boot_failure else 0, 0]))
    if boot_failure:
        run.disk("os", {"README.TXT": b"no loader on this disk\n"}, label="OSDISK", kind="ahci")
        run.variable("ZR_UefiBootOrder", SETUP_GUID, boot_menu.boot_order_record())
        run.model_state(cmos={FAST_BOOT_CMOS: FAST_BOOT_FLAG})
        run.fw_cfg("opt/zr/fast-boot-mode", "1")
    if info_log_size:
        run.variable("OsRecoveryInfoLog", INFO_LOG_GUID, info_log(info_log_size))
    if pending_trigger:
        run.variable("OsRecoveryPendingTrigger", OS_RECOVERY_GUID, bytes([pending_trigger]))
    if os_request:
        run.variable("OsRecoveryNeeded", OS_RECOVERY_GUID, bytes([1]))
    # The RAM disk alone takes 1 GiB.
    run.qemu_args("-m", "2560M")
