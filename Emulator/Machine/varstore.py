"""Reads and writes UEFI variables in a copy of OVMF's variable flash.

The flash starts with a firmware volume header, then the variable store
header, then the variable records, each header on a 4-byte boundary:

    FV header      ZeroVector, FileSystemGuid, FvLength, "_FVH", ...,
                   HeaderLength at 0x30
    store header   Signature GUID (authenticated or plain records), Size,
                   Format 0x5A, State 0xFE
    record         StartId 0x55AA, State, Reserved, Attributes,
                   [MonotonicCount, TimeStamp, PubKeyIndex,]  (authenticated)
                   NameSize, DataSize, VendorGuid, name (UTF-16 with NUL), data

A record is live when its State is 0x3F (added). One whose update was cut
short keeps State 0x3E (added, in deleted transition) and is live only while
no added copy of the same variable exists. Everything is checked against
the image's size before use; a damaged image raises VarStoreError.
"""
from __future__ import annotations

import dataclasses
import struct
import uuid

NON_VOLATILE = 0x1
BOOTSERVICE_ACCESS = 0x2
RUNTIME_ACCESS = 0x4
TIME_BASED_AUTHENTICATED_WRITE_ACCESS = 0x20
NV_BS_RT = NON_VOLATILE | BOOTSERVICE_ACCESS | RUNTIME_ACCESS
NV_BS = NON_VOLATILE | BOOTSERVICE_ACCESS
BS_RT = BOOTSERVICE_ACCESS | RUNTIME_ACCESS

GLOBAL_VARIABLE = uuid.UUID("8BE4DF61-93CA-11D2-AA0D-00E098032B8C")

_FV_SIGNATURE = b"_FVH"
_FV_HEADER_LENGTH_AT = 0x30
_STORE_HEADER = struct.Struct("<16sIBBHI")
_AUTHENTICATED_STORE = uuid.UUID("AAF32C78-947B-439A-A180-2E144EC37792")
_PLAIN_STORE = uuid.UUID("DDCF3616-3275-4164-98B6-FE85707FFE7D")
_STORE_FORMATTED = 0x5A
_STORE_HEALTHY = 0xFE

_START_ID = 0x55AA
_ADDED = 0x3F
_IN_DELETED_TRANSITION = 0xFE
_DELETED = 0xFD
# StartId, State, Reserved, Attributes, MonotonicCount, TimeStamp, PubKeyIndex,
# NameSize, DataSize, VendorGuid.
_AUTHENTICATED_RECORD = struct.Struct("<HBBIQ16sIII16s")
# StartId, State, Reserved, Attributes, NameSize, DataSize, VendorGuid.
_PLAIN_RECORD = struct.Struct("<HBBIII16s")


class VarStoreError(ValueError):
    """The image is not a variable flash this module understands."""


@dataclasses.dataclass(frozen=True)
class Variable:
    name: str
    guid: uuid.UUID
    attributes: int
    data: bytes


def _align4(offset: int) -> int:
    return (offset + 3) & ~3


def _guid(value: uuid.UUID | str) -> uuid.UUID:
    return value if isinstance(value, uuid.UUID) else uuid.UUID(value)


@dataclasses.dataclass
class _Record:
    offset: int
    state: int
    variable: Variable
    end: int  # first byte after the record's data


class VarStore:
    """A variable flash image held in memory; save() writes it back."""

    def __init__(self, image: bytes):
        self.image = bytearray(image)
        self._store_start, self._store_end, self._authenticated = self._parse_headers()

    @classmethod
    def load(cls, path) -> "VarStore":
        with open(path, "rb") as f:
            return cls(f.read())

    def save(self, path) -> None:
        with open(path, "r+b") as f:
            f.write(self.image)

    # -- reading ---------------------------------------------------------

    def _parse_headers(self) -> tuple[int, int, bool]:
        image = self.image
        if len(image) < _FV_HEADER_LENGTH_AT + 2 or image[0x28:0x2C] != _FV_SIGNATURE:
            raise VarStoreError("no firmware volume header")
        fv_header_length = struct.unpack_from("<H", image, _FV_HEADER_LENGTH_AT)[0]
        store_at = fv_header_length
        if store_at + _STORE_HEADER.size > len(image):
            raise VarStoreError("variable store header lies past the image")
        signature, size, fmt, state, _, _ = _STORE_HEADER.unpack_from(image, store_at)
        signature = uuid.UUID(bytes_le=signature)
        if signature == _AUTHENTICATED_STORE:
            authenticated = True
        elif signature == _PLAIN_STORE:
            authenticated = False
        else:
            raise VarStoreError(f"unknown variable store signature {signature}")
        if fmt != _STORE_FORMATTED or state != _STORE_HEALTHY:
            raise VarStoreError("variable store is not formatted and healthy")
        if size < _STORE_HEADER.size or store_at + size > len(image):
            raise VarStoreError("variable store size leaves the image")
        return _align4(store_at + _STORE_HEADER.size), store_at + size, authenticated

    def _records(self) -> tuple[list[_Record], int]:
        """All records in order, and the offset where the next one would go."""
        layout = _AUTHENTICATED_RECORD if self._authenticated else _PLAIN_RECORD
        records = []
        offset = self._store_start
        while offset + layout.size <= self._store_end:
            fields = layout.unpack_from(self.image, offset)
            if fields[0] != _START_ID:
                break
            state, attributes = fields[1], fields[3]
            name_size, data_size, guid = fields[-3], fields[-2], fields[-1]
            name_at = offset + layout.size
            data_at = name_at + name_size
            end = data_at + data_size
            if end > self._store_end or name_size % 2 != 0:
                raise VarStoreError(f"variable record at {offset:#x} leaves the store")
            name = self.image[name_at:data_at].decode("utf-16-le").split("\0", 1)[0]
            variable = Variable(name, uuid.UUID(bytes_le=guid), attributes, bytes(self.image[data_at:end]))
            records.append(_Record(offset, state, variable, end))
            offset = _align4(end)
        return records, offset

    def _live(self) -> list[_Record]:
        records, _ = self._records()
        added = {(r.variable.name, r.variable.guid) for r in records if r.state == _ADDED}
        live = []
        for record in records:
            key = (record.variable.name, record.variable.guid)
            if record.state == _ADDED or (record.state == _ADDED & _IN_DELETED_TRANSITION and key not in added):
                live.append(record)
        return live

    def variables(self) -> list[Variable]:
        return [r.variable for r in self._live()]

    def get(self, name: str, guid: uuid.UUID | str) -> Variable | None:
        guid = _guid(guid)
        for variable in self.variables():
            if variable.name == name and variable.guid == guid:
                return variable
        return None

    # -- writing ---------------------------------------------------------

    def set(self, name: str, guid: uuid.UUID | str, data: bytes, attributes: int = NV_BS_RT) -> None:
        """Adds the variable after the last record and retires any older copy."""
        guid = _guid(guid)
        if not name or "\0" in name:
            raise ValueError("a variable needs a name without NUL characters")
        if not attributes & NON_VOLATILE:
            raise ValueError(f"{name}: only non-volatile variables live in the flash")
        encoded_name = (name + "\0").encode("utf-16-le")
        if self._authenticated:
            header = _AUTHENTICATED_RECORD.pack(_START_ID, _ADDED, 0, attributes, 0, bytes(16), 0,
                                                len(encoded_name), len(data), guid.bytes_le)
        else:
            header = _PLAIN_RECORD.pack(_START_ID, _ADDED, 0, attributes, len(encoded_name), len(data), guid.bytes_le)
        record = header + encoded_name + bytes(data)
        _, free_at = self._records()
        if free_at + len(record) > self._store_end:
            raise VarStoreError(f"{name}: no room left in the variable store")
        if any(b != 0xFF for b in self.image[free_at:free_at + len(record)]):
            raise VarStoreError(f"{name}: the store's free space is not erased")
        for old in self._live():
            if old.variable.name == name and old.variable.guid == guid:
                self.image[old.offset + 2] &= _DELETED
        self.image[free_at:free_at + len(record)] = record
