/** @file
  Runtime services: variables with their attribute rules, the clock on
  virtual time, and a ResetSystem that throws ResetRequested.
**/

#include "Services.h"

#include <cstring>

namespace Zr::Host {
namespace {

constexpr UINT32 kKnownAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                    EFI_VARIABLE_RUNTIME_ACCESS | EFI_VARIABLE_HARDWARE_ERROR_RECORD |
                                    EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS | EFI_VARIABLE_APPEND_WRITE;

using Key = std::pair<std::string, std::u16string>;

Key KeyOf(const CHAR16 *Name, const EFI_GUID &Vendor)
{
  return {GuidText(Vendor), Text(Name)};
}

EFI_STATUS EFIAPI FakeGetVariable(CHAR16 *Name, EFI_GUID *Vendor, UINT32 *Attributes, UINTN *DataSize, VOID *Data)
{
  EFI_STATUS Status = Fw().Enter("GetVariable", Utf8(Text(Name)));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Name == nullptr) || (Vendor == nullptr) || (DataSize == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  auto Found = Fw().VariableMap().find(KeyOf(Name, *Vendor));
  if (Found == Fw().VariableMap().end()) {
    return EFI_NOT_FOUND;
  }
  const StoredVariable &Stored = Found->second;
  if (Attributes != nullptr) {
    *Attributes = Stored.Attributes;
  }
  if (*DataSize < Stored.Data.size()) {
    *DataSize = Stored.Data.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  if ((Data == nullptr) && !Stored.Data.empty()) {
    return EFI_INVALID_PARAMETER;
  }
  if (!Stored.Data.empty()) {
    memcpy(Data, Stored.Data.data(), Stored.Data.size());
  }
  *DataSize = Stored.Data.size();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeSetVariable(CHAR16 *Name, EFI_GUID *Vendor, UINT32 Attributes, UINTN DataSize, VOID *Data)
{
  EFI_STATUS Status = Fw().Enter("SetVariable", Utf8(Text(Name)));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Name == nullptr) || (Name[0] == 0) || (Vendor == nullptr) || ((DataSize != 0) && (Data == nullptr))) {
    return EFI_INVALID_PARAMETER;
  }
  if (((Attributes & ~kKnownAttributes) != 0) ||
      (((Attributes & EFI_VARIABLE_RUNTIME_ACCESS) != 0) && ((Attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0))) {
    return EFI_INVALID_PARAMETER;
  }
  if ((Attributes & EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS) != 0) {
    return EFI_UNSUPPORTED;  // authenticated variables are not modelled
  }
  Key Where = KeyOf(Name, *Vendor);
  auto &Map = Fw().VariableMap();
  auto Found = Map.find(Where);
  BOOLEAN Append = (Attributes & EFI_VARIABLE_APPEND_WRITE) != 0;
  UINT32 Stored = Attributes & ~EFI_VARIABLE_APPEND_WRITE;

  if (!Append && ((DataSize == 0) || (Stored == 0))) {
    if (Found == Map.end()) {
      return EFI_NOT_FOUND;
    }
    Map.erase(Found);
    std::erase(Fw().VariableOrder(), Where);
    return EFI_SUCCESS;
  }
  const auto *Bytes = static_cast<const UINT8 *>(Data);
  if (Found != Map.end()) {
    if (Found->second.Attributes != Stored) {
      return EFI_INVALID_PARAMETER;
    }
    if (Append) {
      Found->second.Data.insert(Found->second.Data.end(), Bytes, Bytes + DataSize);
    } else {
      Found->second.Data.assign(Bytes, Bytes + DataSize);
    }
    return EFI_SUCCESS;
  }
  if (DataSize == 0) {
    return EFI_SUCCESS;  // appending nothing to nothing
  }
  Map.emplace(Where, StoredVariable{Stored, std::vector<UINT8>(Bytes, Bytes + DataSize)});
  Fw().VariableOrder().push_back(Where);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeGetNextVariableName(UINTN *NameSize, CHAR16 *Name, EFI_GUID *Vendor)
{
  EFI_STATUS Status = Fw().Enter("GetNextVariableName");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((NameSize == nullptr) || (Name == nullptr) || (Vendor == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  auto &Order = Fw().VariableOrder();
  UINTN Next = 0;
  std::u16string Current = Text(Name, *NameSize / sizeof(CHAR16));
  if (Current.size() >= *NameSize / sizeof(CHAR16)) {
    return EFI_INVALID_PARAMETER;  // no terminator within NameSize
  }
  if (!Current.empty()) {
    Key Where = {GuidText(*Vendor), Current};
    auto Found = std::find(Order.begin(), Order.end(), Where);
    if (Found == Order.end()) {
      return EFI_INVALID_PARAMETER;
    }
    Next = static_cast<UINTN>(Found - Order.begin()) + 1;
  }
  if (Next >= Order.size()) {
    return EFI_NOT_FOUND;
  }
  const std::u16string &NextName = Order[Next].second;
  UINTN Needed = (NextName.size() + 1) * sizeof(CHAR16);
  if (*NameSize < Needed) {
    *NameSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  memcpy(Name, NextName.c_str(), Needed);
  *NameSize = Needed;
  *Vendor = ParseGuid(Order[Next].first);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeQueryVariableInfo(UINT32 Attributes, UINT64 *MaximumStorage, UINT64 *RemainingStorage,
                                        UINT64 *MaximumVariableSize)
{
  (VOID) Attributes;
  EFI_STATUS Status = Fw().Enter("QueryVariableInfo");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((MaximumStorage == nullptr) || (RemainingStorage == nullptr) || (MaximumVariableSize == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT64 Used = 0;
  for (const auto &[Where, Stored] : Fw().VariableMap()) {
    Used += Where.second.size() * 2 + Stored.Data.size();
  }
  *MaximumStorage = 0x40000;
  *RemainingStorage = (Used < *MaximumStorage) ? (*MaximumStorage - Used) : 0;
  *MaximumVariableSize = 0x8400;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeGetTime(EFI_TIME *Time, EFI_TIME_CAPABILITIES *Capabilities)
{
  EFI_STATUS Status = Fw().Enter("GetTime");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Time == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // Whole seconds of virtual time added to the base, without calendar
  // carries beyond the day: tests that care set the base.
  EFI_TIME Now = Fw().TimeBase();
  UINT64 Seconds = Now.Second + 60ull * Now.Minute + 3600ull * Now.Hour + Fw().NowNs() / 1000000000ull;
  Now.Second = static_cast<UINT8>(Seconds % 60);
  Now.Minute = static_cast<UINT8>((Seconds / 60) % 60);
  Now.Hour = static_cast<UINT8>((Seconds / 3600) % 24);
  *Time = Now;
  if (Capabilities != nullptr) {
    *Capabilities = {1, 0, FALSE};
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeSetTime(EFI_TIME *Time)
{
  EFI_STATUS Status = Fw().Enter("SetTime");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Time == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Fw().TimeBase() = *Time;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeGetWakeupTime(BOOLEAN *, BOOLEAN *, EFI_TIME *)
{
  EFI_STATUS Status = Fw().Enter("GetWakeupTime");
  return EFI_ERROR(Status) ? Status : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FakeSetWakeupTime(BOOLEAN, EFI_TIME *)
{
  EFI_STATUS Status = Fw().Enter("SetWakeupTime");
  return EFI_ERROR(Status) ? Status : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FakeSetVirtualAddressMap(UINTN, UINTN, UINT32, EFI_MEMORY_DESCRIPTOR *)
{
  EFI_STATUS Status = Fw().Enter("SetVirtualAddressMap");
  return EFI_ERROR(Status) ? Status : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FakeConvertPointer(UINTN, VOID **)
{
  EFI_STATUS Status = Fw().Enter("ConvertPointer");
  return EFI_ERROR(Status) ? Status : EFI_UNSUPPORTED;
}

VOID EFIAPI FakeResetSystem(EFI_RESET_TYPE Type, EFI_STATUS ResetStatus, UINTN DataSize, VOID *Data)
{
  Fw().Enter("ResetSystem");
  std::vector<UINT8> Bytes;
  if ((Data != nullptr) && (DataSize != 0)) {
    Bytes.assign(static_cast<const UINT8 *>(Data), static_cast<const UINT8 *>(Data) + DataSize);
  }
  throw ResetRequested(Type, ResetStatus, std::move(Bytes));
}

EFI_STATUS EFIAPI FakeGetNextHighMonotonicCount(UINT32 *HighCount)
{
  EFI_STATUS Status = Fw().Enter("GetNextHighMonotonicCount");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (HighCount == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *HighCount = static_cast<UINT32>(Fw().NextMonotonicCount() >> 32) + 1;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeUpdateCapsule(EFI_CAPSULE_HEADER **, UINTN, EFI_PHYSICAL_ADDRESS)
{
  EFI_STATUS Status = Fw().Enter("UpdateCapsule");
  return EFI_ERROR(Status) ? Status : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FakeQueryCapsuleCapabilities(EFI_CAPSULE_HEADER **, UINTN, UINT64 *, EFI_RESET_TYPE *)
{
  EFI_STATUS Status = Fw().Enter("QueryCapsuleCapabilities");
  return EFI_ERROR(Status) ? Status : EFI_UNSUPPORTED;
}

}  // namespace

VOID FillRuntimeServices(EFI_RUNTIME_SERVICES &Runtime)
{
  Runtime.GetTime = FakeGetTime;
  Runtime.SetTime = FakeSetTime;
  Runtime.GetWakeupTime = FakeGetWakeupTime;
  Runtime.SetWakeupTime = FakeSetWakeupTime;
  Runtime.SetVirtualAddressMap = FakeSetVirtualAddressMap;
  Runtime.ConvertPointer = FakeConvertPointer;
  Runtime.GetVariable = FakeGetVariable;
  Runtime.GetNextVariableName = FakeGetNextVariableName;
  Runtime.SetVariable = FakeSetVariable;
  Runtime.GetNextHighMonotonicCount = FakeGetNextHighMonotonicCount;
  Runtime.ResetSystem = FakeResetSystem;
  Runtime.UpdateCapsule = FakeUpdateCapsule;
  Runtime.QueryCapsuleCapabilities = FakeQueryCapsuleCapabilities;
  Runtime.QueryVariableInfo = FakeQueryVariableInfo;
}

VOID Firmware::PutVariable(std::u16string_view Name, const EFI_GUID &Vendor, UINT32 Attributes, const VOID *Data,
                           UINTN Size)
{
  Key Where = {GuidText(Vendor), std::u16string(Name)};
  const auto *Bytes = static_cast<const UINT8 *>(Data);
  if (mVariables.find(Where) == mVariables.end()) {
    mVariableOrder.push_back(Where);
  }
  mVariables[Where] = StoredVariable{Attributes, std::vector<UINT8>(Bytes, Bytes + Size)};
}

std::optional<StoredVariable> Firmware::Variable(std::u16string_view Name, const EFI_GUID &Vendor) const
{
  auto Found = mVariables.find({GuidText(Vendor), std::u16string(Name)});
  if (Found == mVariables.end()) {
    return std::nullopt;
  }
  return Found->second;
}

VOID Firmware::SetPlatformLang(std::string_view Language)
{
  std::string Stored(Language);
  PutVariable(u"PlatformLang", gEfiGlobalVariableGuid,
              EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, Stored.c_str(),
              Stored.size() + 1);
}

}  // namespace Zr::Host
