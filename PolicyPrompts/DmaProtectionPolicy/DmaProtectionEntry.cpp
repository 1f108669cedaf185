/** @file
  Entry of the DMA-protection policy driver: the stored settings are made
  consistent, then the boot's two events and the setup questions.
**/

#include "DmaProtection.h"

extern "C" {
#include <Guid/EventGroup.h>
#include <Guid/ZrSetupVariables.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
}

namespace Dma {
namespace {

struct IntelOptions {
  UINT8 Bytes[sizeof(ZR_INTEL_TECHNOLOGIES_OPTIONS)];
  UINT32 Attributes;
  UINTN Size;
};

EFI_STATUS ReadIntelOptions(IntelOptions &Options)
{
  Options = {};
  Options.Size = sizeof(Options.Bytes);
  EFI_STATUS Status = gRT->GetVariable(MutableText(u"IntelTechnologiesOptions"_c16), &gZrSetupVariableGuid,
                                       &Options.Attributes, &Options.Size, Options.Bytes);
  // A copy too short for the DMA byte counts as unreadable: nothing is read or written past it.
  if (!EFI_ERROR(Status) && (Options.Size <= kDmaProtectionByte)) {
    return EFI_BAD_BUFFER_SIZE;
  }
  return Status;
}

EFI_STATUS IsDmaPrerequisiteMet(const IntelOptions &Options)
{
  ZR_SECURITY_OPTIONS Security = {};
  UINTN Size = sizeof(Security);
  EFI_STATUS Status =
    gRT->GetVariable(MutableText(u"ZR_SecurityOptions"_c16), &gZrSetupVariableGuid, nullptr, &Size, &Security);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return ((Options.Bytes[kVtdByte] != 0) && (Security.LegacySupport == 0)) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS CreateGroupEvent(EFI_GUID *Group, EFI_TPL Tpl, EFI_EVENT_NOTIFY Notify)
{
  EFI_EVENT Event = nullptr;
  return gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, Tpl, Notify, nullptr, Group, &Event);
}

}  // namespace
}  // namespace Dma

using namespace Dma;

extern "C" EFI_STATUS EFIAPI DmaProtectionPolicyEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  IntelOptions Options;
  if (!EFI_ERROR(ReadIntelOptions(Options)) && (Options.Bytes[kDmaProtectionByte] == 1)) {
    if (EFI_ERROR(IsDmaPrerequisiteMet(Options))) {
      Options.Bytes[kDmaProtectionByte] = 0;
      if (!EFI_ERROR(gRT->SetVariable(MutableText(u"IntelTechnologiesOptions"_c16), &gZrSetupVariableGuid,
                                      Options.Attributes, Options.Size, Options.Bytes))) {
        PcdSetBoolS(PcdSetupChangedAtBoot, TRUE);
      }
    } else {
      LowerThunderboltSecurity(FALSE);
    }
  }

  EFI_STATUS Status = ReadIntelOptions(Options);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Options.Bytes[kVtdByte] == 0) &&
      EFI_ERROR(Status = CreateGroupEvent(&gEfiEndOfDxeEventGroupGuid, TPL_CALLBACK, MeasureDmaProtectionDisabled))) {
    return Status;
  }
  if ((Options.Bytes[kDmaProtectionByte] != 0) &&
      EFI_ERROR(Status = CreateGroupEvent(&gEfiEventReadyToBootGuid, TPL_NOTIFY, SetDmarPlatformOptIn))) {
    return Status;
  }
  return RegisterDmaQuestions();
}
