/** @file
  The feature groups' rules: which settings show, which are read-only, and
  the storage-port names.
**/

#include "FeatureSettings.h"

namespace Features {

namespace {

#define TEXT(Literal) (const_cast<CHAR16 *>(u"" Literal ""_c16))

constinit CHAR16 *M2Names[] = {TEXT("M.2 SSD"),   TEXT("M.2 SSD 1"), TEXT("M.2 SSD 2"), TEXT("M.2 SSD 3"),
                               TEXT("M.2 SSD 4"), TEXT("M.2 SSD 5"), TEXT("M.2 SSD 6")};
constinit CHAR16 *SataNames[] = {TEXT("SATA 0"), TEXT("SATA 1"), TEXT("SATA 2"), TEXT("SATA 3"),
                                 TEXT("SATA 4"), TEXT("SATA 5"), TEXT("SATA 6")};

constexpr UINTN StoragePorts = 6;
constexpr UINTN PortRecordSize = 4;
constexpr UINT8 PortM2 = 0;
constexpr UINT8 PortSata = 1;
constexpr UINT8 PortAbsent = 0xFF;
constexpr UINTN LegacySupportByte = 7;

UINT8 Byte(Zr::ByteView Variable, UINTN Index)
{
  return Variable.Holds(Index, 1) ? Variable[Index] : 0;
}

}  // namespace

VOID ApplyAudioRules(Zr::ByteView SystemAudioInfo)
{
  if (!SystemAudioInfo.Holds(0, 4)) {
    return;
  }
  for (UINTN Index = 0; Index < 4; Index++) {
    ZR_SETTING_DESCRIPTOR &D = Groups[Audio].Descriptors[Index];
    D.Present = (SystemAudioInfo[Index] == 0) ? 1 : 0;
    D.ReadOnly = SystemAudioInfo[Index];
  }
}

VOID ApplyPromptRules(Zr::ByteView ConfigChangePrompt)
{
  if (ConfigChangePrompt.Holds(0, 4) && (ConfigChangePrompt[3] == 1)) {
    HideSetting(&Groups[Prompts].Descriptors[1], TRUE, FALSE);
  }
}

VOID ApplyDptfRules(Zr::ByteView DptfOptions)
{
  if (!DptfOptions.Holds(0, 12)) {
    return;
  }
  ZR_SETTING_DESCRIPTOR *D = Groups[Dptf].Descriptors;
  HideSetting(&D[1], DptfOptions[2] == 0, DptfOptions[2] == 0);
  HideSetting(&D[2], DptfOptions[5] == 0, DptfOptions[5] == 0);
  HideSetting(&D[2], FALSE, DptfOptions[0] == 0);
}

VOID ApplyOptaneRule(Zr::ByteView SecurityOptions, Zr::ByteView OptaneOptions, BOOLEAN PlatformStateSet)
{
  if (!SecurityOptions.Holds(0, SecurityOptionsSize) || !OptaneOptions.Holds(0, OptaneOptionsSize)) {
    return;
  }
  if (((OptaneOptions[0] != 0) || (SecurityOptions[LegacySupportByte] != 0)) && !PlatformStateSet) {
    HideSetting(&Groups[Optane].Descriptors[0], FALSE, TRUE);
  }
}

BOOLEAN ApplyStorageRules(Zr::ByteView PortMap)
{
  if (!PortMap.Holds(0, StoragePorts * PortRecordSize)) {
    return FALSE;
  }
  for (UINTN Port = 0; Port < StoragePorts; Port++) {
    ZR_SETTING_DESCRIPTOR &D = Groups[Storage].Descriptors[Port];
    UINT8 Type = PortMap[Port * PortRecordSize];
    UINT8 NameIndex = PortMap[Port * PortRecordSize + 3];
    if (Type == PortAbsent) {
      HideSetting(&D, TRUE, TRUE);
    } else if ((Type == PortM2) && (NameIndex < Zr::CountOf(M2Names))) {
      D.DisplayName = M2Names[NameIndex];
    } else if ((Type == PortSata) && (NameIndex < Zr::CountOf(SataNames))) {
      D.DisplayName = SataNames[NameIndex];
    }
  }
  return TRUE;
}

EFI_STATUS RegisterGroupSettings(ZR_SETTING_REGISTRY_PROTOCOL *Registry, GroupIndex G)
{
  Group &Target = Groups[G];
  if (G != Dptf) {
    return RegisterPresentSettings(Registry, Target.Descriptors, Target.Lists, Target.Count, Target.AsOneCall);
  }
  EFI_STATUS Last = (Registry == nullptr) ? EFI_NOT_FOUND : EFI_SUCCESS;
  for (UINTN Index = 0; (Registry != nullptr) && (Index < Target.Count); Index++) {
    if (Target.Descriptors[Index].Present != 0) {
      Last = RegisterPresentSettings(Registry, &Target.Descriptors[Index], &Target.Lists[Index], 1, FALSE);
    }
  }
  return Last;
}

BOOLEAN OptaneShouldFollowStorageMode(Zr::ByteView HddOptions, Zr::ByteView OptaneOptions, Zr::ByteView SecurityOptions)
{
  return HddOptions.Holds(0, 2) && OptaneOptions.Holds(0, OptaneOptionsSize) &&
         SecurityOptions.Holds(0, SecurityOptionsSize) && (HddOptions[0] == 2) && (OptaneOptions[0] == 0) &&
         (Byte(SecurityOptions, LegacySupportByte) != 1);
}

INTN AudioFlagOfCode(CONST CHAR16 *Code)
{
  if (FeatureCodeStartsWith(Code, u"hg"_c16)) {
    return 0;
  }
  return FeatureCodeStartsWith(Code, u"hh"_c16) ? 1 : -1;
}

}  // namespace Features
