/** @file
  The Thunderbolt provider's data and rules, free of SMM services so that
  they run the same everywhere.
**/

#ifndef THUNDERBOLT_SETTINGS_H_
#define THUNDERBOLT_SETTINGS_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Library/SettingProviderLib.h>
#include <Protocol/SettingHandler.h>
#include <Protocol/VariableAccess.h>
}

namespace Thunderbolt {

constexpr UINTN SettingCount = 5;
constexpr UINT64 KeySecurityLevel = 1;
constexpr UINT64 KeyControllerVersion = 4;
constexpr UINT16 TextValueTag = 0x821E;
constexpr UINTN VersionTextChars = 40;

/// Which security-level list the registry offers.
enum class SecurityList : UINT8 { Full, WithoutNoSecurity, DmaProtected, UserAuthorizationOnly };

struct ModuleState {
  ZR_SETTING_DESCRIPTOR Descriptors[SettingCount];
  BOOLEAN HideNoSecurity;
  ZR_VARIABLE_FIELD_ACCESS_PROTOCOL *FieldAccess;
  ZR_VARIABLE_ACCESS_PROTOCOL *VariableAccess;
};

extern constinit ModuleState gState;
extern const ZR_SETTING_PROVIDER Provider;

/// The descriptors as the registry first sees them: all present, only the version read-only.
VOID ResetDescriptors(ZR_SETTING_DESCRIPTOR (&Descriptors)[SettingCount]);

/// The value list for key 1 and for the other keys.
ZR_SETTING_VALUE_LIST *SecurityLevelList(SecurityList Which);
ZR_SETTING_VALUE_LIST *EnableList();
SecurityList ChooseSecurityList(BOOLEAN DmaProtection, BOOLEAN HideNoSecurity);

/**
  Applies the ReadyToLock rules to Descriptors. Settings and Flags are the
  variables' bytes, empty when unread (or too short). Returns HideNoSecurity.
**/
BOOLEAN ApplyRules(ZR_SETTING_DESCRIPTOR (&Descriptors)[SettingCount], Zr::ByteView Settings, Zr::ByteView Flags);

/// "%X.%X.%X.%X.%X" of the version fields into Text (VersionTextChars long).
VOID FormatVersion(UINT32 Version, CHAR16 *Text, UINTN Chars);

/// The tagged text value: header when it fits, then the text unless that overflowed.
EFI_STATUS AppendTextValue(ZR_BUFFER_WRITER *Obj, CONST CHAR16 *Text);

/// The handler slots; IsCurrent FALSE addresses the "F10Repset" companion.
EFI_STATUS GetField(UINT64 Key, ZR_BUFFER_WRITER *Obj, ZR_VARIABLE_ACCESS_CONTEXT *Context, BOOLEAN IsCurrent);
EFI_STATUS SetField(UINT64 Key, ZR_BUFFER_WRITER *Obj, ZR_VARIABLE_ACCESS_CONTEXT *Context, BOOLEAN IsCurrent);

}  // namespace Thunderbolt

#endif
