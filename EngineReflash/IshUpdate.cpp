/** @file
  The integrated sensor hub: its firmware (the ME partition "ISHC", flashed
  as a partial update after a signature check) and its sensor-calibration
  data (a small file the ME hands to the ISH).
**/

#include "EngineReflash.h"
#include "MeReplies.h"
#include "MeUpdateClient.h"
#include "UpdateImages.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DevFwUpdateLib.h>
#include <Library/HiiLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/CryptoService.h>
}

namespace EngineReflash {

CONST EFI_GUID kIshImageGuid = {0xA4FC582A, 0x9AAC, 0x4C45, {0xBA, 0xC2, 0x11, 0x0A, 0x81, 0x57, 0xD7, 0x8D}};
CONST EFI_GUID kPdtImageGuid = {0x7C1B182B, 0x3B52, 0x477F, {0x82, 0x7D, 0xD2, 0xF0, 0x2D, 0x66, 0x23, 0xBC}};

namespace {

constexpr UINT32 kRegisterFlags = 5;
constexpr UINT32 kSignatureFormat = 6;
constexpr UINT32 kIshSignatureType = 2;
constexpr UINTN kPdtProgressStallUs = 500;

constinit ZR_CRYPTO_SERVICE_PROTOCOL *gCrypto = nullptr;
constinit UINT32 gPdtVersion = 0x20010000;

EFI_STATUS VerifyImageSignature(Zr::ByteView Data, Zr::ByteView Signature, VOID *Record, UINT32 Type)
{
  if ((Type < 1) || (Type > 4)) {
    return EFI_INVALID_PARAMETER;
  }
  // Without the crypto service nothing can be shown authentic.
  if ((gCrypto == nullptr) || (gCrypto->VerifyDetachedSignature == nullptr)) {
    return EFI_SECURITY_VIOLATION;
  }
  return gCrypto->VerifyDetachedSignature(const_cast<UINT8 *>(Data.Data()), Data.Size(),
                                          const_cast<UINT8 *>(Signature.Data()), Signature.Size(), kSignatureFormat,
                                          Type, Record, 0);
}

EFI_STATUS FlashIshImage(Zr::ByteView Image)
{
  MeImage::MeVersion Running = {}, New = {};
  if ((MeClient::GetPartitionVersion(MeImage::kIshc, &Running) != MeClient::kOk) ||
      (MeImage::GetImagePartitionVersion(Image, MeImage::kIshc, &New) != MeClient::kOk)) {
    return EFI_DEVICE_ERROR;
  }
  FreeAndNull(reinterpret_cast<VOID **>(&gContext.VersionTexts[2]));
  FreeAndNull(reinterpret_cast<VOID **>(&gContext.VersionTexts[3]));
  gContext.VersionTexts[2] = VersionText(Running);
  gContext.VersionTexts[3] = VersionText(New);
  EFI_STATUS Status = EFI_DEVICE_ERROR;
  if (MeClient::FwuPartialUpdate(Image, MeImage::kIshc, 0, ShowMeUpdateProgress) == MeClient::kOk) {
    Status = WaitForUpdateEnd(FALSE);
    if (Status != EFI_TIMEOUT) {
      Status = EFI_ERROR(Status) ? EFI_DEVICE_ERROR : EFI_SUCCESS;
    }
  }
  ReleaseVersionTexts();
  return Status;
}

/// "%X%X" of the (zero) high byte and the version byte: 3 is "03", 0x1A "01A".
VOID PdtVersionText(UINT8 Version, CHAR16 (&Text)[8])
{
  UnicodeSPrint(Text, sizeof Text, u"%X%X"_c16, 0, Version);
}

/// What the last title rewrite appended to string 21, in every language alike.
constinit CHAR16 gPdtTitleSuffix[24] = {};

/// String 21 of one language: its own text (without what the last rewrite
/// appended), then Suffix.
VOID EFIAPI RewritePdtTitleIn(EFI_HII_HANDLE Package, CONST CHAR8 *Language, VOID *Suffix)
{
  Zr::PoolPtr<CHAR16> Base(HiiGetString(Package, kStrPdtTitle, Language));
  if (!Base) {
    return;
  }
  UINTN BaseLength = StrLen(Base.Get());
  UINTN OldSuffix = StrLen(gPdtTitleSuffix);
  if ((OldSuffix != 0) && (BaseLength >= OldSuffix) &&
      (StrCmp(Base.Get() + BaseLength - OldSuffix, gPdtTitleSuffix) == 0)) {
    Base[BaseLength - OldSuffix] = 0;
  }
  CHAR16 Title[128];
  UnicodeSPrint(Title, sizeof Title, u"%s%s"_c16, Base.Get(), static_cast<CHAR16 *>(Suffix));
  HiiSetString(Package, kStrPdtTitle, Title, Language);
}

/// String 21 becomes "<21> <current> to  <new>" in every language. A later
/// update of the same boot starts again from the package's own text.
VOID RewritePdtTitle(EFI_HII_HANDLE Package, UINT8 Current, UINT8 New)
{
  CHAR16 CurrentText[8], NewText[8], Suffix[Zr::CountOf(gPdtTitleSuffix)];
  PdtVersionText(Current, CurrentText);
  PdtVersionText(New, NewText);
  UnicodeSPrint(Suffix, sizeof Suffix, u" %s to  %s"_c16, CurrentText, NewText);
  ForEachPackageLanguage(Package, RewritePdtTitleIn, Suffix);
  StrCpyS(gPdtTitleSuffix, Zr::CountOf(gPdtTitleSuffix), Suffix);
}

/// The installed version from the device's record; the record may hold
/// more than the fields read here.
BOOLEAN ReadPdtRecordVersion(UINT32 *Version)
{
  constexpr UINTN kVersionOffset = 8;
  UINTN Size = 0;
  if (gRT->GetVariable(MutableText(u"PDT"_c16), &gZrDeviceFirmwareRecordGuid, nullptr, &Size, nullptr) !=
      EFI_BUFFER_TOO_SMALL) {
    return FALSE;
  }
  Zr::PoolPtr<UINT8> Record = Zr::AllocateZeroed<UINT8>(Size);
  if (!Record || EFI_ERROR(gRT->GetVariable(MutableText(u"PDT"_c16), &gZrDeviceFirmwareRecordGuid, nullptr, &Size,
                                            Record.Get()))) {
    return FALSE;
  }
  return Zr::ReadLe(Zr::ByteView(Record.Get(), Size), kVersionOffset, Version);
}

}  // namespace

VOID CacheCryptoService()
{
  VOID *Interface = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gZrCryptoServiceProtocolGuid, nullptr, &Interface))) {
    gCrypto = static_cast<ZR_CRYPTO_SERVICE_PROTOCOL *>(Interface);
  }
}

EFI_STATUS EFIAPI IshUpdateCallback(ZR_UPDATE_IMAGE_HEADER *Image)
{
  ConnectBootDevices();
  if (Image == nullptr) {
    return EFI_SUCCESS;
  }
  if (!CompareGuid(&Image->Capsule.CapsuleGuid, &kIshImageGuid)) {
    return EFI_UNSUPPORTED;
  }
  if (!IsMeEnabled() || IsDescriptorOverrideActive()) {
    return EFI_SUCCESS;
  }
  if (IsFastBootActive()) {
    ConnectUsbHostsOnce();
  }
  EFI_STATUS Status = PrepareUpdateContext();
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Zr::ByteView Payload = UpdateImages::PayloadAfterHeader(Image);
  UINT32 Record = 2;
  Status = (Payload.Size() <= UpdateImages::kIshPartitionOffset)
             ? EFI_NOT_FOUND
             : VerifyImageSignature(Payload.From(UpdateImages::kIshSignatureSize),
                                    Payload.Sub(0, UpdateImages::kIshSignatureSize), &Record, kIshSignatureType);
  if (!EFI_ERROR(Status)) {
    SignalFirmwareUpdateActive(TRUE);
    SetLocalUpdateRule(1);
    gContext.Mode = kModeIsh;
    gContext.LastPercent = 0;
    Status = FlashIshImage(Payload.From(UpdateImages::kIshPartitionOffset));
    gContext.Mode = kModeIdle;
  }
  SignalFirmwareUpdateActive(FALSE);  // also after a short payload or a refused signature
  ReleaseVersionTexts();
  return Status;
}

EFI_STATUS EFIAPI UpdateSensorCalibration(ZR_UPDATE_IMAGE_HEADER *Image)
{
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *Manager = GetFirmwareUpdateManager();
  if (Manager == nullptr) {
    return EFI_NOT_FOUND;
  }
  // Another device's image is not ours to take.
  if (Image == nullptr) {
    return EFI_SUCCESS;
  }
  if (!CompareGuid(&Image->Capsule.CapsuleGuid, &kPdtImageGuid)) {
    return EFI_UNSUPPORTED;
  }
  UINT8 Strap = ReadBoardStrap();
  UINT8 First = 0, Current = 0;
  if ((Strap == 0xFF) || (MeClient::QuerySensorHub(&First, &Current) != MeClient::kOk)) {
    return EFI_SUCCESS;
  }
  // Every entry is checked before anything goes to the sensor hub.
  Zr::ByteView Bundle = UpdateImages::ImageBytes(Image);
  if (!UpdateImages::IsPdtBundleSound(Bundle)) {
    return EFI_VOLUME_CORRUPTED;
  }
  Zr::PoolPtr<EFI_HII_HANDLE> Handles(HiiGetHiiHandles(&gZrMeUpdateStringsGuid));
  if (!Handles || (Handles[0] == nullptr)) {
    HiiAddPackages(&gZrMeUpdateStringsGuid, gImageHandle, EngineReflashStrings, nullptr);
    Handles.Reset(HiiGetHiiHandles(&gZrMeUpdateStringsGuid));
  }
  EFI_STATUS Result = EFI_SUCCESS;
  UINTN Offset = 0;
  UpdateImages::PdtEntry Entry;
  while (UpdateImages::NextPdtEntry(Bundle, &Offset, &Entry) == UpdateImages::WalkStep::Entry) {
    if (Entry.Strap != Strap) {
      continue;
    }
    if (Handles && (Handles[0] != nullptr)) {
      RewritePdtTitle(Handles[0], Current, Entry.Data[1]);
    }
    EFI_GUID Pdt = kPdtImageGuid;
    Manager->ReportUpdateStatus(&Pdt, Image->Version, ZR_LAST_ATTEMPT_UNSUCCESSFUL, gPdtVersion);
    if (MeClient::WriteSensorHubFile(Entry.Data) != MeClient::kOk) {
      Result = EFI_DEVICE_ERROR;
      continue;
    }
    for (UINT8 Percent = 1; Percent <= 100; Percent++) {
      Manager->ShowUpdateProgress(&gZrMeUpdateStringsGuid, kStrEmpty, kStrEmpty, kStrPdtNote, kStrPdtTitle, nullptr,
                                  nullptr, Percent, 0);
      gBS->Stall(kPdtProgressStallUs);
    }
    Manager->ReportUpdateStatus(&Pdt, Image->Version, ZR_LAST_ATTEMPT_SUCCESS, Image->Version);
    Result = EFI_SUCCESS;
  }
  return Result;
}

VOID RegisterIshDevice()
{
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *Manager = GetFirmwareUpdateManager();
  if (Manager == nullptr) {
    return;
  }
  MeImage::MeVersion Ishc = {};
  UINT32 Version =
    (MeClient::GetPartitionVersion(MeImage::kIshc, &Ishc) == MeClient::kOk) ? MeReply::VersionDword(Ishc) : 0;
  EFI_GUID Guid = kIshImageGuid;
  Manager->RegisterDevice(&Guid, ZR_UPDATE_DEVICE_KIND, Version, ZR_UPDATE_DEVICE_COUNT, ZR_UPDATE_DEVICE_CLASS,
                          kRegisterFlags, const_cast<CHAR8 *>("Intel (R) Integrated Sensor Hub"),
                          const_cast<CHAR8 *>("ISH"), IshUpdateCallback);
}

VOID RegisterPdtDevice()
{
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL *Manager = GetFirmwareUpdateManager();
  if (Manager == nullptr) {
    return;
  }
  UINT8 First = 0, Version = 0;
  UINT32 Recorded = 0;
  if (ReadPdtRecordVersion(&Recorded)) {
    gPdtVersion = Recorded;
  } else if (MeClient::QuerySensorHub(&First, &Version) == MeClient::kOk) {
    gPdtVersion = Version;
  }
  EFI_GUID Guid = kPdtImageGuid;
  Manager->RegisterDevice(&Guid, ZR_UPDATE_DEVICE_KIND, gPdtVersion, ZR_UPDATE_DEVICE_COUNT, ZR_UPDATE_DEVICE_CLASS,
                          kRegisterFlags, const_cast<CHAR8 *>("Sensor Calibration Data"), const_cast<CHAR8 *>("PDT"),
                          UpdateSensorCalibration);
}

}  // namespace EngineReflash
