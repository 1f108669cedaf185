/** @file
  The feature setting providers: eight groups of setup options, each its
  variable, descriptors, map and rules.
**/

#ifndef FEATURE_SETTINGS_H_
#define FEATURE_SETTINGS_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Library/SettingProviderLib.h>
#include <Protocol/SettingHandler.h>
}

namespace Features {

enum GroupIndex : UINTN { Audio, CpuPower, Prompts, Dptf, CoolControl, Optane, Storage, AppDriver, GroupCount };

/// One provider group. Descriptors and Lists have Count entries; a group without settings has none.
struct Group {
  ZR_VARIABLE_RECORD *Record;
  ZR_SETTING_DESCRIPTOR *Descriptors;
  ZR_SETTING_VALUE_LIST *Lists;
  UINTN Count;
  ZR_SETTING_PROVIDER Provider;
  BOOLEAN AsOneCall;
};

extern Group Groups[GroupCount];

/// Every descriptor back to Present, not read-only, with its table name.
VOID ResetDescriptors();

/// Rules; each variable view is empty when unread or too short.
VOID ApplyAudioRules(Zr::ByteView SystemAudioInfo);
VOID ApplyPromptRules(Zr::ByteView ConfigChangePrompt);
VOID ApplyDptfRules(Zr::ByteView DptfOptions);
VOID ApplyOptaneRule(Zr::ByteView SecurityOptions, Zr::ByteView OptaneOptions, BOOLEAN PlatformStateSet);
/// Storage ports from the port map (six 4-byte records); FALSE when there is no map.
BOOLEAN ApplyStorageRules(Zr::ByteView PortMap);

/**
  Registers the group's present settings. EFI_SUCCESS when its handler table
  is to be installed: no registration failed, or for DPTF the last one made
  succeeded.
**/
EFI_STATUS RegisterGroupSettings(ZR_SETTING_REGISTRY_PROTOCOL *Registry, GroupIndex G);

/// TRUE when the Optane option is to be switched on to follow the storage mode.
BOOLEAN OptaneShouldFollowStorageMode(Zr::ByteView HddOptions, Zr::ByteView OptaneOptions,
                                      Zr::ByteView SecurityOptions);

/// The audio flag a feature code sets (0 or 1), or -1.
INTN AudioFlagOfCode(CONST CHAR16 *Code);

constexpr UINTN AudioConfigFlagsSize = 16;
constexpr UINTN OptaneOptionsSize = 4;
constexpr UINTN SecurityOptionsSize = 16;

}  // namespace Features

#endif
