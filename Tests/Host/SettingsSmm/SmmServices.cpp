/** @file
  The SMM services table for host tests of the SMM drivers' entry glue.
**/

#include <FakeFirmware/FakeFirmware.h>

#include "SmmServices.h"

#include <utility>
#include <vector>

extern "C" {
#include <Library/BaseMemoryLib.h>
}

namespace {

// Builds the SMM services table behind gSmst and fires the notifications drivers register through
// it. Pool and protocol calls go straight to gBS, so SMM and boot services share one database and
// one pool. Registrations collect in this list and nothing here removes them, so a second load in
// the same process adds to the first.
std::vector<std::pair<EFI_GUID, EFI_SMM_NOTIFY_FN>> gNotifications;

EFI_STATUS EFIAPI RegisterProtocolNotify(CONST EFI_GUID *Protocol, EFI_SMM_NOTIFY_FN Function, VOID **Registration)
{
  if ((Protocol == nullptr) || (Registration == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  // A null function is accepted but adds no entry.
  if (Function != nullptr) {
    gNotifications.emplace_back(*Protocol, Function);
  }
  *Registration = reinterpret_cast<VOID *>(Function);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI InstallProtocolInterface(EFI_HANDLE *Handle, EFI_GUID *Protocol, EFI_INTERFACE_TYPE Type,
                                           VOID *Interface)
{
  return gBS->InstallProtocolInterface(Handle, Protocol, Type, Interface);
}

EFI_STATUS EFIAPI LocateProtocol(EFI_GUID *Protocol, VOID *Registration, VOID **Interface)
{
  return gBS->LocateProtocol(Protocol, Registration, Interface);
}

EFI_STATUS EFIAPI AllocatePoolService(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer)
{
  return gBS->AllocatePool(Type, Size, Buffer);
}

EFI_STATUS EFIAPI FreePoolService(VOID *Buffer)
{
  return gBS->FreePool(Buffer);
}

EFI_SMM_SYSTEM_TABLE2 MakeTable()
{
  EFI_SMM_SYSTEM_TABLE2 Table = {};
  Table.SmmAllocatePool = AllocatePoolService;
  Table.SmmFreePool = FreePoolService;
  Table.SmmInstallProtocolInterface = InstallProtocolInterface;
  Table.SmmRegisterProtocolNotify = RegisterProtocolNotify;
  Table.SmmLocateProtocol = LocateProtocol;
  return Table;
}

// The table is filled during dynamic initialization, so static constructors in other sources must
// not call through gSmst.
EFI_SMM_SYSTEM_TABLE2 gTable = MakeTable();

}  // namespace

extern "C" EFI_SMM_SYSTEM_TABLE2 *gSmst = &gTable;

namespace Zr::Host {

EFI_STATUS NotifySmmProtocol(EFI_GUID *Protocol)
{
  EFI_STATUS Result = EFI_SUCCESS;
  for (const auto &[Guid, Function] : gNotifications) {
    if (CompareGuid(&Guid, Protocol)) {
      EFI_STATUS Status = Function(Protocol, nullptr, nullptr);
      // Keeps the first error while later functions still run: success, EFI_NOT_FOUND,
      // EFI_INVALID_PARAMETER gives EFI_NOT_FOUND.
      Result = (EFI_ERROR(Result) || !EFI_ERROR(Status)) ? Result : Status;
    }
  }
  return Result;
}

}  // namespace Zr::Host
