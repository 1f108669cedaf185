/** @file
  The handle database: protocol interfaces on handles, lookups, and
  protocol notifications that fire for installations after the
  registration, as UEFI has it.
**/

#include "Services.h"

#include <cstring>

extern "C" {
#include <Protocol/DevicePath.h>
}

namespace Zr::Host {
namespace {

constexpr UINT64 kHandleSignature = 0x454C444E41484B46ull;  // "FKHANDLE"

std::string DetailOf(const EFI_GUID *Guid)
{
  return (Guid == nullptr) ? std::string() : GuidText(*Guid);
}

EFI_STATUS EFIAPI FakeInstallProtocolInterface(EFI_HANDLE *Handle, EFI_GUID *Protocol, EFI_INTERFACE_TYPE Type,
                                               VOID *Interface)
{
  EFI_STATUS Status = Fw().Enter("InstallProtocolInterface", DetailOf(Protocol));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Handle == nullptr) || (Protocol == nullptr) || (Type != EFI_NATIVE_INTERFACE)) {
    return EFI_INVALID_PARAMETER;
  }
  return Fw().InstallInterface(Handle, *Protocol, Interface);
}

EFI_STATUS EFIAPI FakeUninstallProtocolInterface(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID *Interface)
{
  EFI_STATUS Status = Fw().Enter("UninstallProtocolInterface", DetailOf(Protocol));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Protocol == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return Fw().UninstallInterface(Handle, *Protocol, Interface);
}

EFI_STATUS EFIAPI FakeReinstallProtocolInterface(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID *Old, VOID *New)
{
  EFI_STATUS Status = Fw().Enter("ReinstallProtocolInterface", DetailOf(Protocol));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Protocol == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return Fw().ReinstallInterface(Handle, *Protocol, Old, New);
}

EFI_STATUS HandleProtocolOf(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface)
{
  if ((Protocol == nullptr) || (Interface == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  Firmware::Handle *Owner = Fw().FindHandle(Handle);
  if (Owner == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Firmware::Interface *Found = Fw().FindInterface(*Owner, *Protocol);
  if (Found == nullptr) {
    *Interface = nullptr;
    return EFI_UNSUPPORTED;
  }
  *Interface = Found->Pointer;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeHandleProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface)
{
  EFI_STATUS Status = Fw().Enter("HandleProtocol", DetailOf(Protocol));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return HandleProtocolOf(Handle, Protocol, Interface);
}

EFI_STATUS EFIAPI FakeOpenProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface, EFI_HANDLE Agent,
                                   EFI_HANDLE Controller, UINT32 Attributes)
{
  (VOID) Agent;
  (VOID) Controller;
  EFI_STATUS Status = Fw().Enter("OpenProtocol", DetailOf(Protocol));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Attributes == EFI_OPEN_PROTOCOL_TEST_PROTOCOL) {
    VOID *Ignored = nullptr;
    return HandleProtocolOf(Handle, Protocol, &Ignored);
  }
  // Opens are not tracked: BY_DRIVER and EXCLUSIVE behave as GET_PROTOCOL.
  return HandleProtocolOf(Handle, Protocol, Interface);
}

EFI_STATUS EFIAPI FakeCloseProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, EFI_HANDLE Agent, EFI_HANDLE Controller)
{
  (VOID) Agent;
  (VOID) Controller;
  EFI_STATUS Status = Fw().Enter("CloseProtocol", DetailOf(Protocol));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  VOID *Ignored = nullptr;
  Status = HandleProtocolOf(Handle, Protocol, &Ignored);
  return (Status == EFI_UNSUPPORTED) ? EFI_NOT_FOUND : Status;
}

EFI_STATUS EFIAPI FakeOpenProtocolInformation(EFI_HANDLE, EFI_GUID *Protocol, EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **,
                                              UINTN *)
{
  EFI_STATUS Status = Fw().Enter("OpenProtocolInformation", DetailOf(Protocol));
  return EFI_ERROR(Status) ? Status : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FakeRegisterProtocolNotify(EFI_GUID *Protocol, EFI_EVENT Event, VOID **Registration)
{
  EFI_STATUS Status = Fw().Enter("RegisterProtocolNotify", DetailOf(Protocol));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Protocol == nullptr) || (Registration == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  return Fw().RegisterNotify(*Protocol, Event, Registration);
}

/// The handles a search selects, in installation order.
EFI_STATUS Search(EFI_LOCATE_SEARCH_TYPE Type, EFI_GUID *Protocol, VOID *Key, std::vector<EFI_HANDLE> *Found)
{
  switch (Type) {
  case AllHandles:
    for (Firmware::Handle *Owner : Fw().HandlesWith(nullptr)) {
      Found->push_back(Owner);
    }
    break;
  case ByProtocol:
    if (Protocol == nullptr) {
      return EFI_INVALID_PARAMETER;
    }
    for (Firmware::Handle *Owner : Fw().HandlesWith(Protocol)) {
      Found->push_back(Owner);
    }
    break;
  case ByRegisterNotify: {
    Firmware::NotifyRegistration *Registration = Fw().FindRegistration(Key);
    if (Registration == nullptr) {
      return EFI_INVALID_PARAMETER;
    }
    // One handle per call, as UEFI returns them.
    while (!Registration->Pending.empty()) {
      Firmware::Handle *Next = Registration->Pending.front();
      Registration->Pending.pop_front();
      if ((Fw().FindHandle(Next) != nullptr) && (Fw().FindInterface(*Next, Registration->Guid) != nullptr)) {
        Found->push_back(Next);
        break;
      }
    }
    break;
  }
  default: return EFI_INVALID_PARAMETER;
  }
  return Found->empty() ? EFI_NOT_FOUND : EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeLocateHandle(EFI_LOCATE_SEARCH_TYPE Type, EFI_GUID *Protocol, VOID *Key, UINTN *BufferSize,
                                   EFI_HANDLE *Buffer)
{
  EFI_STATUS Status = Fw().Enter("LocateHandle", DetailOf(Protocol));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (BufferSize == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  std::vector<EFI_HANDLE> Found;
  Status = Search(Type, Protocol, Key, &Found);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINTN Needed = Found.size() * sizeof(EFI_HANDLE);
  if (*BufferSize < Needed) {
    *BufferSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (Buffer == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  memcpy(Buffer, Found.data(), Needed);
  *BufferSize = Needed;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeLocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE Type, EFI_GUID *Protocol, VOID *Key, UINTN *Count,
                                         EFI_HANDLE **Buffer)
{
  EFI_STATUS Status = Fw().Enter("LocateHandleBuffer", DetailOf(Protocol));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Count == nullptr) || (Buffer == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  *Count = 0;
  *Buffer = nullptr;
  std::vector<EFI_HANDLE> Found;
  Status = Search(Type, Protocol, Key, &Found);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  VOID *Pool = nullptr;
  Status = Fw().AllocateBlock(EfiBootServicesData, Found.size() * sizeof(EFI_HANDLE), FALSE, &Pool);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  memcpy(Pool, Found.data(), Found.size() * sizeof(EFI_HANDLE));
  *Buffer = static_cast<EFI_HANDLE *>(Pool);
  *Count = Found.size();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeLocateProtocol(EFI_GUID *Protocol, VOID *Registration, VOID **Interface)
{
  EFI_STATUS Status = Fw().Enter("LocateProtocol", DetailOf(Protocol));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Protocol == nullptr) || (Interface == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  return Fw().LocateInterface(*Protocol, Registration, Interface);
}

EFI_STATUS EFIAPI FakeProtocolsPerHandle(EFI_HANDLE Handle, EFI_GUID ***Buffer, UINTN *Count)
{
  EFI_STATUS Status = Fw().Enter("ProtocolsPerHandle");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Firmware::Handle *Owner = Fw().FindHandle(Handle);
  if ((Owner == nullptr) || (Buffer == nullptr) || (Count == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  VOID *Pool = nullptr;
  Status = Fw().AllocateBlock(EfiBootServicesData, Owner->Interfaces.size() * sizeof(EFI_GUID *), FALSE, &Pool);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  auto **Guids = static_cast<EFI_GUID **>(Pool);
  for (UINTN Index = 0; Index < Owner->Interfaces.size(); Index++) {
    Guids[Index] = &Owner->Interfaces[Index].Guid;
  }
  *Buffer = Guids;
  *Count = Owner->Interfaces.size();
  return EFI_SUCCESS;
}

UINTN DevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *Path)
{
  UINTN Size = 0;
  for (const auto *Node = reinterpret_cast<const UINT8 *>(Path);;) {
    UINT16 Length = static_cast<UINT16>(Node[2] | (Node[3] << 8));
    if (Length < 4) {
      return 0;
    }
    Size += Length;
    if ((Node[0] == END_DEVICE_PATH_TYPE) && (Node[1] == END_ENTIRE_DEVICE_PATH_SUBTYPE)) {
      return Size;
    }
    Node += Length;
  }
}

EFI_STATUS EFIAPI FakeLocateDevicePath(EFI_GUID *Protocol, EFI_DEVICE_PATH_PROTOCOL **DevicePath, EFI_HANDLE *Device)
{
  EFI_STATUS Status = Fw().Enter("LocateDevicePath", DetailOf(Protocol));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Protocol == nullptr) || (DevicePath == nullptr) || (*DevicePath == nullptr) || (Device == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  // The handle whose device path is the longest prefix of the one asked for.
  const auto *Wanted = reinterpret_cast<const UINT8 *>(*DevicePath);
  UINTN WantedSize = DevicePathSize(*DevicePath);
  UINTN BestSize = 0;
  EFI_HANDLE Best = nullptr;
  for (Firmware::Handle *Owner : Fw().HandlesWith(Protocol)) {
    Firmware::Interface *Path = Fw().FindInterface(*Owner, gEfiDevicePathProtocolGuid);
    if ((Path == nullptr) || (Path->Pointer == nullptr)) {
      continue;
    }
    UINTN Size = DevicePathSize(static_cast<EFI_DEVICE_PATH_PROTOCOL *>(Path->Pointer));
    if (Size < 4) {
      continue;
    }
    UINTN Prefix = Size - 4;  // without its end node
    if ((Prefix <= WantedSize) && (memcmp(Path->Pointer, Wanted, Prefix) == 0) &&
        ((Best == nullptr) || (Prefix > BestSize))) {
      Best = Owner;
      BestSize = Prefix;
    }
  }
  if (Best == nullptr) {
    return EFI_NOT_FOUND;
  }
  *Device = Best;
  *DevicePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(const_cast<UINT8 *>(Wanted + BestSize));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeConnectController(EFI_HANDLE Controller, EFI_HANDLE *, EFI_DEVICE_PATH_PROTOCOL *, BOOLEAN)
{
  EFI_STATUS Status = Fw().Enter("ConnectController");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return (Fw().FindHandle(Controller) == nullptr) ? EFI_INVALID_PARAMETER : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI FakeDisconnectController(EFI_HANDLE Controller, EFI_HANDLE, EFI_HANDLE)
{
  EFI_STATUS Status = Fw().Enter("DisconnectController");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return (Fw().FindHandle(Controller) == nullptr) ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeInstallMultipleProtocolInterfaces(EFI_HANDLE *Handle, ...)
{
  EFI_STATUS Status = Fw().Enter("InstallMultipleProtocolInterfaces");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Handle == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  std::vector<std::pair<EFI_GUID *, VOID *>> Pairs;
  VA_LIST Arguments;
  VA_START(Arguments, Handle);
  for (EFI_GUID *Guid = VA_ARG(Arguments, EFI_GUID *); Guid != nullptr; Guid = VA_ARG(Arguments, EFI_GUID *)) {
    Pairs.emplace_back(Guid, VA_ARG(Arguments, VOID *));
  }
  VA_END(Arguments);

  // All or nothing, as UEFI requires.
  EFI_HANDLE Original = *Handle;
  for (UINTN Index = 0; Index < Pairs.size(); Index++) {
    Status = Fw().InstallInterface(Handle, *Pairs[Index].first, Pairs[Index].second);
    if (EFI_ERROR(Status)) {
      for (UINTN Undo = Index; Undo > 0; Undo--) {
        Fw().UninstallInterface(*Handle, *Pairs[Undo - 1].first, Pairs[Undo - 1].second);
      }
      *Handle = Original;
      return Status;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeUninstallMultipleProtocolInterfaces(EFI_HANDLE Handle, ...)
{
  EFI_STATUS Status = Fw().Enter("UninstallMultipleProtocolInterfaces");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  std::vector<std::pair<EFI_GUID *, VOID *>> Pairs;
  VA_LIST Arguments;
  VA_START(Arguments, Handle);
  for (EFI_GUID *Guid = VA_ARG(Arguments, EFI_GUID *); Guid != nullptr; Guid = VA_ARG(Arguments, EFI_GUID *)) {
    Pairs.emplace_back(Guid, VA_ARG(Arguments, VOID *));
  }
  VA_END(Arguments);

  for (UINTN Index = 0; Index < Pairs.size(); Index++) {
    Status = Fw().UninstallInterface(Handle, *Pairs[Index].first, Pairs[Index].second);
    if (EFI_ERROR(Status)) {
      for (UINTN Undo = Index; Undo > 0; Undo--) {
        EFI_HANDLE Again = Handle;
        Fw().InstallInterface(&Again, *Pairs[Undo - 1].first, Pairs[Undo - 1].second);
      }
      return EFI_INVALID_PARAMETER;
    }
  }
  return EFI_SUCCESS;
}

}  // namespace

VOID FillProtocolServices(EFI_BOOT_SERVICES &Boot)
{
  Boot.InstallProtocolInterface = FakeInstallProtocolInterface;
  Boot.ReinstallProtocolInterface = FakeReinstallProtocolInterface;
  Boot.UninstallProtocolInterface = FakeUninstallProtocolInterface;
  Boot.HandleProtocol = FakeHandleProtocol;
  Boot.RegisterProtocolNotify = FakeRegisterProtocolNotify;
  Boot.LocateHandle = FakeLocateHandle;
  Boot.LocateDevicePath = FakeLocateDevicePath;
  Boot.ConnectController = FakeConnectController;
  Boot.DisconnectController = FakeDisconnectController;
  Boot.OpenProtocol = FakeOpenProtocol;
  Boot.CloseProtocol = FakeCloseProtocol;
  Boot.OpenProtocolInformation = FakeOpenProtocolInformation;
  Boot.ProtocolsPerHandle = FakeProtocolsPerHandle;
  Boot.LocateHandleBuffer = FakeLocateHandleBuffer;
  Boot.LocateProtocol = FakeLocateProtocol;
  Boot.InstallMultipleProtocolInterfaces = FakeInstallMultipleProtocolInterfaces;
  Boot.UninstallMultipleProtocolInterfaces = FakeUninstallMultipleProtocolInterfaces;
}

Firmware::Handle *Firmware::FindHandle(EFI_HANDLE Value) const
{
  for (const auto &Owner : mHandles) {
    if (Owner.get() == Value) {
      return Owner.get();
    }
  }
  return nullptr;
}

Firmware::Interface *Firmware::FindInterface(Handle &Owner, const EFI_GUID &Guid)
{
  for (Interface &Entry : Owner.Interfaces) {
    if (SameGuid(Entry.Guid, Guid)) {
      return &Entry;
    }
  }
  return nullptr;
}

std::vector<Firmware::Handle *> Firmware::HandlesWith(const EFI_GUID *Guid) const
{
  std::vector<Handle *> Found;
  for (const auto &Owner : mHandles) {
    if ((Guid == nullptr) || (const_cast<Firmware *>(this)->FindInterface(*Owner, *Guid) != nullptr)) {
      Found.push_back(Owner.get());
    }
  }
  return Found;
}

EFI_STATUS Firmware::InstallInterface(EFI_HANDLE *Value, const EFI_GUID &Guid, VOID *Pointer)
{
  Handle *Owner = nullptr;
  if (*Value == nullptr) {
    mHandles.push_back(std::make_unique<Handle>(Handle{kHandleSignature, ++mHandleSerial, {}}));
    Owner = mHandles.back().get();
  } else {
    Owner = FindHandle(*Value);
    if (Owner == nullptr) {
      return EFI_INVALID_PARAMETER;
    }
    if (FindInterface(*Owner, Guid) != nullptr) {
      return EFI_INVALID_PARAMETER;
    }
  }
  Owner->Interfaces.push_back({Guid, Pointer});
  *Value = Owner;
  NotifyInstalled(*Owner, Guid);
  return EFI_SUCCESS;
}

EFI_STATUS Firmware::UninstallInterface(EFI_HANDLE Value, const EFI_GUID &Guid, VOID *Pointer)
{
  Handle *Owner = FindHandle(Value);
  if (Owner == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  for (auto Entry = Owner->Interfaces.begin(); Entry != Owner->Interfaces.end(); ++Entry) {
    if (SameGuid(Entry->Guid, Guid) && (Entry->Pointer == Pointer)) {
      Owner->Interfaces.erase(Entry);
      if (Owner->Interfaces.empty()) {
        RemoveHandle(Owner);
      }
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS Firmware::ReinstallInterface(EFI_HANDLE Value, const EFI_GUID &Guid, VOID *Old, VOID *New)
{
  Handle *Owner = FindHandle(Value);
  if (Owner == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Interface *Entry = FindInterface(*Owner, Guid);
  if ((Entry == nullptr) || (Entry->Pointer != Old)) {
    return EFI_NOT_FOUND;
  }
  Entry->Pointer = New;
  NotifyInstalled(*Owner, Guid);
  return EFI_SUCCESS;
}

VOID Firmware::RemoveHandle(Handle *Owner)
{
  for (auto &Registration : mRegistrations) {
    std::erase(Registration->Pending, Owner);
  }
  std::erase_if(mHandles, [Owner](const std::unique_ptr<Handle> &Entry) { return Entry.get() == Owner; });
}

VOID Firmware::NotifyInstalled(Handle &Owner, const EFI_GUID &Guid)
{
  std::vector<Event *> Targets;
  for (auto &Registration : mRegistrations) {
    if (SameGuid(Registration->Guid, Guid)) {
      Registration->Pending.push_back(&Owner);
      Targets.push_back(Registration->Target);
    }
  }
  for (Event *Target : Targets) {
    if (FindEvent(Target) != nullptr) {
      SignalEvent(Target);
    }
  }
}

EFI_STATUS Firmware::RegisterNotify(const EFI_GUID &Guid, EFI_EVENT Target, VOID **Registration)
{
  Event *Found = FindEvent(Target);
  if (Found == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  mRegistrations.push_back(std::make_unique<NotifyRegistration>(NotifyRegistration{Guid, Found, {}}));
  *Registration = mRegistrations.back().get();
  return EFI_SUCCESS;
}

Firmware::NotifyRegistration *Firmware::FindRegistration(VOID *Registration) const
{
  for (const auto &Entry : mRegistrations) {
    if (Entry.get() == Registration) {
      return Entry.get();
    }
  }
  return nullptr;
}

EFI_STATUS Firmware::LocateInterface(const EFI_GUID &Guid, VOID *Registration, VOID **Pointer)
{
  *Pointer = nullptr;
  if (Registration != nullptr) {
    NotifyRegistration *Entry = FindRegistration(Registration);
    if (Entry == nullptr) {
      return EFI_NOT_FOUND;
    }
    while (!Entry->Pending.empty()) {
      Handle *Next = Entry->Pending.front();
      Entry->Pending.pop_front();
      if (Interface *Found = (FindHandle(Next) != nullptr) ? FindInterface(*Next, Guid) : nullptr) {
        *Pointer = Found->Pointer;
        return EFI_SUCCESS;
      }
    }
    return EFI_NOT_FOUND;
  }
  for (const auto &Owner : mHandles) {
    if (Interface *Found = FindInterface(*Owner, Guid)) {
      *Pointer = Found->Pointer;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

EFI_HANDLE Firmware::Install(const EFI_GUID &Protocol, VOID *Pointer, EFI_HANDLE Value)
{
  EFI_STATUS Status = InstallInterface(&Value, Protocol, Pointer);
  if (EFI_ERROR(Status)) {
    ZR_FAKE_FAULT("the test could not install " << GuidText(Protocol) << ": " << StatusText(Status));
  }
  return Value;
}

VOID Firmware::Uninstall(EFI_HANDLE Value, const EFI_GUID &Protocol)
{
  Handle *Owner = FindHandle(Value);
  Interface *Entry = (Owner != nullptr) ? FindInterface(*Owner, Protocol) : nullptr;
  if (Entry == nullptr) {
    ZR_FAKE_FAULT("the test uninstalls " << GuidText(Protocol) << ", which is not installed there");
    return;
  }
  UninstallInterface(Value, Protocol, Entry->Pointer);
}

BOOLEAN Firmware::HasProtocol(EFI_HANDLE Value, const EFI_GUID &Protocol) const
{
  Handle *Owner = FindHandle(Value);
  return (Owner != nullptr) && (const_cast<Firmware *>(this)->FindInterface(*Owner, Protocol) != nullptr);
}

}  // namespace Zr::Host
