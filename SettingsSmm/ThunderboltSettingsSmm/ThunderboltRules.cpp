/** @file
  The Thunderbolt rules: which settings show, the hidden "No Security" level
  that shifts the stored index, and the controller version as text.
**/

#include "ThunderboltSettings.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseLib.h>
#include <Library/PrintLib.h>
}

namespace Thunderbolt {

namespace {

constexpr UINTN FlagsFactoryLock0 = 0;
constexpr UINTN FlagsFactoryLock1 = 1;

#pragma pack(push, 1)
struct TextValueHeader {
  UINT16 Tag;
  UINT16 Size;  ///< Bytes of the text with its terminator.
};
#pragma pack(pop)
static_assert(sizeof(TextValueHeader) == 4);

EFI_STATUS ReadSettings(ZR_VARIABLE_ACCESS_CONTEXT *Context, BOOLEAN IsCurrent, ZR_THUNDERBOLT *Settings)
{
  ZR_VARIABLE_ACCESS_PROTOCOL *Access = gState.VariableAccess;
  if ((Access == nullptr) || (Access->ReadVariable == nullptr)) {
    return EFI_NOT_FOUND;
  }
  Zr::PoolPtr<CHAR16> Companion;
  CHAR16 *Name = MutableText(u"Thunderbolt"_c16);
  if (!IsCurrent) {
    Companion.Reset(BuildRepsetName(Name));
    if (!Companion) {
      return EFI_OUT_OF_RESOURCES;
    }
    Name = Companion.Get();
  }
  UINTN Size = sizeof(*Settings);
  EFI_STATUS Status = Access->ReadVariable(Context, Name, &gZrSetupVariableGuid, nullptr, &Size, Settings);
  if (!EFI_ERROR(Status) && (Size < sizeof(*Settings))) {
    return EFI_BAD_BUFFER_SIZE;  // a short variable holds no version
  }
  return Status;
}

}  // namespace

SecurityList ChooseSecurityList(BOOLEAN DmaProtection, BOOLEAN HideNoSecurity)
{
  if (DmaProtection && HideNoSecurity) {
    return SecurityList::UserAuthorizationOnly;
  }
  if (DmaProtection) {
    return SecurityList::DmaProtected;
  }
  return HideNoSecurity ? SecurityList::WithoutNoSecurity : SecurityList::Full;
}

BOOLEAN ApplyRules(ZR_SETTING_DESCRIPTOR (&Descriptors)[SettingCount], Zr::ByteView Settings, Zr::ByteView Flags)
{
  BOOLEAN HaveSettings = Settings.Size() >= sizeof(ZR_THUNDERBOLT);
  CONST ZR_THUNDERBOLT *Tb = HaveSettings ? reinterpret_cast<CONST ZR_THUNDERBOLT *>(Settings.Data()) : nullptr;

  if (Flags.Holds(0, 2)) {
    if ((Flags[FlagsFactoryLock0] == 1) || (Flags[FlagsFactoryLock1] == 1)) {
      for (ZR_SETTING_DESCRIPTOR &D : Descriptors) {
        HideSetting(&D, TRUE, TRUE);
      }
    } else if (Tb != nullptr) {
      if (Tb->TypeCPorts == 0) {
        for (UINT64 Key = 1; Key <= 3; Key++) {
          HideSetting(&Descriptors[Key], FALSE, TRUE);
        }
      }
      if (Tb->ThunderboltMode == 0) {
        for (UINT64 Key = 1; Key <= 2; Key++) {
          HideSetting(&Descriptors[Key], FALSE, TRUE);
        }
      }
    }
  }
  return (Tb != nullptr) && (Tb->HideNoSecurity == 1);
}

VOID FormatVersion(UINT32 Version, CHAR16 *Text, UINTN Chars)
{
  UnicodeSPrint(Text, Chars * sizeof(CHAR16), u"%X.%X.%X.%X.%X"_c16, Version >> 24, (Version >> 16) & 0xFF,
                (Version >> 12) & 0xF, (Version >> 8) & 0xF, Version & 0xFF);
}

EFI_STATUS AppendTextValue(ZR_BUFFER_WRITER *Obj, CONST CHAR16 *Text)
{
  UINTN Bytes = StrSize(Text);
  TextValueHeader Header = {TextValueTag, static_cast<UINT16>(Bytes)};
  if (AppendToBuffer(Obj, &Header, sizeof(Header)) == 0) {
    AppendToBuffer(Obj, Text, Bytes);
  }
  return (Obj->Overflow != 0) ? EFI_BUFFER_TOO_SMALL : EFI_SUCCESS;
}

EFI_STATUS GetField(UINT64 Key, ZR_BUFFER_WRITER *Obj, ZR_VARIABLE_ACCESS_CONTEXT *Context, BOOLEAN IsCurrent)
{
  if (Key == KeyControllerVersion) {
    if (Obj == nullptr) {
      return EFI_NOT_FOUND;
    }
    ZR_THUNDERBOLT Settings;
    EFI_STATUS Status = ReadSettings(Context, IsCurrent, &Settings);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    CHAR16 Text[VersionTextChars];
    FormatVersion(Settings.ControllerVersion, Text, Zr::CountOf(Text));
    return AppendTextValue(Obj, Text);
  }

  EFI_STATUS Status = RunSettingSlot(&Provider, gState.FieldAccess,
                                     IsCurrent ? ZrSettingSlotGet : ZrSettingSlotGetRepset, Key, Obj, Context);
  if (!EFI_ERROR(Status) && (Key == KeySecurityLevel) && gState.HideNoSecurity) {
    AdjustLastWrittenByte(Obj, -1);  // the registry's list starts one level later
  }
  return Status;
}

EFI_STATUS SetField(UINT64 Key, ZR_BUFFER_WRITER *Obj, ZR_VARIABLE_ACCESS_CONTEXT *Context, BOOLEAN IsCurrent)
{
  if (FindFieldMapEntry(Provider.Map, Provider.MapCount, Key) == nullptr) {
    return Provider.SetFailure;
  }
  if ((Key == KeySecurityLevel) && gState.HideNoSecurity) {
    AdjustLastWrittenByte(Obj, 1);
  }
  return RunSettingSlot(&Provider, gState.FieldAccess, IsCurrent ? ZrSettingSlotSet : ZrSettingSlotSetRepset, Key, Obj,
                        Context);
}

}  // namespace Thunderbolt
