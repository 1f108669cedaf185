/** @file
  The graphics information buffer: one page of ACPI NVS memory below 4 GiB,
  published as GraphicsInfoProtocol and as the ACPI buffer 'ZRGF'.
**/

#include "DisplayBringup.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/AcpiNamedBuffer.h>
}

namespace Display {

namespace {
constexpr UINT32 kStepGraphicsInfo = 0x308;
}

extern "C" VOID EFIAPI CreateGraphicsInfoBuffer(EFI_EVENT, VOID *)
{
  ReportCheckpoint(kStepGraphicsInfo, FALSE);
  auto *Named = Locate<ZR_ACPI_NAMED_BUFFER_PROTOCOL>(&gZrAcpiNamedBufferProtocolGuid);
  EFI_PHYSICAL_ADDRESS Address = 0xFFFFFFFF;
  if ((Named != nullptr) && !EFI_ERROR(gBS->AllocatePages(AllocateMaxAddress, EfiACPIMemoryNVS, 1, &Address))) {
    VOID *Buffer = reinterpret_cast<VOID *>(static_cast<UINTN>(Address));
    ZeroMem(Buffer, ZR_GRAPHICS_INFO_BUFFER_SIZE);
    EFI_HANDLE Handle = nullptr;
    gBS->InstallProtocolInterface(&Handle, &gZrGraphicsInfoProtocolGuid, EFI_NATIVE_INTERFACE, Buffer);
    if (Named->RegisterBuffer != nullptr) {
      Named->RegisterBuffer(Named, ZR_GRAPHICS_INFO_SIGNATURE, static_cast<UINT32>(Address),
                            ZR_GRAPHICS_INFO_BUFFER_SIZE);
    }
  }
  ReportCheckpoint(kStepGraphicsInfo, TRUE);
}

}  // namespace Display
