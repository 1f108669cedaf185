"""The board's device models, host side.

The models' state lives in a file of the run dir that QEMU shares with the
firmware as the memory of an ivshmem device; qemu_args() gives the QEMU
arguments for it, write_initial_state() prepares it before a boot and
read_state() reads it afterwards.

The layout is the one of Include/BoardModel/BoardStateLayout.h and the GPIO
groups are the rows of Include/BoardModel/GpioGroups.inc: both are read from
those files, so the C++ models and this module cannot drift apart.

Pads are named as the firmware names them: chip id << 24 | group << 16 |
pad number (chip 4 on PCH-LP, 3 on PCH-H); pad_id() builds one.
"""
from __future__ import annotations

import dataclasses
import types
import os
import pathlib
import re

_INCLUDE = pathlib.Path(__file__).resolve().parent / "Include" / "BoardModel"
STATE_FILE = "models.bin"


def _layout() -> dict[str, int]:
    text = (_INCLUDE / "BoardStateLayout.h").read_text(encoding="utf-8")
    return {name: int(value, 0)
            for name, value in re.findall(r"^#define\s+ZR_BOARD_(\w+)\s+(0x[0-9A-Fa-f]+|\d+)\b", text, re.M)}


L = _layout()
SERIES = {"h": L["SERIES_H"], "lp": L["SERIES_LP"]}
_CHIP = {L["SERIES_H"]: 3, L["SERIES_LP"]: 4}
# LPC bridge device ids that the product maps to each series.
LPC_DEVICE_ID = {"lp": 0x9D84, "h": 0xA305}
_INTEL = 0x8086
_P2SB_DEVICE_ID = 0x9D20
_XHCI_DEVICE_ID = 0x9D2F
_CMOS_BANK_SIZES = (128, 256)
_CMOS_CHECKSUM_FIRST, _CMOS_CHECKSUM_LAST, _CMOS_CHECKSUM_HIGH = 0x10, 0x5D, 0x5E
# What the keyboard controller answers to the EC-version command on a fresh board.
DEFAULT_EC_VERSION = b"000100"
# PCR register 0 of root-port port ids 0x80 and 0x81: each port is the function of its own number.
DEFAULT_ROOT_PORT_CONFIG = (0x3210, 0x7654)


@dataclasses.dataclass(frozen=True)
class GpioGroup:
    community: int
    pad_own: int
    pad_cfg_lock: int  # PADCFGLOCKTX at +4, the pair repeating every 8 bytes
    pad_cfg: int       # DW0 of pad 0; pads 16 bytes apart
    pad_count: int


def _groups() -> dict[int, list[GpioGroup]]:
    text = (_INCLUDE / "GpioGroups.inc").read_text(encoding="utf-8")
    number = r"\s*(0x[0-9A-Fa-f]+|\d+)\s*"
    row = re.compile(r"^ZR_BOARD_GPIO_GROUP\(\s*(H|LP)\s*," + ",".join([number] * 5) + r"\)", re.M)
    groups: dict[int, list[GpioGroup]] = {series: [] for series in SERIES.values()}
    for series, *values in row.findall(text):
        groups[SERIES[series.lower()]].append(GpioGroup(*(int(v, 0) for v in values)))
    return groups


GPIO_GROUPS = _groups()


def pad_id(group: int, number: int, pch: str = "lp") -> int:
    return _CHIP[SERIES[pch]] << 24 | group << 16 | number


def _pad(series: int, pad: int) -> tuple[GpioGroup, int]:
    chip, group, number = pad >> 24, (pad >> 16) & 0xFF, pad & 0xFFFF
    groups = GPIO_GROUPS.get(series, [])
    if chip != _CHIP.get(series) or group >= len(groups) or number >= groups[group].pad_count:
        raise ValueError(f"pad 0x{pad:08x} does not exist on this PCH (series {series})")
    return groups[group], number


def _pcr_offset(community: int, offset: int) -> int:
    index = community - L["PCH_PCR_FIRST_COMMUNITY"]
    if not (0 <= index < L["PCH_PCR_COMMUNITIES"]) or not (0 <= offset < L["PCH_PCR_COMMUNITY_SIZE"]):
        raise ValueError(f"no register 0x{offset:x} in community 0x{community:02x}")
    return L["PCH_PCR"] + index * L["PCH_PCR_COMMUNITY_SIZE"] + (offset & ~3)


class _Registers:
    """Pad-level views over the state's bytes."""

    def __init__(self, data: bytearray | bytes):
        self.data = data

    def _get(self, offset: int, size: int) -> int:
        return int.from_bytes(self.data[offset:offset + size], "little")

    def _put(self, offset: int, size: int, value: int) -> None:
        self.data[offset:offset + size] = value.to_bytes(size, "little")

    @property
    def series(self) -> int:
        return self._get(L["PCH_SERIES"], 1)

    def pcr(self, community: int, offset: int) -> int:
        """A dword of the private configuration space."""
        return self._get(_pcr_offset(community, offset), 4)

    def _pad_registers(self, pad: int) -> tuple[GpioGroup, int, int, int]:
        group, number = _pad(self.series, pad)
        lock = group.pad_cfg_lock + 8 * (number // 32)
        return group, number, lock, 1 << (number % 32)

    def pad_dw0(self, pad: int) -> int:
        group, number = _pad(self.series, pad)
        return self.pcr(group.community, group.pad_cfg + 16 * number)

    def pad_locked(self, pad: int) -> bool:
        group, _, lock, bit = self._pad_registers(pad)
        return bool(self.pcr(group.community, lock) & bit)

    def pad_tx_locked(self, pad: int) -> bool:
        group, _, lock, bit = self._pad_registers(pad)
        return bool(self.pcr(group.community, lock + 4) & bit)

    def pad_owner(self, pad: int) -> int:
        group, number = _pad(self.series, pad)
        return (self.pcr(group.community, group.pad_own + 4 * (number // 8)) >> (4 * (number % 8))) & 0x3


class _Writer(_Registers):
    def set_pcr(self, community: int, offset: int, value: int) -> None:
        self._put(_pcr_offset(community, offset), 4, value)

    def update_pcr(self, community: int, offset: int, mask: int, value: int) -> None:
        self.set_pcr(community, offset, self.pcr(community, offset) & ~mask | value & mask)


def fresh_state() -> bytearray:
    """A fresh board, as the models' Reset makes it: header, default devices, no faults."""
    state = _Writer(bytearray(L["FILE_SIZE"]))
    state._put(L["MAGIC"], 4, L["STATE_MAGIC"])
    state._put(L["VERSION"], 2, L["STATE_VERSION"])
    state._put(L["SIZE"], 4, L["STATE_SIZE"])
    state._put(L["CMOS_BANK_SIZE"], 2, 128)
    state._put(L["PCH_SERIES"], 1, SERIES["lp"])
    state._put(L["PCH_LPC_CONFIG"], 2, _INTEL)
    state._put(L["PCH_LPC_CONFIG"] + 2, 2, LPC_DEVICE_ID["lp"])
    state._put(L["PCH_P2SB_CONFIG"], 2, _INTEL)
    state._put(L["PCH_P2SB_CONFIG"] + 2, 2, _P2SB_DEVICE_ID)
    _put_ec_version(state, DEFAULT_EC_VERSION)
    for index, value in enumerate(DEFAULT_ROOT_PORT_CONFIG):
        state._put(L["ROOT_PORT_CONFIG"] + 4 * index, 4, value)
    state._put(L["XHCI_CONFIG"], 2, _INTEL)
    state._put(L["XHCI_CONFIG"] + 2, 2, _XHCI_DEVICE_ID)
    state._put(L["XHCI_CONFIG"] + 4, 1, 0x06)
    state._put(L["XHCI_CONFIG"] + 0x10, 4, L["XHCI_BAR"] | 4)
    state._put(L["XHCI_USB2_PORTS"], 4, 10 << 8)
    return state.data


def _put_ec_version(state: _Writer, version: bytes | str) -> None:
    answer = version.encode("ascii") if isinstance(version, str) else bytes(version)
    if len(answer) > L["KBC_VERSION_LENGTH"]:
        raise ValueError(f"the EC version answer has at most {L['KBC_VERSION_LENGTH']} bytes, not {len(answer)}")
    state.data[L["KBC_VERSION"]:L["KBC_VERSION"] + L["KBC_VERSION_LENGTH"]] = \
        answer.ljust(L["KBC_VERSION_LENGTH"], b"\0")
    state._put(L["KBC_ANSWER_LENGTH"], 1, len(answer))


def initial_state(*, pch: str = "lp", lpc_device_id: int | None = None, p2sb_hidden: bool = False,
                  sideband_busy: bool = False, sideband_error: bool = False,
                  ec_ram: dict[int, int] | None = None, ec_stale_output: int | None = None,
                  ec_input_stuck_full: bool = False, ec_output_never_ready: bool = False,
                  cmos: dict[int, int] | None = None, cmos_bank_size: int = 128,
                  pad_dw0: dict[int, int] | None = None, pad_locks=(), pad_tx_locks=(),
                  pad_owners: dict[int, int] | None = None,
                  pcr: dict[tuple[int, int], int] | None = None,
                  ec_version: bytes | str | None = None, ec_ct_number: str | None = None,
                  pcie_modules: dict[int, tuple[int, int]] | None = None, silent_modules=(),
                  root_port_config: tuple[int, int] | None = None,
                  me: dict | None = None, pd: list[dict] | None = None,
                  pd_handshake_busy: bool = False,
                  xhci_usb2pdo: int = 0, xhci_usb3pdo: int = 0, xhci_usb2_ports: int | None = None,
                  xhci_pdo_locked: bool = False) -> bytearray:
    """The state bytes for these knobs (see write_initial_state)."""
    if pch not in SERIES:
        raise ValueError(f"pch is one of {sorted(SERIES)}, not {pch!r}")
    if cmos_bank_size not in _CMOS_BANK_SIZES:
        raise ValueError(f"cmos_bank_size is 128 or 256, not {cmos_bank_size}")
    state = _Writer(fresh_state())
    state._put(L["PCH_SERIES"], 1, SERIES[pch])
    state._put(L["PCH_LPC_CONFIG"] + 2, 2, LPC_DEVICE_ID[pch] if lpc_device_id is None else lpc_device_id)
    for name, on in (("PCH_P2SB_HIDDEN", p2sb_hidden), ("PCH_FAULT_SIDEBAND_BUSY", sideband_busy),
                     ("PCH_FAULT_SIDEBAND_ERROR", sideband_error), ("EC_FAULT_INPUT_STUCK_FULL", ec_input_stuck_full),
                     ("EC_FAULT_OUTPUT_NEVER_READY", ec_output_never_ready)):
        state._put(L[name], 1, int(bool(on)))
    for address, value in (ec_ram or {}).items():
        state._put(L["EC_RAM"] + _index(address, 256, "EC RAM"), 1, value)
    if ec_stale_output is not None:
        state._put(L["EC_OUTPUT"], 1, ec_stale_output)
        state._put(L["EC_OUTPUT_FULL"], 1, 1)
    if ec_version is not None:
        _put_ec_version(state, ec_version)
    if ec_ct_number is not None:
        ct = ec_ct_number.encode("ascii")
        if not 0 < len(ct) <= L["EC_CT_CAPACITY"]:
            raise ValueError(f"the CT number has 1 to {L['EC_CT_CAPACITY']} characters, not {len(ct)}")
        state.data[L["EC_CT_CHARACTERS"]:L["EC_CT_CHARACTERS"] + len(ct)] = ct
        state._put(L["EC_CT_LENGTH"], 1, len(ct))
    state._put(L["XHCI_USB2PDO"], 4, xhci_usb2pdo)
    state._put(L["XHCI_USB3PDO"], 4, xhci_usb3pdo)
    if xhci_usb2_ports is not None:
        state._put(L["XHCI_USB2_PORTS"], 4, xhci_usb2_ports << 8)
    state._put(L["XHCI_PDO_LOCKED"], 1, int(bool(xhci_pdo_locked)))
    state._put(L["CMOS_BANK_SIZE"], 2, cmos_bank_size)
    for index, value in (cmos or {}).items():
        state._put(L["CMOS_BYTES"] + _index(index, cmos_bank_size, "upper CMOS"), 1, value)
    for (community, offset), value in (pcr or {}).items():
        state.set_pcr(community, offset, value)
    for pad, value in (pad_dw0 or {}).items():
        group, number = _pad(state.series, pad)
        state.set_pcr(group.community, group.pad_cfg + 16 * number, value)
    for pads, delta in ((pad_locks, 0), (pad_tx_locks, 4)):
        for pad in pads:
            group, _, lock, bit = state._pad_registers(pad)
            state.update_pcr(group.community, lock + delta, bit, bit)
    if me is not None:
        _put_me(state, me)
    for index, controller in enumerate(pd or []):
        _put_pd(state, index, controller)
    state._put(L["PD_HANDSHAKE_BUSY"], 1, int(bool(pd_handshake_busy)))
    for pad, owner in (pad_owners or {}).items():
        group, number = _pad(state.series, pad)
        shift = 4 * (number % 8)
        state.update_pcr(group.community, group.pad_own + 4 * (number // 8), 0xF << shift, owner << shift)
    for index, value in enumerate(root_port_config or ()):
        state._put(L["ROOT_PORT_CONFIG"] + 4 * index, 4, value)
    for function, (vid_did, subsystem_id) in (pcie_modules or {}).items():
        function = _index(function, L["ROOT_PORT_FUNCTIONS"], "root port 00:1C")
        state._put(L["ROOT_PORT_MODULE_PRESENT"] + function, 1, 1)
        state._put(L["ROOT_PORT_MODULE_VID_DID"] + 4 * function, 4, vid_did)
        state._put(L["ROOT_PORT_MODULE_SUBSYSTEM"] + 4 * function, 4, subsystem_id)
    for function in silent_modules:
        state._put(L["ROOT_PORT_MODULE_SILENT"] + _index(function, L["ROOT_PORT_FUNCTIONS"], "root port 00:1C"), 1, 1)
    return state.data


_ME_DEFAULTS = {"state": 5, "operation_mode": 0, "status_bit4": False, "status2_bit6": False, "rule": 0,
                "rule_locked": False, "end_status": 0, "end_never": False, "ftpr": (16, 1, 25, 2000),
                "ishc": (5, 4, 3, 21), "sensor_hub": (0, 3)}


def _put_me(state: _Writer, knobs: dict) -> None:
    unknown = set(knobs) - set(_ME_DEFAULTS)
    if unknown:
        raise ValueError(f"unknown ME knobs {sorted(unknown)}; known: {sorted(_ME_DEFAULTS)}")
    me = {**_ME_DEFAULTS, **knobs}
    state._put(L["ME_PRESENT"], 1, 1)
    state._put(L["ME_CURRENT_STATE"], 1, me["state"])
    state._put(L["ME_OPERATION_MODE"], 1, me["operation_mode"])
    state._put(L["ME_STATUS_BITS"], 1, int(bool(me["status_bit4"])) | int(bool(me["status2_bit6"])) << 1)
    state._put(L["ME_LOCAL_UPDATE_RULE"], 1, me["rule"])
    state._put(L["ME_RULE_LOCKED"], 1, int(bool(me["rule_locked"])))
    state._put(L["ME_FAULT_END_STATUS"], 1, me["end_status"])
    state._put(L["ME_FAULT_END_NEVER"], 1, int(bool(me["end_never"])))
    for field, version in (("ME_FTPR", me["ftpr"]), ("ME_ISHC", me["ishc"])):
        for index, value in enumerate(version):
            state._put(L[field] + 2 * index, 2, value)
    state._put(L["ME_SENSOR_HUB_FIRST"], 1, me["sensor_hub"][0])
    state._put(L["ME_SENSOR_HUB_VERSION"], 1, me["sensor_hub"][1])


_PD_DEFAULTS = {"guid": "D4A8C1E2-5B6F-4A70-8C9D-1E2F3A4B5C6D", "name": "USB-C PD Controller", "i2c_address": 0x40,
                "kind": 0, "ec_handshake": False, "single_image": True, "image_state": 2, "device_mode": 0,
                "fault_flash": 0, "silicon_id": 0x2101, "version": (1, 2, 0, 0), "location": (0, 1, 1, 0, 0),
                "module_type": 0}


def _put_pd(state: _Writer, index: int, knobs: dict) -> None:
    import uuid
    if not 0 <= index < L["PD_CONTROLLERS"]:
        raise ValueError(f"the board has at most {L['PD_CONTROLLERS']} PD controllers")
    unknown = set(knobs) - set(_PD_DEFAULTS)
    if unknown:
        raise ValueError(f"unknown PD knobs {sorted(unknown)}; known: {sorted(_PD_DEFAULTS)}")
    pd = {**_PD_DEFAULTS, **knobs}
    base = L["PD_CONTROLLER"] + index * L["PD_CONTROLLER_SIZE"]
    for field, value in (("PRESENT", 1), ("I2C_ADDRESS", pd["i2c_address"]), ("KIND", pd["kind"]),
                         ("EC_HANDSHAKE", int(bool(pd["ec_handshake"]))),
                         ("SINGLE_IMAGE", int(bool(pd["single_image"]))), ("IMAGE_STATE", pd["image_state"]),
                         ("DEVICE_MODE", pd["device_mode"]), ("FAULT_FLASH", pd["fault_flash"]),
                         ("MODULE_TYPE", pd["module_type"])):
        state._put(base + L["PD_" + field], 1, value)
    state._put(base + L["PD_SILICON_ID"], 2, pd["silicon_id"])
    for word, value in enumerate(pd["version"]):
        state._put(base + L["PD_VERSION"] + 2 * word, 2, value)
    state.data[base + L["PD_DEVICE_GUID"]:base + L["PD_DEVICE_GUID"] + 16] = uuid.UUID(pd["guid"]).bytes_le
    name = pd["name"].encode("ascii")[:31]
    state.data[base + L["PD_NAME"]:base + L["PD_NAME"] + 32] = name.ljust(32, b"\0")
    state.data[base + L["PD_LOCATION"]:base + L["PD_LOCATION"] + 5] = bytes(pd["location"])


def _index(index: int, size: int, what: str) -> int:
    if not 0 <= index < size:
        raise ValueError(f"{what} has no byte 0x{index:x}")
    return index


def write_initial_state(path: str | os.PathLike, **knobs) -> None:
    """Writes the models' state for one boot.

    Knobs: pch "lp" (default) or "h", lpc_device_id (overrides the id of the
    series), p2sb_hidden, sideband_busy, sideband_error; ec_ram {address:
    value}, ec_stale_output (a byte left in the EC output buffer),
    ec_input_stuck_full, ec_output_never_ready; cmos {index: value} (raw
    bytes: the checksum stays as given), cmos_bank_size 128 or 256; pad_dw0 {pad: value}, pad_locks and
    pad_tx_locks (pads whose PADCFGLOCK / PADCFGLOCKTX bit is set),
    pad_owners {pad: owner}; pcr {(community, offset): dword};
    ec_version: the keyboard controller's answer to the EC-version command
    0xD7, up to six bytes (str or bytes; default "000100"; fewer bytes, or
    "", leave the controller silent after them); ec_ct_number: the battery's
    CT number (1 to 14 characters) that EC RAM register 0xCF gives one
    character per read, from the first again after the last (unset: 0xCF is
    the plain byte of ec_ram); pcie_modules {function of 00:1C: (VidDid,
    SubsystemId)}: a module in the slot of that root port (vendor and
    subsystem vendor in the low halves), silent_modules: functions whose
    module is present but does not answer (powered off), root_port_config
    (dword of port id 0x80, of 0x81): the function of each root port, 4 bits
    a port (default: port n is function n);
    me: a dict that puts an ME on the board
    (state 5, operation_mode, status_bit4, status2_bit6, rule, rule_locked,
    end_status (an update ends with it), end_never (an update never ends),
    ftpr and ishc versions (4 numbers), sensor_hub (first byte, version));
    pd: a list of dicts, one PD controller each (guid, name, i2c_address,
    kind, ec_handshake, single_image, image_state, device_mode, fault_flash
    (detail code of a failing flash), silicon_id, version (4 numbers),
    location (5 bytes), module_type); pd_handshake_busy: EC RAM 0x65 keeps
    what was written;
    xhci_usb2pdo and xhci_usb3pdo: the
    controller's port-disable overrides, xhci_usb2_ports its USB2 port
    count (default 10), xhci_pdo_locked: the overrides keep no write.
    """
    data = initial_state(**knobs)
    path = pathlib.Path(path)
    temporary = path.with_name(path.name + ".new")
    temporary.write_bytes(data)
    temporary.replace(path)


def set_pcie_module(path: str | os.PathLike, function: int, ids: tuple[int, int] | None) -> None:
    """Puts a module (VidDid, SubsystemId) into the slot of root port 00:1C
    function, or takes it out (None), in a board's state file in place: a
    running board sees it at once, as after swapping the module."""
    function = _index(function, L["ROOT_PORT_FUNCTIONS"], "root port 00:1C")
    vid_did, subsystem_id = ids or (0, 0)
    with open(path, "r+b") as state:
        for offset, size, value in ((L["ROOT_PORT_MODULE_VID_DID"] + 4 * function, 4, vid_did),
                                    (L["ROOT_PORT_MODULE_SUBSYSTEM"] + 4 * function, 4, subsystem_id),
                                    (L["ROOT_PORT_MODULE_SILENT"] + function, 1, 0),
                                    (L["ROOT_PORT_MODULE_PRESENT"] + function, 1, int(ids is not None))):
            state.seek(offset)
            state.write(value.to_bytes(size, "little"))


def set_ec_ram(path: str | os.PathLike, address: int, value: int) -> None:
    """Writes one EC RAM byte in a board's state file in place: a running
    board sees it at once (a lid that closes, a switch that flips)."""
    with open(path, "r+b") as state:
        state.seek(L["EC_RAM"] + _index(address, 256, "EC RAM"))
        state.write(bytes([value & 0xFF]))


def qemu_args(run_dir: str | os.PathLike) -> list[str]:
    """QEMU's arguments for the models' shared memory (a fresh state is
    written when the run has none yet)."""
    path = pathlib.Path(run_dir).resolve() / STATE_FILE
    if not path.exists():
        write_initial_state(path)
    return [
        "-object", f"memory-backend-file,id=zrmodels,share=on,mem-path={path},size={L['FILE_SIZE']}",
        "-device", "ivshmem-plain,memdev=zrmodels,bus=pcie.0,addr=0x10",
        # SMM maps memory above 512 GiB correctly only with 1 GiB pages, and
        # PCI enumeration puts the shared memory there.
        "-cpu", "qemu64,+pdpe1gb",
    ]


class ModelState(_Registers):
    """The models' state as read from the file, with named fields."""

    def __init__(self, data: bytes):
        super().__init__(bytes(data))
        if self._get(L["MAGIC"], 4) != L["STATE_MAGIC"] or self._get(L["VERSION"], 2) != L["STATE_VERSION"]:
            raise ValueError("not a board state of this layout")
        self.size = self._get(L["SIZE"], 4)
        self.ec_ram = self.data[L["EC_RAM"]:L["EC_RAM"] + 256]
        self.ec_output = self._get(L["EC_OUTPUT"], 1)
        self.ec_output_full = bool(self._get(L["EC_OUTPUT_FULL"], 1))
        self.ec_command_writes = self._get(L["EC_COMMAND_WRITES"], 4)
        self.cmos = self.data[L["CMOS_BYTES"]:L["CMOS_BYTES"] + 256]
        self.cmos_bank_size = self._get(L["CMOS_BANK_SIZE"], 2)
        self.pch = {value: name for name, value in SERIES.items()}.get(self.series)
        self.lpc_device_id = self._get(L["PCH_LPC_CONFIG"] + 2, 2)
        self.p2sb_hidden = bool(self._get(L["PCH_P2SB_HIDDEN"], 1))
        self.sideband_count = self._get(L["PCH_SIDEBAND_COUNT"], 4)
        length = min(self._get(L["KBC_ANSWER_LENGTH"], 1), L["KBC_VERSION_LENGTH"])
        self.ec_version = bytes(self.data[L["KBC_VERSION"]:L["KBC_VERSION"] + length])
        self.kbc_phase = self._get(L["KBC_PHASE"], 1)
        self.ec_version_queries = self._get(L["KBC_VERSION_QUERIES"], 4)
        self.ec_ct_next = self._get(L["EC_CT_NEXT"], 1)
        self.root_port_secondary = self.data[L["ROOT_PORT_SECONDARY"]:L["ROOT_PORT_SECONDARY"] + 8]
        self.root_port_slot_implemented = self.data[L["ROOT_PORT_SLOT_IMPLEMENTED"]:
                                                    L["ROOT_PORT_SLOT_IMPLEMENTED"] + 8]
        self.me = types.SimpleNamespace(
            present=bool(self._get(L["ME_PRESENT"], 1)), state=self._get(L["ME_CURRENT_STATE"], 1),
            rule=self._get(L["ME_LOCAL_UPDATE_RULE"], 1),
            ftpr=tuple(self._get(L["ME_FTPR"] + 2 * i, 2) for i in range(4)),
            ishc=tuple(self._get(L["ME_ISHC"] + 2 * i, 2) for i in range(4)),
            sensor_hub_version=self._get(L["ME_SENSOR_HUB_VERSION"], 1),
            pdt=bytes(self.data[L["ME_PDT"]:L["ME_PDT"] + self._get(L["ME_PDT_LENGTH"], 2)]),
            pdt_writes=self._get(L["ME_PDT_WRITES"], 4), refused=self._get(L["ME_REFUSED"], 4),
            full_updates=self._get(L["ME_FULL_UPDATES"], 4), partial_updates=self._get(L["ME_PARTIAL_UPDATES"], 4),
            transfer_open=bool(self._get(L["ME_TRANSFER_OPEN"], 1)),
            interrupted=bool(self._get(L["ME_INTERRUPTED"], 1)),
            received=bytes(self.data[L["ME_RECEIVED"]:L["ME_RECEIVED"] + min(self._get(L["ME_TRANSFER_TOTAL"], 4),
                                                                             L["ME_IMAGE_CAPACITY"])]))
        self.pd = []
        for index in range(L["PD_CONTROLLERS"]):
            base = L["PD_CONTROLLER"] + index * L["PD_CONTROLLER_SIZE"]
            if self._get(base + L["PD_PRESENT"], 1):
                self.pd.append(types.SimpleNamespace(
                    version=tuple(self._get(base + L["PD_VERSION"] + 2 * i, 2) for i in range(4)),
                    image_state=self._get(base + L["PD_IMAGE_STATE"], 1),
                    flashes=self._get(base + L["PD_FLASHES"], 4), attempts=self._get(base + L["PD_ATTEMPTS"], 4)))
        count = self._get(L["PD_HANDSHAKE_COUNT"], 1)
        log = self.data[L["PD_HANDSHAKES"]:L["PD_HANDSHAKES"] + L["PD_HANDSHAKE_LOG"]]
        self.pd_handshakes = [log[i % L["PD_HANDSHAKE_LOG"]] for i in range(max(0, count - L["PD_HANDSHAKE_LOG"]), count)]
        self.xhci_usb2pdo = self._get(L["XHCI_USB2PDO"], 4)
        self.xhci_usb3pdo = self._get(L["XHCI_USB3PDO"], 4)
        self.xhci_pdo_writes = self._get(L["XHCI_PDO_WRITES"], 4)
        self.xhci_pulses = self._get(L["XHCI_PULSES"], 4)

    @property
    def cmos_checksum(self) -> int:
        """The stored checksum of upper CMOS 0x10..0x5D (big-endian at 0x5E)."""
        return int.from_bytes(self.cmos[_CMOS_CHECKSUM_HIGH:_CMOS_CHECKSUM_HIGH + 2], "big")

    @property
    def cmos_checksum_valid(self) -> bool:
        return self.cmos_checksum == sum(self.cmos[_CMOS_CHECKSUM_FIRST:_CMOS_CHECKSUM_LAST + 1]) & 0xFFFF


def read_state(path: str | os.PathLike) -> ModelState:
    return ModelState(pathlib.Path(path).read_bytes())
