/** @file
  What the "Wake on USB" provider offers and when.
**/

#include "WakeOnUsbSetting.h"

extern "C" {
#include <Guid/ZrSetupVariables.h>
}

namespace WakeOnUsb {

namespace {

#define TEXT(Literal) (const_cast<CHAR16 *>(u"" Literal ""_c16))

constexpr UINTN OfferedByte = 1;
constinit UINT8 Defaults[2] = {1, 1};
constinit CHAR16 *EnableValues[] = {TEXT("Disable"), TEXT("Enable")};
constexpr ZR_FIELD_MAP_ENTRY Map[] = {{0, ZR_FIELD_KIND_BYTE, 0, 1}};

}  // namespace

constinit ZR_VARIABLE_RECORD Record = {
  TEXT("WakeOnUSB"), &gZrSetupVariableGuid, Defaults, sizeof(Defaults), nullptr, 0, 0};

constinit ZR_SETTING_DESCRIPTOR Descriptor = {0,
                                              TEXT("Wake on USB"),
                                              TEXT("\\Advanced\\Built-In Device Options"),
                                              24005,
                                              0,
                                              0,
                                              1,
                                              0,
                                              0,
                                              {},
                                              &gZrWakeOnUsbSettingHandlerProtocolGuid,
                                              0};

constinit ZR_SETTING_VALUE_LIST Values = {EnableValues, 2};

const ZR_SETTING_PROVIDER Provider = {u"WakeOnUSB"_c16, &gZrSetupVariableGuid, Map, Zr::CountOf(Map), EFI_NOT_FOUND};

BOOLEAN IsOffered(Zr::ByteView Variable, BOOLEAN AllUsbPortsDisabled)
{
  return Variable.Holds(0, sizeof(Defaults)) && (Variable[OfferedByte] != 0) && !AllUsbPortsDisabled;
}

}  // namespace WakeOnUsb
