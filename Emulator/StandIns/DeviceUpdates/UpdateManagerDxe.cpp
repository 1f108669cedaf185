/** @file
  The platform's device-firmware update manager on the emulated board, with
  the services the device drivers lean on: the image-size limit, one
  device updater per registered device, battery and AC adapter, and the
  list of PD controllers (from the board's PD models).

  What the scenario gives, through fw_cfg:
    opt/zr/update/key         256-byte RSA-2048 modulus (exponent 65537)
    opt/zr/update/image-N     images to hand over, N = 0..7, once per machine
    opt/zr/update/files/NAME  files of the update package (ReadUpdateFile)
    opt/zr/update/power       "ac=0|1 battery=PERCENT" (default: AC present)

  An image is a 32-byte update header, a 256-byte signature (PKCS #1 v1.5
  over the SHA-256 of the header and of everything from byte 288 on) and
  its payload. The manager appears at EndOfDxe, once every device driver
  waits for it. Images are handed over at LatePostPhaseSignal to every
  callback registered for their GUID; the one for "MePending" is first
  stored as MePending.BIN in the DEVFW folder of a volume. The outcome is
  kept as the variable ZrLastAttempt under the device's GUID
  {attempt version, status, current version}.

  Debug lines: "ZR-UPDATE registered <short> version=V", "ZR-UPDATE hand
  <short>: status", "ZR-UPDATE progress <title> P%", "ZR-UPDATE error
  <info>", "ZR-UPDATE status <short> attempt=A status=S current=C",
  "ZR-UPDATE verify: valid|invalid", "ZR-UPDATE file <name>: status".
**/

extern "C" {
#include <Guid/EventGroup.h>
#include <Guid/FileInfo.h>
#include <Library/BaseCryptLib.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/QemuFwCfgLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/AcAdapter.h>
#include <Protocol/BatteryInfo.h>
#include <Protocol/DeviceUpdater.h>
#include <Protocol/FirmwareUpdateManager.h>
#include <Protocol/ImageSizeLimit.h>
#include <Protocol/SimpleFileSystem.h>
}

#include <Zr/Cxx.h>

#include "UpdateManager.h"

namespace {

constexpr UINTN kMaxDevices = 16;
constexpr UINTN kMaxImages = 8;
constexpr UINTN kHeaderSize = 32;
constexpr UINTN kPayloadOffset = 288;
constexpr UINTN kSignatureSize = 256;
constexpr UINT64 kHalfMaxImageSize = 8 * 1024 * 1024;
constexpr UINT8 kPublicExponent[] = {0x01, 0x00, 0x01};
constexpr EFI_GUID kHandedVendor = {0x3E1C9B52, 0x7A4D, 0x4F08, {0x9B, 0x6E, 0x2C, 0x51, 0xD8, 0x07, 0xA3, 0x4F}};

struct Device {
  EFI_GUID Guid;
  UINT32 Version;
  CHAR8 ShortName[24];
  ZR_DEVICE_UPDATE_CALLBACK Callback;
};

constinit Device mDevices[kMaxDevices] = {};
constinit UINTN mDeviceCount = 0;
constinit UINT8 mKey[256] = {};
constinit BOOLEAN mHaveKey = FALSE;

CHAR16 *Mutable(CONST CHAR16 *Text)
{
  return const_cast<CHAR16 *>(Text);
}

CONST CHAR8 *ShortNameOf(CONST EFI_GUID *Guid)
{
  for (UINTN Index = 0; Index < mDeviceCount; Index++) {
    if (CompareGuid(&mDevices[Index].Guid, Guid)) {
      return mDevices[Index].ShortName;
    }
  }
  return "?";
}

/// A fw_cfg file in a new pool buffer.
VOID *ReadFwCfg(CONST CHAR8 *Name, UINTN *Size)
{
  FIRMWARE_CONFIG_ITEM Item = {};
  if (!QemuFwCfgIsAvailable() || RETURN_ERROR(QemuFwCfgFindFile(Name, &Item, Size)) || (*Size == 0)) {
    return nullptr;
  }
  VOID *Buffer = AllocatePool(*Size);
  if (Buffer != nullptr) {
    QemuFwCfgSelectItem(Item);
    QemuFwCfgReadBytes(*Size, Buffer);
  }
  return Buffer;
}

VOID InstallDeviceUpdater(UINTN Index);

// -- the manager's members ------------------------------------------------

EFI_STATUS EFIAPI RegisterDevice(EFI_GUID *DeviceGuid, UINT32, UINT32 CurrentVersion, UINT32, UINT32, UINT32, CHAR8 *,
                                 CHAR8 *ShortName, ZR_DEVICE_UPDATE_CALLBACK Callback)
{
  if ((DeviceGuid == nullptr) || (Callback == nullptr) || (mDeviceCount == kMaxDevices)) {
    return EFI_INVALID_PARAMETER;
  }
  Device &Entry = mDevices[mDeviceCount++];
  CopyGuid(&Entry.Guid, DeviceGuid);
  Entry.Version = CurrentVersion;
  Entry.Callback = Callback;
  AsciiStrCpyS(Entry.ShortName, sizeof Entry.ShortName, "?");
  if ((ShortName != nullptr) && (AsciiStrnLenS(ShortName, sizeof Entry.ShortName) < sizeof Entry.ShortName)) {
    AsciiStrCpyS(Entry.ShortName, sizeof Entry.ShortName, ShortName);
  }
  InstallDeviceUpdater(mDeviceCount - 1);
  DEBUG((DEBUG_INFO, "ZR-UPDATE registered %a version=0x%08x\n", Entry.ShortName, CurrentVersion));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ReadUpdateFile(VOID **Buffer, UINTN *Size, CHAR16 *FileName)
{
  if ((Buffer == nullptr) || (Size == nullptr) || (FileName == nullptr) || (StrLen(FileName) > 40)) {
    return EFI_INVALID_PARAMETER;
  }
  CHAR8 Name[64];
  AsciiSPrint(Name, sizeof Name, "opt/zr/update/files/%s", FileName);
  *Buffer = ReadFwCfg(Name, Size);
  EFI_STATUS Status = (*Buffer != nullptr) ? EFI_SUCCESS : EFI_NOT_FOUND;
  DEBUG((DEBUG_INFO, "ZR-UPDATE file %s: %r\n", FileName, Status));
  return Status;
}

EFI_STATUS EFIAPI VerifyImage(ZR_UPDATE_IMAGE_HEADER *Image, UINTN Size)
{
  BOOLEAN Valid = FALSE;
  if (mHaveKey && (Image != nullptr) && (Size > kPayloadOffset)) {
    UINT8 Context[512];
    UINT8 Digest[32];
    CONST UINT8 *Bytes = reinterpret_cast<CONST UINT8 *>(Image);
    VOID *Rsa = nullptr;
    Valid = (Sha256GetContextSize() <= sizeof Context) && Sha256Init(Context) &&
            Sha256Update(Context, Bytes, kHeaderSize) &&
            Sha256Update(Context, Bytes + kPayloadOffset, Size - kPayloadOffset) && Sha256Final(Context, Digest) &&
            ((Rsa = RsaNew()) != nullptr) && RsaSetKey(Rsa, RsaKeyN, mKey, sizeof mKey) &&
            RsaSetKey(Rsa, RsaKeyE, kPublicExponent, sizeof kPublicExponent) &&
            RsaPkcs1Verify(Rsa, Digest, sizeof Digest, Bytes + kHeaderSize, kSignatureSize);
    if (Rsa != nullptr) {
      RsaFree(Rsa);
    }
  }
  DEBUG((DEBUG_INFO, "ZR-UPDATE verify: %a\n", Valid ? "valid" : "invalid"));
  return Valid ? EFI_SUCCESS : EFI_SECURITY_VIOLATION;
}

EFI_STATUS EFIAPI ReportUpdateStatus(EFI_GUID *DeviceGuid, UINT32 AttemptVersion, UINT32 LastAttemptStatus,
                                     UINT32 CurrentVersion)
{
  if (DeviceGuid == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  UINT32 Record[3] = {AttemptVersion, LastAttemptStatus, CurrentVersion};
  DEBUG((DEBUG_INFO, "ZR-UPDATE status %a attempt=0x%08x status=%u current=0x%08x\n", ShortNameOf(DeviceGuid),
         AttemptVersion, LastAttemptStatus, CurrentVersion));
  for (UINTN Index = 0; Index < mDeviceCount; Index++) {
    if (CompareGuid(&mDevices[Index].Guid, DeviceGuid)) {
      mDevices[Index].Version = CurrentVersion;
    }
  }
  return gRT->SetVariable(Mutable(u"ZrLastAttempt"_c16), DeviceGuid,
                          EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                          sizeof Record, Record);
}

EFI_STATUS EFIAPI GetVersionInfo(EFI_GUID *DeviceGuid, UINT32 *VersionA, UINT32 *VersionB, UINT32 *CurrentVersion)
{
  if ((DeviceGuid == nullptr) || (VersionA == nullptr) || (VersionB == nullptr) || (CurrentVersion == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  for (UINTN Index = 0; Index < mDeviceCount; Index++) {
    if (CompareGuid(&mDevices[Index].Guid, DeviceGuid)) {
      *VersionA = *VersionB = *CurrentVersion = mDevices[Index].Version;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;  // the system firmware has no record on this board
}

EFI_STATUS EFIAPI NotCalled()
{
  return EFI_UNSUPPORTED;
}

constinit ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL mManager = {
  RegisterDevice, ShowUpdateProgress, ShowUpdateError, NotCalled,          NotCalled,
  ReadUpdateFile, VerifyImage,        NotCalled,       ReportUpdateStatus, GetVersionInfo};

// -- the services beside it -----------------------------------------------

EFI_STATUS EFIAPI GetLimitRecord(ZR_IMAGE_LIMIT_RECORD *Record)
{
  if (Record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  ZeroMem(Record, sizeof *Record);
  Record->HalfMaxImageSize = kHalfMaxImageSize;
  return EFI_SUCCESS;
}
constinit ZR_IMAGE_SIZE_LIMIT_PROTOCOL mSizeLimit = {GetLimitRecord};

/// A device's image handed over by the platform (the PD recovery images):
/// it goes to the callbacks registered for its GUID.
EFI_STATUS EFIAPI ApplyImage(ZR_UPDATE_IMAGE_HEADER *Image)
{
  if (Image == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS Status = EFI_NOT_FOUND;
  for (UINTN Index = 0; Index < mDeviceCount; Index++) {
    if (CompareGuid(&mDevices[Index].Guid, &Image->Capsule.CapsuleGuid)) {
      Status = mDevices[Index].Callback(Image);
      DEBUG((DEBUG_INFO, "ZR-UPDATE apply %a: %r\n", mDevices[Index].ShortName, Status));
      break;  // devices that share a GUID share one callback run
    }
  }
  return Status;
}

constinit UINT8 mBatteryPercent = 100;
constinit BOOLEAN mAcPresent = TRUE;
constinit ZR_BATTERY_INFO_RECORD mBatteryInfo = {};
constinit ZR_BATTERY_STATUS_ENTRY mBatteryStatus = {};

EFI_STATUS EFIAPI GetBatteryInfo(ZR_BATTERY_INFO_RECORD **Records, UINT8 *Count)
{
  if ((Records == nullptr) || (Count == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  mBatteryInfo.FullChargeCapacity = 100;
  *Records = &mBatteryInfo;
  *Count = 1;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetBatteryStatus(ZR_BATTERY_STATUS_ENTRY **Entries, UINT8 *Count)
{
  if ((Entries == nullptr) || (Count == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  mBatteryStatus.RemainingCapacity = mBatteryPercent;
  mBatteryStatus.Present = 1;
  *Entries = &mBatteryStatus;
  *Count = 1;
  return EFI_SUCCESS;
}
constinit ZR_BATTERY_INFO_PROTOCOL mBattery = {GetBatteryInfo, GetBatteryStatus};

EFI_STATUS EFIAPI GetAcPresent(BOOLEAN *Present)
{
  if (Present == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *Present = mAcPresent;
  return EFI_SUCCESS;
}
constinit ZR_AC_ADAPTER_PROTOCOL mAcAdapter = {GetAcPresent};

VOID LoadPowerSettings()
{
  UINTN Size = 0;
  CHAR8 *Text = static_cast<CHAR8 *>(ReadFwCfg("opt/zr/update/power", &Size));
  if (Text == nullptr) {
    return;
  }
  for (UINTN Index = 0; Index + 3 < Size; Index++) {
    if (AsciiStrnCmp(&Text[Index], "ac=", 3) == 0) {
      mAcPresent = Text[Index + 3] != '0';
    }
    if ((Index + 8 < Size) && (AsciiStrnCmp(&Text[Index], "battery=", 8) == 0)) {
      UINTN Percent = 0;
      for (UINTN Digit = Index + 8; (Digit < Size) && (Text[Digit] >= '0') && (Text[Digit] <= '9'); Digit++) {
        Percent = Percent * 10 + (Text[Digit] - '0');
      }
      mBatteryPercent = static_cast<UINT8>(MIN(Percent, 100u));
    }
  }
  FreePool(Text);
}

// -- hand-over ------------------------------------------------------------

/// Device path of Handle holds a GPT hard-drive node.
BOOLEAN OnGptPartition(EFI_HANDLE Handle)
{
  for (EFI_DEVICE_PATH_PROTOCOL *Node = DevicePathFromHandle(Handle); (Node != nullptr) && !IsDevicePathEnd(Node);
       Node = NextDevicePathNode(Node)) {
    if ((DevicePathType(Node) == MEDIA_DEVICE_PATH) && (DevicePathSubType(Node) == MEDIA_HARDDRIVE_DP)) {
      return reinterpret_cast<HARDDRIVE_DEVICE_PATH *>(Node)->SignatureType == SIGNATURE_TYPE_GUID;
    }
  }
  return FALSE;
}

EFI_STATUS WriteOnVolume(EFI_FILE_PROTOCOL *Root, CONST CHAR16 *const *Folders, UINTN FolderCount, CONST CHAR16 *Path,
                         VOID *Data, UINTN Size)
{
  for (UINTN Index = 0; Index < FolderCount; Index++) {
    EFI_FILE_PROTOCOL *Folder = nullptr;
    EFI_STATUS Status = Root->Open(Root, &Folder, const_cast<CHAR16 *>(Folders[Index]),
                                   EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, EFI_FILE_DIRECTORY);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    Folder->Close(Folder);
  }
  EFI_FILE_PROTOCOL *File = nullptr;
  EFI_STATUS Status = Root->Open(Root, &File, const_cast<CHAR16 *>(Path), EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0);
  if (!EFI_ERROR(Status)) {
    File->Delete(File);  // no stale tail of a longer old file
  }
  Status = Root->Open(Root, &File, const_cast<CHAR16 *>(Path),
                      EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = File->Write(File, &Size, Data);
  File->Close(File);
  return Status;
}

/// The pending ME image goes where the ME driver looks for it: the first
/// GPT volume with an \EFI folder, else the first other volume.
VOID StorePendingMeImage(VOID *Image, UINTN Size)
{
  EFI_HANDLE *Handles = nullptr;
  UINTN Count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiSimpleFileSystemProtocolGuid, nullptr, &Count, &Handles))) {
    return;
  }
  static CONST CHAR16 *const kGptFolders[] = {u"\\EFI\\ZR"_c16, u"\\EFI\\ZR\\DEVFW"_c16};
  static CONST CHAR16 *const kOtherFolders[] = {u"\\ZR"_c16, u"\\ZR\\DEVFW"_c16};
  EFI_STATUS Status = EFI_NOT_FOUND;
  for (UINTN Pass = 0; (Pass < 2) && EFI_ERROR(Status); Pass++) {
    for (UINTN Index = 0; (Index < Count) && EFI_ERROR(Status); Index++) {
      BOOLEAN Gpt = OnGptPartition(Handles[Index]);
      EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Volume = nullptr;
      EFI_FILE_PROTOCOL *Root = nullptr;
      if ((Gpt != (Pass == 0)) ||
          EFI_ERROR(gBS->HandleProtocol(Handles[Index], &gEfiSimpleFileSystemProtocolGuid,
                                        reinterpret_cast<VOID **>(&Volume))) ||
          EFI_ERROR(Volume->OpenVolume(Volume, &Root))) {
        continue;
      }
      EFI_FILE_PROTOCOL *Efi = nullptr;
      if (Gpt && !EFI_ERROR(Root->Open(Root, &Efi, Mutable(u"\\EFI"_c16), EFI_FILE_MODE_READ, 0))) {
        Efi->Close(Efi);
        Status = WriteOnVolume(Root, kGptFolders, 2, u"\\EFI\\ZR\\DEVFW\\MePending.BIN"_c16, Image, Size);
      } else if (!Gpt) {
        Status = WriteOnVolume(Root, kOtherFolders, 2, u"\\ZR\\DEVFW\\MePending.BIN"_c16, Image, Size);
      }
      Root->Close(Root);
    }
  }
  FreePool(Handles);
  DEBUG((DEBUG_INFO, "ZR-UPDATE stored MePending.BIN: %r\n", Status));
}

VOID HandOver(VOID *Image, UINTN Size)
{
  auto *Header = static_cast<ZR_UPDATE_IMAGE_HEADER *>(Image);
  if ((Size < kHeaderSize) || (Header->Capsule.CapsuleImageSize != Size)) {
    DEBUG((DEBUG_INFO, "ZR-UPDATE image of %u bytes refused: its header disagrees\n", (UINT32)Size));
    return;
  }
  for (UINTN Index = 0; Index < mDeviceCount; Index++) {
    Device &Entry = mDevices[Index];
    if (!CompareGuid(&Entry.Guid, &Header->Capsule.CapsuleGuid)) {
      continue;
    }
    if (AsciiStrCmp(Entry.ShortName, "MePending") == 0) {
      StorePendingMeImage(Image, Size);
    }
    EFI_STATUS Status = Entry.Callback(Header);
    DEBUG((DEBUG_INFO, "ZR-UPDATE hand %a: %r\n", Entry.ShortName, Status));
  }
}

VOID EFIAPI OnLatePostPhase(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  UINT8 Handed = 0;
  UINTN HandedSize = sizeof Handed;
  gRT->GetVariable(Mutable(u"ZrUpdateHanded"_c16), const_cast<EFI_GUID *>(&kHandedVendor), nullptr, &HandedSize,
                   &Handed);
  for (UINTN Number = 0; Number < kMaxImages; Number++) {
    CHAR8 Name[32];
    AsciiSPrint(Name, sizeof Name, "opt/zr/update/image-%u", (UINT32)Number);
    UINTN Size = 0;
    VOID *Image = ((Handed & (1u << Number)) == 0) ? ReadFwCfg(Name, &Size) : nullptr;
    if (Image == nullptr) {
      continue;
    }
    // Once per machine, also when the update cuts the boot short.
    Handed = static_cast<UINT8>(Handed | (1u << Number));
    gRT->SetVariable(Mutable(u"ZrUpdateHanded"_c16), const_cast<EFI_GUID *>(&kHandedVendor),
                     EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof Handed, &Handed);
    HandOver(Image, Size);
    FreePool(Image);
  }
  DEBUG((DEBUG_INFO, "ZR-UPDATE done\n"));
}

VOID InstallDeviceUpdater(UINTN Index)
{
  // Every instance shares ApplyImage: the image names its device.
  static ZR_DEVICE_UPDATER_PROTOCOL Updaters[kMaxDevices];
  Updaters[Index].DeviceGuid = mDevices[Index].Guid;
  Updaters[Index].ApplyImage = ApplyImage;
  EFI_HANDLE Handle = nullptr;
  gBS->InstallProtocolInterface(&Handle, &gZrDeviceUpdaterProtocolGuid, EFI_NATIVE_INTERFACE, &Updaters[Index]);
}

/// The manager and its services appear at EndOfDxe: the camera driver
/// learns of the manager only from its installation.
VOID EFIAPI OnEndOfDxe(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = gBS->InstallMultipleProtocolInterfaces(
    &Handle, &gZrFirmwareUpdateManagerProtocolGuid, &mManager, &gZrImageSizeLimitProtocolGuid, &mSizeLimit,
    &gZrBatteryInfoProtocolGuid, &mBattery, &gZrAcAdapterProtocolGuid, &mAcAdapter, nullptr);
  DEBUG((DEBUG_INFO, "ZR-UPDATE manager: %r\n", Status));
  if (EFI_ERROR(Status)) {
    return;
  }
  // After the manager: the PD updater registers as soon as it sees the list.
  InstallPdInventory();
  // The signal comes and goes at once: only its installation is seen.
  EFI_EVENT Late = nullptr;
  static VOID *Registration = nullptr;
  if (!EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnLatePostPhase, nullptr, &Late))) {
    gBS->RegisterProtocolNotify(&gZrLatePostPhaseSignalGuid, Late, &Registration);
  }
}

}  // namespace

extern "C" EFI_STATUS EFIAPI UpdateManagerDxeEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  UINTN Size = 0;
  VOID *Key = ReadFwCfg("opt/zr/update/key", &Size);
  if ((Key != nullptr) && (Size == sizeof mKey)) {
    CopyMem(mKey, Key, sizeof mKey);
    mHaveKey = TRUE;
  }
  if (Key != nullptr) {
    FreePool(Key);
  }
  LoadPowerSettings();
  EFI_EVENT Event = nullptr;
  return gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnEndOfDxe, nullptr, &gEfiEndOfDxeEventGroupGuid, &Event);
}
