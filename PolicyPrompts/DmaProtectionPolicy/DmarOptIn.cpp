/** @file
  The DMAR table's platform opt-in flag, set at ReadyToBoot while DMA
  protection is on. The table is replaced by a changed copy; when the copy
  cannot be installed, the original goes back.
**/

#include "DmaProtection.h"

#include <Zr/Pool.h>
#include <Zr/Protocols.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/AcpiSystemDescriptionTable.h>
#include <Protocol/AcpiTable.h>
}

namespace Dma {
namespace {

constexpr UINT32 kDmarSignature = SIGNATURE_32('D', 'M', 'A', 'R');

}  // namespace

BOOLEAN SetPlatformOptIn(Zr::MutableByteView Dmar)
{
  if (!Dmar.Holds(kDmarFlagsOffset, 1)) {
    return FALSE;
  }
  Dmar[kDmarFlagsOffset] |= kDmarPlatformOptIn;
  return TRUE;
}

extern "C" VOID EFIAPI SetDmarPlatformOptIn(EFI_EVENT Event, VOID *Context)
{
  gBS->CloseEvent(Event);
  auto *Tables = Zr::Locate<EFI_ACPI_TABLE_PROTOCOL>(&gEfiAcpiTableProtocolGuid);
  auto *Sdt = Zr::Locate<EFI_ACPI_SDT_PROTOCOL>(&gEfiAcpiSdtProtocolGuid);
  if ((Tables == nullptr) || (Sdt == nullptr)) {
    return;
  }
  EFI_ACPI_SDT_HEADER *Found = nullptr;
  UINTN Key = 0;
  for (UINTN Index = 0;; Index++) {
    EFI_ACPI_SDT_HEADER *Table = nullptr;
    EFI_ACPI_TABLE_VERSION Version = 0;
    UINTN TableKey = 0;
    if (EFI_ERROR(Sdt->GetAcpiTable(Index, &Table, &Version, &TableKey))) {
      return;  // no DMAR
    }
    if (Table->Signature == kDmarSignature) {
      Found = Table;
      Key = TableKey;
      break;
    }
  }
  UINTN Length = Found->Length;
  // The original is kept too: uninstalling frees the table the SDT handed out.
  Zr::PoolPtr<UINT8> Original(static_cast<UINT8 *>(AllocateCopyPool(Length, Found)));
  Zr::PoolPtr<UINT8> Changed(static_cast<UINT8 *>(AllocateCopyPool(Length, Found)));
  if (!Original || !Changed || !SetPlatformOptIn(Zr::MutableByteView(Changed.Get(), Length))) {
    return;
  }
  if ((Key != 0) && EFI_ERROR(Tables->UninstallAcpiTable(Tables, Key))) {
    return;  // the table stays as it was
  }
  UINTN NewKey = 0;
  EFI_STATUS Status = Tables->InstallAcpiTable(Tables, Changed.Get(), Length, &NewKey);
  if (EFI_ERROR(Status) && (Key != 0)) {
    Tables->InstallAcpiTable(Tables, Original.Get(), Length, &NewKey);
  }
  DEBUG((DEBUG_INFO, "DMAR platform opt-in: %r\n", Status));
}

}  // namespace Dma
