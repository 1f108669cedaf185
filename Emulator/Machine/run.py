"""The prepared machine: a run directory with everything one boot needs.

A scenario fills a Run (variables, disks, fw_cfg items, device-model knobs,
servers, QEMU extras); argv() then seals it (writes the variables into the
run's copy of the variable flash and the models' initial state) and gives
the QEMU command line. Nothing here starts QEMU itself.
"""
from __future__ import annotations

import fcntl
import importlib
import os
import pathlib
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import uuid

from . import disks as _disks
from . import varstore

REPO = pathlib.Path(__file__).resolve().parents[2]
QEMU = "qemu-system-x86_64"
BOARD_MODELS = "Emulator.DeviceModels.board"
SETUP_VARIABLE_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"
# Unix socket paths are limited to 108 bytes; deeper run dirs keep their
# sockets in a short temporary folder instead.
_SOCKET_PATH_MAX = 100
_KVM_CHECK_EXTENSION = 0xAE03
_KVM_CAP_X86_SMM = 117


class MachineError(RuntimeError):
    """The machine cannot be prepared; the message says what is missing."""


def build_dir() -> pathlib.Path:
    return pathlib.Path(os.environ.get("ZR_BUILD") or REPO / "Build").resolve()


def firmware_dir(build: pathlib.Path | None = None) -> pathlib.Path:
    return (build or build_dir()) / "ws" / "Build" / "ZrBoard" / "DEBUG_GCC5" / "FV"


def kvm_usable() -> bool:
    """True when /dev/kvm opens and its KVM runs System Management Mode,
    which the board's SMM needs (nested hypervisors often lack it)."""
    try:
        fd = os.open("/dev/kvm", os.O_RDWR)
    except OSError:
        return False
    try:
        return fcntl.ioctl(fd, _KVM_CHECK_EXTENSION, _KVM_CAP_X86_SMM) > 0
    except OSError:
        return False
    finally:
        os.close(fd)


def board_models():
    """The device-model module, or None while the board has none."""
    try:
        return importlib.import_module(BOARD_MODELS)
    except ModuleNotFoundError as error:
        if error.name in (BOARD_MODELS, "Emulator.DeviceModels"):
            return None
        raise


class Run:
    def __init__(self, scenario: str, build: pathlib.Path | None = None):
        self.scenario = scenario
        build = build or build_dir()
        firmware = firmware_dir(build)
        self.code = firmware / "OVMF_CODE.fd"
        template = firmware / "OVMF_VARS.fd"
        if not self.code.is_file() or not template.is_file():
            raise MachineError(f"no board firmware in {firmware}: 'make firmware' builds it")
        runs = build / "runs"
        runs.mkdir(parents=True, exist_ok=True)
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix=f"{scenario}-{time.strftime('%H%M%S')}-", dir=runs))
        self.vars_path = self.dir / "vars.fd"
        shutil.copyfile(template, self.vars_path)
        self.serial_log = self.dir / "serial.log"
        self.debug_log = self.dir / "debug.log"
        self.models_path = self.dir / "models.bin"
        self._socket_dir: pathlib.Path | None = None
        self.qmp_path = self._socket("qmp.sock")
        self.disks: dict[str, _disks.Disk] = {}
        self._usb_devices: list[str] = []
        self._fw_cfg: list[str] = []
        self._variables: list[tuple[str, uuid.UUID, bytes, int]] = []
        self._knobs: dict = {}
        self._servers: list = []
        self._extra: list[str] = []
        self._networks: list[list[str]] = []
        self._tpm: subprocess.Popen | None = None
        self._tpm_socket: pathlib.Path | None = None
        self._cpus = 2
        self._sealed = False

    def _socket(self, name: str) -> pathlib.Path:
        path = self.dir / name
        if len(str(path)) <= _SOCKET_PATH_MAX:
            return path
        if self._socket_dir is None:
            self._socket_dir = pathlib.Path(tempfile.mkdtemp(prefix="zr-"))
            (self.dir / "sockets").symlink_to(self._socket_dir)
        return self._socket_dir / name

    # -- what scenarios call ----------------------------------------------

    def fw_cfg(self, name: str, text: str | None = None, *, file: str | os.PathLike | None = None) -> None:
        """A QEMU fw_cfg item ("opt/..."), from text or from a host file."""
        if (text is None) == (file is None):
            raise MachineError(f"fw_cfg {name}: give either text or file")
        if not name.startswith("opt/") or "," in name:
            raise MachineError(f"fw_cfg {name}: names start with 'opt/' and hold no comma")
        if text is not None:
            if "," in text:
                # QEMU's option syntax doubles commas inside a value.
                text = text.replace(",", ",,")
            self._fw_cfg += ["-fw_cfg", f"name={name},string={text}"]
        else:
            self._fw_cfg += ["-fw_cfg", f"name={name},file={os.fspath(file)}"]

    def disk(self, name: str, files: dict | None = None, *, label: str = "ZRDISK", kind: str = "usb",
             table: str = "gpt", size_mb: int = 64, esp: bool = False) -> _disks.Disk:
        """A FAT volume in its own image, attached as a USB stick, SATA or NVMe disk."""
        if name in self.disks:
            raise MachineError(f"disk {name} is already attached")
        disk = _disks.build(self.dir, name, files=files or {}, label=label, kind=kind, table=table,
                            size_mb=size_mb, esp=esp)
        self.disks[name] = disk
        return disk

    def usb_device(self, device: str, port: int, *backend: str) -> None:
        """A QEMU USB device ("usb-serial,chardev=x") on QEMU's USB port port
        (1..4), with the -chardev... arguments of its backend. The xHCI
        controller lists its USB 3 ports first: a device that runs at super
        speed is on root port port - 1, any other on root port port + 3."""
        self._usb_devices += [*backend, "-device", f"{device},bus=zr-xhci.0,port={port}"]

    def variable(self, name: str, guid: uuid.UUID | str, data: bytes,
                 attributes: int = varstore.NV_BS_RT) -> None:
        """A UEFI variable present in the flash before the first boot."""
        self._variables.append((name, uuid.UUID(str(guid)), bytes(data), attributes))

    def model_state(self, **knobs) -> None:
        """Knobs of the board's device models for their initial state."""
        self._knobs.update(knobs)

    def server(self, name: str, start):
        """Starts a test server for this run: start(run) returns an object
        with close(), listening on 127.0.0.1 only. It is closed with the run."""
        handle = start(self)
        self._servers.append((name, handle))
        return handle

    def network(self, *, model: str = "virtio-net-pci", forwards: dict[int, int] | None = None,
                guest_address: str = "10.0.2.100") -> None:
        """A NIC on QEMU's user network, cut off from the outside: the guest
        reaches only guest_address:port, forwarded to 127.0.0.1:host_port."""
        index = len(self._networks)
        netdev = f"user,id=net{index},restrict=on"
        for guest_port, host_port in sorted((forwards or {}).items()):
            # One relay process per guest connection (a chardev would carry one only).
            relay = f"{sys.executable} {pathlib.Path(__file__).with_name('tcp_relay.py')} {host_port}"
            netdev += f",guestfwd=tcp:{guest_address}:{guest_port}-cmd:{relay}"
        self._networks.append(["-netdev", netdev, "-device", f"{model},netdev=net{index}"])

    def processors(self, count: int) -> None:
        """The number of processors (2 unless a scenario asks for more)."""
        if count < 1:
            raise MachineError(f"processors: {count} is not a processor count")
        self._cpus = count

    def qemu_args(self, *args: str) -> None:
        self._extra += [str(a) for a in args]

    def tpm(self) -> None:
        """A TPM 2.0 (swtpm) whose state lives in the run dir."""
        if self._tpm is not None:
            return
        state = self.dir / "tpm"
        state.mkdir(exist_ok=True)
        self._tpm_socket = self._socket("swtpm.sock")
        try:
            self._tpm = subprocess.Popen(
                ["swtpm", "socket", "--tpm2", "--tpmstate", f"dir={state}",
                 "--ctrl", f"type=unixio,path={self._tpm_socket}", "--log", f"file={self.dir / 'swtpm.log'}",
                 "--terminate"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        except FileNotFoundError:
            raise MachineError("swtpm is missing (Scripts/setup.sh installs it)") from None
        deadline = time.monotonic() + 10
        while not self._tpm_socket.exists():
            if self._tpm.poll() is not None or time.monotonic() > deadline:
                raise MachineError(f"swtpm did not start, see {self.dir / 'swtpm.log'}")
            time.sleep(0.02)

    # -- sealing and the command line ---------------------------------------

    def seal(self) -> None:
        """Writes the variables and the models' initial state; once."""
        if self._sealed:
            return
        self._sealed = True
        if not any(name == "ZrClickPadVidPid" for name, *_ in self._variables):
            # The notebook's touchpad as its platform reports it: without it the
            # touchpad updater would find work pending on every boot.
            self.variable("ZrClickPadVidPid", SETUP_VARIABLE_GUID, struct.pack("<HH", 0x3148, 0x04F3))
        if self._variables:
            store = varstore.VarStore.load(self.vars_path)
            for name, guid, data, attributes in self._variables:
                store.set(name, guid, data, attributes)
            store.save(self.vars_path)
        models = board_models()
        if models is not None:
            models.write_initial_state(self.models_path, **self._knobs)
        elif self._knobs:
            print(f"[machine] no device models on this board; knobs ignored: {sorted(self._knobs)}", file=sys.stderr)

    def argv(self, *, console: str = "stdio", display: str = "none") -> list[str]:
        """QEMU's command line. console "stdio" puts the serial port alone on
        standard I/O; "mux" shares it with the monitor (Ctrl-A C, Ctrl-A X)."""
        self.seal()
        accel = "kvm" if kvm_usable() else "tcg"
        chardev = f"stdio,id=console,signal=off,logfile={self.serial_log}"
        argv = [
            QEMU, "-name", f"zr-{self.scenario}",
            "-machine", f"q35,smm=on,accel={accel}",
            "-global", "driver=cfi.pflash01,property=secure,value=on",
            "-drive", f"if=pflash,format=raw,unit=0,file={self.code},readonly=on",
            "-drive", f"if=pflash,format=raw,unit=1,file={self.vars_path}",
            "-smp", str(self._cpus), "-m", "1G",
            # Only the devices asked for: no default CD-ROM, NIC or floppy.
            "-nodefaults", "-vga", "std",
            "-display", display,
            "-chardev", chardev + (",mux=on" if console == "mux" else ""),
            "-serial", "chardev:console",
            *(["-mon", "chardev=console,mode=readline"] if console == "mux" else ["-monitor", "none"]),
            "-debugcon", f"file:{self.debug_log}", "-global", "isa-debugcon.iobase=0x402",
            "-qmp", f"unix:{self.qmp_path},server=on,wait=off",
        ]
        argv += self._fw_cfg
        argv += self._disk_args()
        if self._networks:
            for net in self._networks:
                argv += net
        else:
            argv += ["-nic", "none"]
        if self._tpm_socket is not None:
            argv += ["-chardev", f"socket,id=chrtpm,path={self._tpm_socket}",
                     "-tpmdev", "emulator,id=tpm0,chardev=chrtpm", "-device", "tpm-tis,tpmdev=tpm0"]
        models = board_models()
        if models is not None:
            argv += [str(a) for a in models.qemu_args(self.dir)]
        argv += self._extra
        (self.dir / "qemu.cmd").write_text(shlex.join(argv) + "\n")
        return argv

    def _disk_args(self) -> list[str]:
        args: list[str] = []
        sata_port = 0
        if self._usb_devices or any(d.kind == "usb" for d in self.disks.values()):
            args += ["-device", "qemu-xhci,id=zr-xhci", *self._usb_devices]
        for disk in self.disks.values():
            drive = f"disk-{disk.name}"
            args += ["-drive", f"if=none,id={drive},format=raw,file={disk.path}"]
            if disk.kind == "usb":
                args += ["-device", f"usb-storage,bus=zr-xhci.0,drive={drive},removable=on"]
            elif disk.kind == "ahci":
                args += ["-device", f"ide-hd,drive={drive},bus=ide.{sata_port}"]
                sata_port += 1
            else:
                args += ["-device", f"nvme,drive={drive},serial=zr-{disk.name}"]
        return args

    # -- after the run -------------------------------------------------------

    def variables(self) -> list[varstore.Variable]:
        return varstore.VarStore.load(self.vars_path).variables()

    def close(self) -> None:
        """Closes the run's servers and its TPM; the run dir stays."""
        while self._servers:
            _, handle = self._servers.pop()
            handle.close()
        if self._tpm is not None:
            if self._tpm.poll() is None:
                self._tpm.terminate()
                try:
                    self._tpm.wait(5)
                except subprocess.TimeoutExpired:
                    self._tpm.kill()
                    self._tpm.wait()
            self._tpm = None
        if self._socket_dir is not None:
            shutil.rmtree(self._socket_dir, ignore_errors=True)
            self._socket_dir = None
