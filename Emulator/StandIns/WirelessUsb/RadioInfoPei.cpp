/** @file
  The radio module HOB that the platform's PEI code leaves for DXE: the ids
  of the WLAN and WWAN modules it saw and whether a WiGig function exists.

  fw_cfg opt/zr/radio-hob holds five hexadecimal numbers separated by spaces:
  Flags, WLAN VidDid, WLAN SubsystemId, WWAN VidDid, WWAN SubsystemId. Without
  the item there is no HOB.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <PiPei.h>
#include <Guid/RadioModuleInfoHob.h>
#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/QemuFwCfgLib.h>
}

namespace {

constexpr UINTN kFields = 5;

/// The numbers of Text; FALSE unless there are exactly kFields of them.
BOOLEAN ParseFields(CONST CHAR8 *Text, UINT32 (&Fields)[kFields])
{
  UINTN Count = 0;
  while (*Text != '\0') {
    if (*Text == ' ') {
      Text++;
      continue;
    }
    CHAR8 *End = nullptr;
    UINT64 Value = 0;
    if ((Count == kFields) || RETURN_ERROR(AsciiStrHexToUint64S(Text, &End, &Value)) || (End == Text) ||
        (Value > MAX_UINT32)) {
      return FALSE;
    }
    Fields[Count++] = static_cast<UINT32>(Value);
    Text = End;
  }
  return Count == kFields;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI RadioInfoPeiEntry(EFI_PEI_FILE_HANDLE, CONST EFI_PEI_SERVICES **)
{
  FIRMWARE_CONFIG_ITEM Item = {};
  UINTN Size = 0;
  CHAR8 Text[128];
  if (RETURN_ERROR(QemuFwCfgFindFile("opt/zr/radio-hob", &Item, &Size)) || (Size == 0) || (Size >= sizeof(Text))) {
    return EFI_SUCCESS;
  }
  QemuFwCfgSelectItem(Item);
  QemuFwCfgReadBytes(Size, Text);
  Text[Size] = '\0';
  UINT32 Fields[kFields] = {};
  if (!ParseFields(Text, Fields)) {
    DEBUG((DEBUG_ERROR, "ZR-RADIO hob: cannot read \"%a\"\n", Text));
    return EFI_SUCCESS;
  }
  ZR_RADIO_MODULE_INFO Info = {};
  Info.Flags = static_cast<UINT8>(Fields[0]);
  Info.WlanVidDid = Fields[1];
  Info.WlanSubsystemId = Fields[2];
  Info.WwanVidDid = Fields[3];
  Info.WwanSubsystemId = Fields[4];
  BuildGuidDataHob(&gZrRadioModuleInfoHobGuid, &Info, sizeof(Info));
  DEBUG((DEBUG_INFO, "ZR-RADIO hob flags=0x%x wlan=%08x:%08x wwan=%08x:%08x\n", Info.Flags, Info.WlanVidDid,
         Info.WlanSubsystemId, Info.WwanVidDid, Info.WwanSubsystemId));
  return EFI_SUCCESS;
}
