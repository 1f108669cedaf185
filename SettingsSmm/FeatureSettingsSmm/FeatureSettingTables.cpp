/** @file
  What the feature setting providers offer: variables with defaults,
  descriptors and maps of the eight groups.
**/

#include "FeatureSettings.h"

extern "C" {
#include <Guid/ZrSetupFormsets.h>
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseMemoryLib.h>
}

namespace Features {

namespace {

#define TEXT(Literal) (const_cast<CHAR16 *>(u"" Literal ""_c16))

constinit CHAR16 *EnableValues[] = {TEXT("Disable"), TEXT("Enable")};

constexpr CHAR16 *BuiltIn = TEXT("\\Advanced\\Built-In Device Options");
constexpr CHAR16 *BootOptions = TEXT("\\Advanced\\Boot Options");
constexpr CHAR16 *SystemOptions = TEXT("\\Advanced\\System Options");
constexpr CHAR16 *PortOptions = TEXT("\\Advanced\\Port Options");

struct Row {
  UINT64 SettingId;
  CHAR16 *Name;
  CHAR16 *Path;
  UINT32 Key;
  UINT64 Byte;
};

#define ROWS(Name) constinit const Row Name[]
ROWS(AudioRows) = {{24000, TEXT("Audio Device"), BuiltIn, 0, 0},
                   {24002, TEXT("Microphone"), BuiltIn, 1, 1},
                   {24003, TEXT("Internal Speakers"), BuiltIn, 2, 2},
                   {24004, TEXT("Headphone Output"), BuiltIn, 3, 3}};
ROWS(CpuRows) = {{24003, TEXT("Runtime Power Management"), BuiltIn, 0, 0},
                 {24004, TEXT("Extended Idle Power States"), BuiltIn, 1, 1}};
ROWS(PromptRows) = {{22051, TEXT("Prompt on Memory Size Change"), BootOptions, 0, 0},
                    {22061, TEXT("Prompt on Fixed Storage Change"), BootOptions, 1, 1}};
ROWS(DptfRows) = {{23030, TEXT("Intel Dynamic Tuning"), SystemOptions, 0, 0},
                  {23031, TEXT("High Performance"), SystemOptions, 1, 1},
                  {23032, TEXT("Power Slider Plus"), SystemOptions, 2, 4}};
ROWS(OptaneRows) = {{23015, TEXT("Configure Storage Controller for Intel Optane"), SystemOptions, 0, 0}};
ROWS(StorageRows) = {{26256, TEXT("SATA0"), PortOptions, 0, 0}, {26257, TEXT("SATA1"), PortOptions, 1, 1},
                     {26258, TEXT("SATA2"), PortOptions, 2, 2}, {26259, TEXT("SATA3"), PortOptions, 3, 3},
                     {26260, TEXT("SATA4"), PortOptions, 4, 4}, {26261, TEXT("SATA5"), PortOptions, 5, 5}};
ROWS(AppRows) = {{23100, TEXT("ZR Application Driver"), SystemOptions, 0, 0}};

constinit ZR_SETTING_DESCRIPTOR AudioD[4] = {}, CpuD[2] = {}, PromptD[2] = {}, DptfD[3] = {}, OptaneD[1] = {},
                                StorageD[6] = {}, AppD[1] = {};
constinit ZR_SETTING_VALUE_LIST AudioL[4] = {}, CpuL[2] = {}, PromptL[2] = {}, DptfL[3] = {}, OptaneL[1] = {},
                                StorageL[6] = {}, AppL[1] = {};
constinit ZR_FIELD_MAP_ENTRY AudioM[4] = {}, CpuM[2] = {}, PromptM[2] = {}, DptfM[3] = {}, OptaneM[1] = {},
                             StorageM[6] = {}, AppM[1] = {};

constinit UINT8 AudioDefault[8] = {1, 1, 1, 1};
constinit UINT8 CpuDefault[2] = {1, 1};
constinit UINT8 PromptDefault[4] = {1};
constinit UINT8 DptfDefault[12] = {1, 0, 0, 1, 1, 1};
constinit UINT8 CoolDefault[8] = {5};
constinit UINT8 StorageDefault[6] = {1, 1, 1, 1, 1, 1};
constinit UINT8 AppDefault[4] = {1};

#define RECORD(Name, Guid, Data)                                                                                       \
  {                                                                                                                    \
    TEXT(Name), &(Guid), Data, sizeof(Data), nullptr, 0, 0                                                             \
  }
constinit ZR_VARIABLE_RECORD Records[GroupCount] = {
  RECORD("SystemAudioDevice", gZrSetupVariableGuid, AudioDefault),
  RECORD("CpuPwrMgmt", gZrSetupVariableGuid, CpuDefault),
  RECORD("ConfigChangePrompt", gZrSetupVariableGuid, PromptDefault),
  RECORD("DptfOptions", gZrSetupVariableGuid, DptfDefault),
  RECORD("CoolControlData", gZrSystemInfoVariableGuid, CoolDefault),
  {TEXT("IntelOptaneOptions"), &gZrSetupVariableGuid, nullptr, OptaneOptionsSize, nullptr, 0,
   0},  // provider set by the driver
  RECORD("ZrStorageEnable", gZrSetupVariableGuid, StorageDefault),
  RECORD("VessixDriverSetup", gZrSetupVariableGuid, AppDefault),
};

struct Table {
  const Row *Rows;
  UINTN Count;
  EFI_GUID *Handler;
  EFI_STATUS SetFailure;
  ZR_SETTING_DESCRIPTOR *D;
  ZR_SETTING_VALUE_LIST *L;
  ZR_FIELD_MAP_ENTRY *M;
};

const Table Tables[GroupCount] = {
  {AudioRows, 4, &gZrAudioSettingHandlerProtocolGuid, EFI_INVALID_PARAMETER, AudioD, AudioL, AudioM},
  {CpuRows, 2, &gZrCpuPowerSettingHandlerProtocolGuid, EFI_INVALID_PARAMETER, CpuD, CpuL, CpuM},
  {PromptRows, 2, &gZrPromptSettingHandlerProtocolGuid, EFI_INVALID_PARAMETER, PromptD, PromptL, PromptM},
  {DptfRows, 3, &gZrDptfSettingHandlerProtocolGuid, EFI_INVALID_PARAMETER, DptfD, DptfL, DptfM},
  {nullptr, 0, nullptr, EFI_UNSUPPORTED, nullptr, nullptr, nullptr},
  {OptaneRows, 1, &gZrOptaneSettingHandlerProtocolGuid, EFI_NOT_FOUND, OptaneD, OptaneL, OptaneM},
  {StorageRows, 6, &gZrStorageSettingHandlerProtocolGuid, EFI_NOT_FOUND, StorageD, StorageL, StorageM},
  {AppRows, 1, &gZrAppDriverSettingHandlerProtocolGuid, EFI_NOT_FOUND, AppD, AppL, AppM},
};

}  // namespace

Group Groups[GroupCount] = {};

VOID ResetDescriptors()
{
  for (UINTN G = 0; G < GroupCount; G++) {
    const Table &T = Tables[G];
    for (UINTN Index = 0; Index < T.Count; Index++) {
      ZR_SETTING_DESCRIPTOR &D = T.D[Index];
      ZeroMem(&D, sizeof(D));
      D.DisplayName = T.Rows[Index].Name;
      D.SetupPath = T.Rows[Index].Path;
      D.SettingId = T.Rows[Index].SettingId;
      D.Present = 1;
      D.HandlerGuid = T.Handler;
      D.Key = T.Rows[Index].Key;
      T.L[Index] = {EnableValues, 2};
      T.M[Index] = {T.Rows[Index].Key, ZR_FIELD_KIND_BYTE, T.Rows[Index].Byte, 1};
    }
    Groups[G] = {
      &Records[G],  T.D, T.L, T.Count, {Records[G].VariableName, Records[G].VendorGuid, T.M, T.Count, T.SetFailure},
      G == CpuPower};
  }
}

}  // namespace Features
