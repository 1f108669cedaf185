/** @file
  The settings DMA protection depends on, and the Thunderbolt security
  level it lowers while it is on.
**/

#include "DmaProtection.h"

extern "C" {
#include <Guid/ZrFactoryVariables.h>
#include <Guid/ZrSetupVariables.h>
#include <Library/HiiLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
}

namespace Dma {
namespace {

template <typename T>
BOOLEAN ReadVariable(CONST CHAR16 *Name, EFI_GUID *Guid, T &Data, UINT32 *Attributes = nullptr, UINTN *Read = nullptr)
{
  UINTN Size = sizeof(T);
  if (EFI_ERROR(gRT->GetVariable(MutableText(Name), Guid, Attributes, &Size, &Data))) {
    return FALSE;
  }
  if (Read != nullptr) {
    *Read = Size;
  }
  return TRUE;
}

template <typename T>
BOOLEAN ReadBrowser(CONST CHAR16 *Name, T &Data)
{
  return HiiGetBrowserData(&gZrSetupVariableGuid, Name, sizeof(T), reinterpret_cast<UINT8 *>(&Data));
}

}  // namespace

BOOLEAN FactoryUsbConfiguration()
{
  UINT8 Flags[2] = {};
  UINTN Size = sizeof(Flags);
  EFI_STATUS Status =
    gRT->GetVariable(MutableText(u"UsbPortsFactoryConfigFlags"_c16), &gZrFactoryConfigGuid, nullptr, &Size, Flags);
  // A longer record still carries its first two bytes.
  if (Status == EFI_BUFFER_TOO_SMALL) {
    UINT8 Long[64] = {};
    Size = sizeof(Long);
    Status =
      gRT->GetVariable(MutableText(u"UsbPortsFactoryConfigFlags"_c16), &gZrFactoryConfigGuid, nullptr, &Size, Long);
    Flags[0] = Long[0];
    Flags[1] = Long[1];
  }
  return !EFI_ERROR(Status) && (Size >= 2) && ((Flags[0] == 1) || (Flags[1] == 1));
}

BOOLEAN SkipThunderboltAdjust()
{
  if (FactoryUsbConfiguration()) {
    return TRUE;
  }
  UINT8 Thunderbolt[sizeof(ZR_THUNDERBOLT)] = {};
  if (!ReadBrowser(u"Thunderbolt"_c16, Thunderbolt)) {
    return FALSE;
  }
  return (Thunderbolt[kTbtPresentByte] == 0) || (Thunderbolt[kTbtPortsByte] == 0) ||
         (PcdGet8(PcdThunderboltId) == 0xFF) || (Thunderbolt[kTbtModeByte] == 0);
}

VOID LowerThunderboltSecurity(BOOLEAN FromBrowser)
{
  UINT8 Thunderbolt[sizeof(ZR_THUNDERBOLT)] = {};
  if (FromBrowser) {
    if (!SkipThunderboltAdjust() && ReadBrowser(u"Thunderbolt"_c16, Thunderbolt) &&
        (Thunderbolt[kTbtSecurityByte] > kTbtUserAuthorization)) {
      Thunderbolt[kTbtSecurityByte] = kTbtUserAuthorization;
      HiiSetBrowserData(&gZrSetupVariableGuid, u"Thunderbolt"_c16, sizeof(Thunderbolt), Thunderbolt, nullptr);
    }
    return;
  }
  if (FactoryUsbConfiguration() || (PcdGet8(PcdThunderboltId) == 0xFF)) {
    return;
  }
  UINT32 Attributes = 0;
  UINTN Size = 0;
  if (!ReadVariable(u"Thunderbolt"_c16, &gZrSetupVariableGuid, Thunderbolt, &Attributes, &Size) ||
      (Size <= kTbtPortsByte) || (Thunderbolt[kTbtPresentByte] == 0) || (Thunderbolt[kTbtPortsByte] == 0) ||
      (Thunderbolt[kTbtSecurityByte] <= kTbtUserAuthorization)) {
    return;
  }
  Thunderbolt[kTbtSecurityByte] = kTbtUserAuthorization;
  if (!EFI_ERROR(
        gRT->SetVariable(MutableText(u"Thunderbolt"_c16), &gZrSetupVariableGuid, Attributes, Size, Thunderbolt))) {
    PcdSetBoolS(PcdSetupChangedAtBoot, TRUE);
  }
}

}  // namespace Dma
