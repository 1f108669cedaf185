/** @file
  The volatile display-flag variables that the forms test, rebuilt at
  every boot and refreshed at EndOfDxe, and the texts of the
  system-information page, filled once the consoles are up.
**/

#include "ConfigForms.h"
#include "SetupSmmRequests.h"
#include "SystemInfoText.h"
#include <Zr/Pool.h>

extern "C" {
#include <Guid/EventGroup.h>
#include <Guid/ZrFactoryVariables.h>
#include <Guid/ZrSetupFormsets.h>
#include <Guid/ZrSetupVariables.h>
#include <IndustryStandard/SmBios.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/PlatformSupport.h>
#include <Protocol/SetupInfoString.h>
#include <Protocol/Smbios.h>
}

namespace {

constexpr UINT32 VolatileAttributes = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 StoredAttributes = EFI_VARIABLE_NON_VOLATILE | VolatileAttributes;
constexpr UINTN TextChars = 128;
constexpr UINT32 MsrMicrocodeRevision = 0x8B;

constinit ZR_PLATFORM_SUPPORT_PROTOCOL *mPlatformSupport = nullptr;
constinit VOID *mLatePostRegistration = nullptr;

template <typename T>
EFI_STATUS WriteVariable(CONST CHAR16 *Name, EFI_GUID *Vendor, UINT32 Attributes, const T &Record)
{
  return gRT->SetVariable(MutableText(Name), Vendor, Attributes, sizeof(T), const_cast<T *>(&Record));
}

template <typename T>
EFI_STATUS WriteVolatile(CONST CHAR16 *Name, const T &Record)
{
  return WriteVariable(Name, &gZrSetupVariableGuid, VolatileAttributes, Record);
}

template <typename T>
VOID CreateZeroedWhenAbsent(CONST CHAR16 *Name)
{
  UINTN Size = 0;
  if (gRT->GetVariable(MutableText(Name), &gZrSetupVariableGuid, nullptr, &Size, nullptr) == EFI_NOT_FOUND) {
    T Record;
    ZeroMem(&Record, sizeof(Record));
    WriteVolatile(Name, Record);
  }
}

/// The board's record (at least 31 bytes) into Record; EFI_NOT_FOUND
/// while the board has not published it.
EFI_STATUS GetPlatformSupport(UINT8 (&Record)[sizeof(ZR_PLATFORM_SUPPORT)])
{
  if (mPlatformSupport == nullptr) {
    EFI_STATUS Status =
      gBS->LocateProtocol(&gZrPlatformSupportProtocolGuid, nullptr, reinterpret_cast<VOID **>(&mPlatformSupport));
    if (EFI_ERROR(Status)) {
      mPlatformSupport = nullptr;
      return EFI_NOT_FOUND;
    }
  }
  static_assert(sizeof(Record) >= ZR_PLATFORM_SUPPORT_RECORD_MIN_SIZE, "the board fills 31 bytes");
  ZeroMem(Record, sizeof(Record));
  return mPlatformSupport->GetPlatformSupport(Record);
}

VOID BuildPlatformSupport()
{
  ZR_PLATFORM_SUPPORT Support;
  ZeroMem(&Support, sizeof(Support));
  UINT8 Record[sizeof(ZR_PLATFORM_SUPPORT)];
  if (!EFI_ERROR(GetPlatformSupport(Record))) {
    UINT8 Query[2] = {SetupQueryPlatformSupportByte, 0};
    SendSetupSmmQuery(Query);
    MapPlatformSupport(Zr::ByteView(Record, sizeof(Record)), Query[1], Zr::MutableByteView(Support.Byte));
  }
  WriteVolatile(u"PlatformSupport"_c16, Support);
}

extern "C" VOID EFIAPI OnEndOfDxeRefreshPlatformSupport(EFI_EVENT Event, VOID *)
{
  ZR_PLATFORM_SUPPORT Support;
  UINT8 Record[sizeof(ZR_PLATFORM_SUPPORT)];
  // Anything but the 39 bytes written at entry is left alone.
  if (ReadExactVariable(u"PlatformSupport"_c16, &gZrSetupVariableGuid, &Support) &&
      !EFI_ERROR(GetPlatformSupport(Record))) {
    RefreshPlatformSupport(Zr::ByteView(Record, sizeof(Record)), Zr::MutableByteView(Support.Byte));
    WriteVolatile(u"PlatformSupport"_c16, Support);
  }
  gBS->CloseEvent(Event);
}

//
// The system-information texts.
//

class InfoWriter {
public:
  explicit InfoWriter(ZR_SETUP_INFO_STRING_PROTOCOL *Info) : mInfo(Info) {}

  BOOLEAN Set(UINT32 Item, CONST CHAR16 *Text)
  {
    if ((Text == nullptr) || (Text[0] == 0)) {
      return FALSE;
    }
    return !EFI_ERROR(mInfo->SetInfoString(Item, MutableText(Text)));
  }

  BOOLEAN SetAscii(UINT32 Item, Zr::ByteView Ascii)
  {
    CHAR16 Text[TextChars];
    WidenText(Ascii, Text, Zr::CountOf(Text));
    return Set(Item, Text);
  }

private:
  ZR_SETUP_INFO_STRING_PROTOCOL *mInfo;
};

/// Writes Count characters of Text into the form string of Item.
VOID SetItemPart(UINT32 Item, CONST CHAR16 *Text, UINTN Count)
{
  EFI_HII_HANDLE Handle = nullptr;
  EFI_STRING_ID StringId = 0;
  CHAR16 Line[TextChars];
  if (EFI_ERROR(LookupItemString(Item, &Handle, &StringId)) || (Count >= Zr::CountOf(Line))) {
    return;
  }
  CopyMem(Line, Text, Count * sizeof(CHAR16));
  Line[Count] = 0;
  HiiSetString(Handle, StringId, Line, nullptr);
}

template <typename Change>
VOID UpdateSetupMemFlags(Change Apply)
{
  ZR_SETUP_MEM_FLAGS Flags;
  UINT32 Attributes = 0;
  if (ReadExactVariable(u"SetupMemFlags"_c16, &gZrSetupVariableGuid, &Flags, &Attributes)) {
    Apply(Flags);
    WriteVariable(u"SetupMemFlags"_c16, &gZrSetupVariableGuid, Attributes, Flags);
  }
}

/// A text of more than 50 characters shown over two items.
VOID SplitOverTwoItems(UINT32 First, CONST CHAR16 *Text, UINTN Length)
{
  UpdateSetupMemFlags([&](ZR_SETUP_MEM_FLAGS &Flags) {
    Flags.AssetTextTwoLines = 0;
    if (Length > 50) {
      Flags.AssetTextTwoLines = 1;
      UINTN Half = (Length + 1) / 2;
      SetItemPart(First + 1, Text + Half, Length - Half);
      SetItemPart(First, Text, Half);
    }
  });
}

VOID ShowSplitText(InfoWriter &Info, UINT32 First, CONST CHAR16 *Text)
{
  if (Info.Set(First, Text)) {
    SplitOverTwoItems(First, Text, StrLen(Text));
  }
}

VOID ShowMicrocode(InfoWriter &Info, UINT32 Item)
{
  ZR_PLATFORM_SUPPORT Support;
  if (!ReadExactVariable(u"PlatformSupport"_c16, &gZrSetupVariableGuid, &Support)) {
    return;
  }
  CHAR16 Text[24];
  if (Support.Byte[7] != 0) {
    // The revision is latched into the MSR by CPUID leaf 1.
    AsmWriteMsr64(MsrMicrocodeRevision, 0);
    AsmCpuid(1, nullptr, nullptr, nullptr, nullptr);
    FormatHexRight(RShiftU64(AsmReadMsr64(MsrMicrocodeRevision), 32), 8, Text, Zr::CountOf(Text));
  } else {
    FormatHexRight(AsmReadMsr64(MsrMicrocodeRevision), 16, Text, Zr::CountOf(Text));
  }
  Info.Set(Item, Text);
}

/// The type 7 records by level and kind: level 1 data, level 1 other,
/// level 2, level 3; at most two of each.
struct CacheLists {
  struct Entry {
    UINT16 Handle;
    UINT16 Size;
  };
  Entry Lists[4][2];
  UINTN Counts[4];

  VOID Add(const SmbiosRecord &Record)
  {
    UINT16 Configuration = Record.Word(0x05);
    UINTN Level = (Configuration & 0x3) + 1;
    UINTN List = (Level == 1) ? ((Record.Byte(0x11) == 4) ? 0 : 1) : ((Level == 2) ? 2 : 3);
    if (Counts[List] < 2) {
      Lists[List][Counts[List]++] = {Record.Handle(), Record.Word(0x09)};
    }
  }

  /// Level 1: the record with the processor's handle, or the first of its
  /// kind; levels 2 and 3: only the record with the processor's handle.
  UINT16 Size(UINTN List, UINT16 Handle, BOOLEAN AnyOfKind) const
  {
    for (UINTN Index = 0; Index < Counts[List]; Index++) {
      if (Lists[List][Index].Handle == Handle) {
        return Lists[List][Index].Size;
      }
    }
    return (AnyOfKind && (Counts[List] > 0)) ? Lists[List][0].Size : 0;
  }
};

struct ProcessorCaches {
  UINT16 Level1;
  UINT16 Level2;
  UINT16 Level3;
};

struct MemorySlots {
  UINTN Arrays;
  UINT16 FirstArray;
  UINTN Counter;
};

VOID ShowMemoryDevice(InfoWriter &Info, const SmbiosRecord &Record, MemorySlots &Slots)
{
  UINT16 SizeWord = Record.Word(0x0C, 0xFFFF);
  if ((SizeWord != 0xFFFF) && (SizeWord != 0x7FFF) && ((SizeWord & 0x8000) != 0)) {
    return;  // a size in kilobytes: not a slot of this page
  }
  UINT32 SizeGb = MemoryDeviceSizeGb(SizeWord, Record.Dword(0x1C));
  UINTN Slot = ++Slots.Counter;
  if (Slot > 16) {
    return;
  }
  UINTN Position = ((Slot - 1) % 8) + 1;
  BOOLEAN First = (Slots.Arrays <= 1) || (Record.Word(0x04) == Slots.FirstArray);
  UINT32 PromptItem = static_cast<UINT32>((First ? 52 : 60) + Position);
  UINT32 ValueItem = static_cast<UINT32>((First ? 68 : 76) + Position);

  CHAR16 Manufacturer[TextChars];
  WidenText(Record.String(0x17), Manufacturer, Zr::CountOf(Manufacturer));
  CHAR16 Text[TextChars];
  if (SizeGb == 0) {
    StrCpyS(Text, Zr::CountOf(Text), u"Empty"_c16);
  } else if ((Manufacturer[0] != 0) && (StrCmp(Manufacturer, u"0000"_c16) != 0)) {
    UnicodeSPrint(Text, sizeof(Text), u"%d GB %s"_c16, SizeGb, Manufacturer);
  } else {
    UnicodeSPrint(Text, sizeof(Text), u"%d GB"_c16, SizeGb);
  }
  Info.SetAscii(PromptItem, Record.String(0x10));
  Info.Set(ValueItem, Text);
}

class SystemInformationFill {
public:
  SystemInformationFill(EFI_SMBIOS_PROTOCOL *Smbios, ZR_SETUP_INFO_STRING_PROTOCOL *Info) : mSmbios(Smbios), mInfo(Info)
  {
    ZeroMem(&mCaches, sizeof(mCaches));
    ZeroMem(&mCpuFlags, sizeof(mCpuFlags));
    ZeroMem(&mProcessorCaches, sizeof(mProcessorCaches));
    ZeroMem(&mSlots, sizeof(mSlots));
  }

  VOID Run()
  {
    WalkSmbios();
    WriteVariable(u"ZrCpuFlags"_c16, &gZrSetupVariableGuid, VolatileAttributes, mCpuFlags);
    ShowCacheSizes();
    ShowFactoryTexts();
    ShowBornOnDate();
    ShowInstallDate();
    ShowUuids();
  }

private:
  VOID WalkSmbios()
  {
    EFI_SMBIOS_HANDLE Handle = SMBIOS_HANDLE_PI_RESERVED;
    EFI_SMBIOS_TABLE_HEADER *Header = nullptr;
    UINTN Processors = 0;
    UINTN Batteries = 0;
    while (!EFI_ERROR(mSmbios->GetNext(mSmbios, &Handle, nullptr, &Header, nullptr)) && (Header != nullptr)) {
      auto *Bytes = reinterpret_cast<CONST UINT8 *>(Header);
      UINTN Size = SmbiosRecordSize(Bytes, SmbiosRecordLimit);
      if (Size == 0) {
        continue;
      }
      SmbiosRecord Record{Zr::ByteView(Bytes, Size)};
      switch (Record.Type()) {
      case 0: ShowBios(Record); break;
      case 1: ShowSystem(Record); break;
      case 2:
        mInfo.SetAscii(9, Record.String(0x07));
        mInfo.SetAscii(22, Record.String(0x05));
        break;
      case 3: ShowChassisAssetTag(Record); break;
      case 4:
        if (Processors < 2) {
          ShowProcessor(Record, Processors++);
        }
        break;
      case 7: mCaches.Add(Record); break;
      case 16:
        if (mSlots.Arrays < 2) {
          if (mSlots.Arrays == 0) {
            mSlots.FirstArray = Record.Handle();
          }
          mCpuFlags.MemoryDevices[mSlots.Arrays++] = Record.Word(0x0D);
          mSlots.Counter = 0;
        }
        break;
      case 17:
        ShowMemorySpeed(Record);
        ShowMemoryDevice(mInfo, Record, mSlots);
        break;
      case 19: ShowMemorySize(Record); break;
      case 22:
        if (Batteries < 2) {
          CHAR16 Text[32];
          FormatBatteryLine(Record.Word(0x10), Record.Word(0x12), Text, Zr::CountOf(Text));
          mInfo.Set((Batteries++ == 0) ? 28 : 29, Text);
        }
        break;
      default: break;
      }
    }
    ShowAssetTrackingNumber();
  }

  VOID ShowBios(const SmbiosRecord &Record)
  {
    Zr::ByteView Version = Record.String(0x05);
    Zr::ByteView Date = Record.String(0x08);
    mInfo.SetAscii(40, Version);
    mInfo.SetAscii(41, Date);
    CHAR16 Line[101];
    UINTN Length = WidenText(Version, Line, Zr::CountOf(Line));
    if (!Date.Empty()) {
      StrnCatS(Line, Zr::CountOf(Line), u"  "_c16, 2);
      CHAR16 DateText[TextChars];
      WidenText(Date, DateText, Zr::CountOf(DateText));
      StrnCatS(Line, Zr::CountOf(Line), DateText, Zr::CountOf(Line) - 1 - StrLen(Line));
    }
    if ((Length != 0) || !Date.Empty()) {
      mInfo.Set(1, Line);
    }
  }

  VOID ShowSystem(const SmbiosRecord &Record)
  {
    Zr::ByteView Product = Record.String(0x05);
    mInfo.SetAscii(3, Product);
    mInfo.SetAscii(4, Record.String(0x07));
    mInfo.SetAscii(6, Record.String(0x19));
    mInfo.SetAscii(21, Record.String(0x1A));
    UINTN Length = Product.Size();
    UpdateSetupMemFlags([&](ZR_SETUP_MEM_FLAGS &Flags) {
      if (Length > 50) {
        Flags.LongProductName = 1;
      }
    });
  }

  VOID ShowChassisAssetTag(const SmbiosRecord &Record)
  {
    CHAR16 Text[TextChars];
    WidenText(Record.String(0x08), Text, Zr::CountOf(Text));
    ShowSplitText(mInfo, 10, Text);
  }

  VOID ShowAssetTrackingNumber()
  {
    ZR_TAGS Tags;
    if (!ReadExactVariable(u"ZR_TAGS"_c16, &gZrSetupVariableGuid, &Tags)) {
      ZeroMem(&Tags, sizeof(Tags));
    }
    Tags.AssetTag[Zr::CountOf(Tags.AssetTag) - 1] = 0;
    ShowSplitText(mInfo, 12, Tags.AssetTag);
  }

  VOID ShowProcessor(const SmbiosRecord &Record, UINTN Index)
  {
    UINT32 Offset = static_cast<UINT32>(Index);
    mCpuFlags.Processor[Index] = 1;
    mInfo.SetAscii(44 + Offset, Record.String(0x10));
    CHAR16 Text[24];
    FormatHexRight(Record.Byte(0x08) & 0xF, 2, Text, Zr::CountOf(Text));
    mInfo.Set(48 + Offset, Text);
    UnicodeSPrint(Text, sizeof(Text), u"%4d MHz"_c16, static_cast<UINTN>(Record.Word(0x16)));
    mInfo.Set(46 + Offset, Text);
    UnicodeSPrint(Text, sizeof(Text), u"%2d"_c16, static_cast<UINTN>(Record.Byte(0x23)));
    mInfo.Set(120 + Offset, Text);
    ShowMicrocode(mInfo, 50 + Offset);
    mProcessorCaches[Index] = {Record.Word(0x1A, 0xFFFF), Record.Word(0x1C, 0xFFFF), Record.Word(0x1E, 0xFFFF)};
  }

  VOID ShowCacheSizes()
  {
    for (UINTN Index = 0; Index < 2; Index++) {
      if (mCpuFlags.Processor[Index] == 0) {
        continue;
      }
      const ProcessorCaches &Handles = mProcessorCaches[Index];
      // The two level-1 records may count in different units: add kilobytes.
      UINT32 Level1 =
        CacheSizeKb(mCaches.Size(0, Handles.Level1, TRUE)) + CacheSizeKb(mCaches.Size(1, Handles.Level1, TRUE));
      CHAR16 Sizes[3][24];
      FormatCacheSize(Level1, Sizes[0], 24);
      FormatCacheSize(CacheSizeKb(mCaches.Size(2, Handles.Level2, FALSE)), Sizes[1], 24);
      FormatCacheSize(CacheSizeKb(mCaches.Size(3, Handles.Level3, FALSE)), Sizes[2], 24);
      CHAR16 Text[TextChars];
      UnicodeSPrint(Text, sizeof(Text), u"%s / %s / %s"_c16, Sizes[0], Sizes[1], Sizes[2]);
      mInfo.Set(static_cast<UINT32>(42 + Index), Text);
    }
  }

  VOID ShowMemorySpeed(const SmbiosRecord &Record)
  {
    UINT16 Speed = Record.Word(0x15);
    if (Speed == 0) {
      return;
    }
    UINT16 Configured = Record.Word(0x20);
    CHAR16 Text[24];
    UnicodeSPrint(Text, sizeof(Text), u"%d MHz"_c16, static_cast<UINTN>((Configured != 0) ? Configured : Speed));
    mInfo.Set(52, Text);
  }

  VOID ShowMemorySize(const SmbiosRecord &Record)
  {
    UINT64 Start = Record.Dword(0x04);
    UINT64 End = Record.Dword(0x08);
    if (End < Start) {
      return;
    }
    CHAR16 Text[32];
    UnicodeSPrint(Text, sizeof(Text), u"%ld MB"_c16, DivU64x32(End - Start + 1, 1024));
    mInfo.Set(14, Text);
  }

  VOID ShowFactoryTexts()
  {
    ZR_FACTORY_CONFIG Config;
    if (ReadExactVariable(u"FactoryConfig"_c16, &gZrFactoryConfigGuid, &Config)) {
      CHAR16 Text[Zr::CountOf(Config.FeatureByte) + 1];
      UINTN Length = BoundedStrLen(Config.FeatureByte, Zr::CountOf(Config.FeatureByte));
      CopyMem(Text, Config.FeatureByte, Length * sizeof(CHAR16));
      Text[Length] = 0;
      if (mInfo.Set(15, Text)) {
        UINTN Lines = LongTextLineCount(Length);
        Lines = (Lines > 5) ? 5 : Lines;
        for (UINTN Line = 0; Line < Lines; Line++) {
          UINTN Start = 0;
          UINTN Count = 0;
          LongTextLine(Length, Lines, Line, &Start, &Count);
          SetItemPart(static_cast<UINT32>(15 + Line), Text + Start, Count);
        }
        UpdateSetupMemFlags([&](ZR_SETUP_MEM_FLAGS &Flags) { Flags.FeatureByteLines = static_cast<UINT8>(Lines); });
      }
    }
    ZR_BUILD_ID BuildId;
    if (ReadExactVariable(u"BuildId"_c16, &gZrFactoryConfigGuid, &BuildId)) {
      BuildId.BuildId[Zr::CountOf(BuildId.BuildId) - 1] = 0;
      mInfo.Set(20, BuildId.BuildId);
    }
  }

  VOID ShowBornOnDate()
  {
    // The first 8 bytes: year, month and day in ASCII digits.
    Zr::PoolPtr<CHAR8> Date;
    UINTN Size = 0;
    CHAR16 Text[16];
    if (!EFI_ERROR(GetVariable2(u"BornOnDate"_c16, &gZrSystemInfoVariableGuid, Date.VoidSlot(), &Size)) &&
        (Size >= 8)) {
      UnicodeSPrint(Text, sizeof(Text), u"%c%c/%c%c/%c%c%c%c"_c16, Date[4], Date[5], Date[6], Date[7], Date[0], Date[1],
                    Date[2], Date[3]);
    } else {
      StrCpyS(Text, Zr::CountOf(Text), u"00/00/0000"_c16);
    }
    mInfo.Set(38, Text);
  }

  VOID ShowInstallDate()
  {
    EFI_TIME Time;
    if (!ReadExactVariable(u"BiosInstallDate"_c16, &gZrSetupVariableGuid, &Time)) {
      ZeroMem(&Time, sizeof(Time));
      if (EFI_ERROR(gRT->GetTime(&Time, nullptr))) {
        return;
      }
      WriteVariable(u"BiosInstallDate"_c16, &gZrSetupVariableGuid, StoredAttributes, Time);
    }
    CHAR16 Text[16];
    UnicodeSPrint(Text, sizeof(Text), u"%02d/%02d/%04d"_c16, static_cast<UINTN>(Time.Month),
                  static_cast<UINTN>(Time.Day), static_cast<UINTN>(Time.Year));
    mInfo.Set(39, Text);
  }

  VOID ShowUuids()
  {
    CHAR16 Text[40];
    ZR_MUD Mud;
    if (ReadExactVariable(u"ZR_MUD"_c16, &gZrFactoryConfigGuid, &Mud)) {
      UINTN Count = Zr::CountOf(Text);
      BytesToHex(Text, &Count, Mud.SystemUuid, sizeof(Mud.SystemUuid));
      mInfo.Set(8, Text);
      EFI_GUID Guid;
      CopyMem(&Guid, Mud.SystemUuid, sizeof(Guid));
      UnicodeSPrint(Text, sizeof(Text), u"%g"_c16, &Guid);
      mInfo.Set(125, Text);
    }
    ZR_SMBIOS_UUID Uuid;
    BOOLEAN HasUuid = FALSE;
    if (ReadExactVariable(u"E83D2AA9"_c16, &gZrFactoryConfigGuid, &Uuid)) {
      for (UINT8 Byte : Uuid.Uuid) {
        HasUuid = HasUuid || (Byte != 0xFF);
      }
      if (HasUuid) {
        UINTN Count = Zr::CountOf(Text);
        BytesToHex(Text, &Count, Uuid.Uuid, sizeof(Uuid.Uuid));
        mInfo.Set(126, Text);
      }
    }
    BOOLEAN Editable = HasUuid || InManufacturingMode();
    UpdateSetupMemFlags([&](ZR_SETUP_MEM_FLAGS &Flags) { Flags.UuidEditable = Editable ? 1 : 0; });
  }

  EFI_SMBIOS_PROTOCOL *mSmbios;
  InfoWriter mInfo;
  CacheLists mCaches;
  ZR_CPU_FLAGS mCpuFlags;
  ProcessorCaches mProcessorCaches[2];
  MemorySlots mSlots;
};

extern "C" VOID EFIAPI FillSystemInformation(EFI_EVENT Event, VOID *)
{
  EFI_SMBIOS_PROTOCOL *Smbios = nullptr;
  ZR_SETUP_INFO_STRING_PROTOCOL *Info = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gEfiSmbiosProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Smbios))) &&
      !EFI_ERROR(gBS->LocateProtocol(&gZrSetupInfoStringProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Info)))) {
    SystemInformationFill(Smbios, Info).Run();
    DEBUG((DEBUG_INFO, "ConfigForms: system information filled\n"));
  }
  gBS->CloseEvent(Event);
}

}  // namespace

EFI_STATUS RefreshDisplayFlags()
{
  BuildPlatformSupport();

  ZR_SETUP_MISC_MEM_FLAGS Misc;
  ZeroMem(&Misc, sizeof(Misc));
  WriteVolatile(u"SetupMiscMemFlags"_c16, Misc);

  ZR_SETUP_MEM_FLAGS MemFlags;
  ZeroMem(&MemFlags, sizeof(MemFlags));
  ZR_HDD_OPTIONS Hdd;
  if (ReadExactVariable(u"HddOptions"_c16, &gZrSetupVariableGuid, &Hdd) && (Hdd.SataMode == 2)) {
    MemFlags.HddRaidMode = 1;
  }
  WriteVolatile(u"SetupMemFlags"_c16, MemFlags);

  ZR_SECURITY_MEM_FLAGS Security;
  ZeroMem(&Security, sizeof(Security));
  Security.ManufacturingMode = InManufacturingMode() ? 1 : 0;
  Security.Always1 = 1;
  WriteVolatile(u"SecurityMemFlags"_c16, Security);

  CreateZeroedWhenAbsent<ZR_MUD_AND_SYS_IDS_DISPLAY>(u"MudAndSysIdsDisplay"_c16);
  CreateZeroedWhenAbsent<ZR_RESTORE_APPLY_DISPLAY>(u"RestoreApplyDisplay"_c16);
  CreateZeroedWhenAbsent<ZR_PW_DISPLAY>(u"PwDisplay"_c16);
  CreateZeroedWhenAbsent<ZR_TOLLVANE_DISPLAY>(u"TollvaneDisplay"_c16);
  return EFI_SUCCESS;
}

EFI_STATUS RegisterSystemInformationEvents()
{
  RegisterProtocolNotifyHandler(&gZrLatePostPhaseSignalGuid, TPL_CALLBACK, FillSystemInformation, nullptr,
                                &mLatePostRegistration);
  EFI_EVENT EndOfDxe = nullptr;
  return gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnEndOfDxeRefreshPlatformSupport, nullptr,
                            &gEfiEndOfDxeEventGroupGuid, &EndOfDxe);
}
