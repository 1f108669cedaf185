/** @file
  What the Thunderbolt provider offers: its descriptors, value lists and map.
**/

#include "ThunderboltSettings.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
}

namespace Thunderbolt {

namespace {

#define TEXT(Literal) (const_cast<CHAR16 *>(u"" Literal ""_c16))

constinit CHAR16 *EnableValues[] = {TEXT("Disable"), TEXT("Enable")};
constinit CHAR16 *FullLevels[] = {
  TEXT("PCIe and DisplayPort - No Security"), TEXT("PCIe and DisplayPort - User Authorization"),
  TEXT("PCIe and DisplayPort - Secure Connect"), TEXT("DisplayPort and USB"), TEXT("Daisy Chaining Disabled")};
constinit CHAR16 *UserAuthorizationOnly[] = {TEXT("PCIe and DisplayPort - User Authorization")};

constinit ZR_SETTING_VALUE_LIST EnableValueList = {EnableValues, 2};
constinit ZR_SETTING_VALUE_LIST LevelLists[] = {
  {FullLevels, 5},
  {FullLevels + 1, 4},
  {FullLevels, 2},
  {UserAuthorizationOnly, 1},
};

constexpr ZR_FIELD_MAP_ENTRY Map[] = {
  {0, ZR_FIELD_KIND_BYTE, OFFSET_OF(ZR_THUNDERBOLT, TypeCPorts), 1},
  {1, ZR_FIELD_KIND_BYTE, OFFSET_OF(ZR_THUNDERBOLT, SecurityLevel), 1},
  {2, ZR_FIELD_KIND_BYTE, OFFSET_OF(ZR_THUNDERBOLT, PasswordForSecurityLevel), 1},
  {3, ZR_FIELD_KIND_BYTE, OFFSET_OF(ZR_THUNDERBOLT, ThunderboltMode), 1},
};

struct Row {
  UINT64 SettingId;
  CHAR16 *Name;
  CHAR16 *Path;
  UINT8 ReadOnly;
};

constinit const Row Rows[SettingCount] = {
  {25301, TEXT("Thunderbolt Type-C Ports"), TEXT("\\Advanced\\Port Options"), 0},
  {25303, TEXT("Thunderbolt Security Level"), TEXT("\\Advanced\\Port Options"), 0},
  {25305, TEXT("Require BIOS PW to change TBT SL"), TEXT("\\Advanced\\Port Options"), 0},
  {25306, TEXT("Thunderbolt Mode"), TEXT("\\Advanced\\Port Options"), 0},
  {318, TEXT("Thunderbolt Controller Version"), TEXT("\\Main\\System Information"), 1},
};

}  // namespace

constinit ModuleState gState = {};

const ZR_SETTING_PROVIDER Provider = {u"Thunderbolt"_c16, &gZrSetupVariableGuid, Map, Zr::CountOf(Map),
                                      EFI_INVALID_PARAMETER};

VOID ResetDescriptors(ZR_SETTING_DESCRIPTOR (&Descriptors)[SettingCount])
{
  for (UINTN Key = 0; Key < SettingCount; Key++) {
    ZR_SETTING_DESCRIPTOR &D = Descriptors[Key];
    ZeroMem(&D, sizeof(D));
    D.DisplayName = Rows[Key].Name;
    D.SetupPath = Rows[Key].Path;
    D.SettingId = Rows[Key].SettingId;
    D.Present = 1;
    D.ReadOnly = Rows[Key].ReadOnly;
    D.HandlerGuid = &gZrThunderboltSettingHandlerProtocolGuid;
    D.Key = Key;
  }
}

ZR_SETTING_VALUE_LIST *SecurityLevelList(SecurityList Which)
{
  return &LevelLists[static_cast<UINT8>(Which)];
}

ZR_SETTING_VALUE_LIST *EnableList()
{
  return &EnableValueList;
}

}  // namespace Thunderbolt
