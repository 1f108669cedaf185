/** @file
  The firmware-update command status that the platform leaves for this boot.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/FmpDeviceUpdateLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
}

extern "C" EFI_STATUS EFIAPI ReadFwUpdateCmdSts(UINT32 *Value)
{
  if (Value == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *Value = 0;
  UINTN Size = sizeof *Value;
  return gRT->GetVariable(MutableText(u"FwUpdateCmdSts"_c16), &gZrSetupVariableGuid, nullptr, &Size, Value);
}
