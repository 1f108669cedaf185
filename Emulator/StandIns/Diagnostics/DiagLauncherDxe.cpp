/** @file
  The platform's launcher of the diagnostics application on the emulated
  board. The application comes with a detached signature (".sig" in place
  of ".efi": RSA PKCS #1 v1.5 over its SHA-256, checked by the crypto
  service against the 256-byte key of fw_cfg opt/zr/diagnostics/key) and
  with its test list (".cfg"). Only the bytes that were checked are loaded.
**/

#include <Zr/Cxx.h>
#include <Zr/Pool.h>

extern "C" {
#include <Guid/FileInfo.h>
#include <IndustryStandard/PeImage.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/QemuFwCfgLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/CryptoService.h>
#include <Protocol/DiagnosticsLauncher.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/RemoteDiagnostics.h>
#include <Protocol/SimpleFileSystem.h>
}

namespace {

constexpr UINTN kKeySize = 256;
constexpr UINTN kMaxPathChars = 260;
constexpr UINTN kMaxFile = 64 * 1024 * 1024;

/// A file opened on the volume, closed when it goes.
class OpenedFile {
public:
  OpenedFile() = default;
  ~OpenedFile()
  {
    if (mFile != nullptr) {
      mFile->Close(mFile);
    }
  }
  OpenedFile(const OpenedFile &) = delete;
  OpenedFile &operator=(const OpenedFile &) = delete;
  EFI_FILE_PROTOCOL **Slot() { return &mFile; }
  EFI_FILE_PROTOCOL *operator->() const { return mFile; }

private:
  EFI_FILE_PROTOCOL *mFile = nullptr;
};

/// The whole file in pool; EFI_NOT_FOUND when it is not there.
EFI_STATUS ReadFile(EFI_FILE_PROTOCOL *Root, const CHAR16 *Path, Zr::PoolPtr<UINT8> &Data, UINTN *Size)
{
  OpenedFile File;
  EFI_STATUS Status = Root->Open(Root, File.Slot(), const_cast<CHAR16 *>(Path), EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT64 End = 0;
  if (EFI_ERROR(Status = File->SetPosition(File.operator->(), MAX_UINT64)) ||
      EFI_ERROR(Status = File->GetPosition(File.operator->(), &End)) ||
      EFI_ERROR(Status = File->SetPosition(File.operator->(), 0))) {
    return Status;
  }
  if (End > kMaxFile) {
    return EFI_BAD_BUFFER_SIZE;
  }
  UINTN Length = static_cast<UINTN>(End);
  Data.Reset(static_cast<UINT8 *>(AllocatePool(MAX(Length, UINTN{1}))));
  if (!Data) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINTN Read = Length;
  Status = File->Read(File.operator->(), &Read, Data.Get());
  if (EFI_ERROR(Status) || (Read != Length)) {
    Data.Reset();
    return EFI_ERROR(Status) ? Status : EFI_BAD_BUFFER_SIZE;
  }
  *Size = Length;
  return EFI_SUCCESS;
}

/// AppPath with its ".efi" ending replaced; FALSE when it has none.
BOOLEAN SiblingPath(const CHAR16 *AppPath, const char16_t *Ending, CHAR16 *Out, UINTN Capacity)
{
  UINTN Length = StrnLenS(AppPath, kMaxPathChars);
  if ((Length < 5) || (Length >= kMaxPathChars) || (Length + 1 > Capacity)) {
    return FALSE;
  }
  const CHAR16 *Dot = AppPath + Length - 4;
  if ((Dot[0] != u'.') || ((Dot[1] | 0x20) != u'e') || ((Dot[2] | 0x20) != u'f') || ((Dot[3] | 0x20) != u'i')) {
    return FALSE;
  }
  CopyMem(Out, AppPath, (Length - 4) * sizeof(CHAR16));
  CopyMem(Out + Length - 4, Ending, 5 * sizeof(CHAR16));
  return TRUE;
}

/// An x64 PE32+ image whose subsystem is a UEFI application.
BOOLEAN IsEfiApplication(Zr::ByteView Image)
{
  UINT16 Dos = 0;
  UINT32 PeOffset = 0;
  UINT32 Signature = 0;
  UINT16 Machine = 0;
  UINT16 Magic = 0;
  UINT16 Subsystem = 0;
  return Zr::ReadLe(Image, 0, &Dos) && (Dos == EFI_IMAGE_DOS_SIGNATURE) &&
         Zr::ReadLe(Image, OFFSET_OF(EFI_IMAGE_DOS_HEADER, e_lfanew), &PeOffset) &&
         Image.Holds(PeOffset, sizeof(EFI_IMAGE_NT_HEADERS64)) && Zr::ReadLe(Image, PeOffset, &Signature) &&
         (Signature == EFI_IMAGE_NT_SIGNATURE) &&
         Zr::ReadLe(Image, PeOffset + OFFSET_OF(EFI_IMAGE_NT_HEADERS64, FileHeader.Machine), &Machine) &&
         (Machine == IMAGE_FILE_MACHINE_X64) &&
         Zr::ReadLe(Image, PeOffset + OFFSET_OF(EFI_IMAGE_NT_HEADERS64, OptionalHeader.Magic), &Magic) &&
         (Magic == EFI_IMAGE_NT_OPTIONAL_HDR64_MAGIC) &&
         Zr::ReadLe(Image, PeOffset + OFFSET_OF(EFI_IMAGE_NT_HEADERS64, OptionalHeader.Subsystem), &Subsystem) &&
         (Subsystem == EFI_IMAGE_SUBSYSTEM_EFI_APPLICATION);
}

BOOLEAN ReadKey(UINT8 *Key)
{
  FIRMWARE_CONFIG_ITEM Item;
  UINTN Size = 0;
  if (!QemuFwCfgIsAvailable() || RETURN_ERROR(QemuFwCfgFindFile("opt/zr/diagnostics/key", &Item, &Size)) ||
      (Size != kKeySize)) {
    return FALSE;
  }
  QemuFwCfgSelectItem(Item);
  QemuFwCfgReadBytes(Size, Key);
  return TRUE;
}

EFI_STATUS Verify(UINT8 *Image, UINTN ImageSize, UINT8 *Signature, UINTN SignatureSize)
{
  UINT8 Key[kKeySize];
  ZR_CRYPTO_SERVICE_PROTOCOL *Crypto = nullptr;
  if (!ReadKey(Key) ||
      EFI_ERROR(gBS->LocateProtocol(&gZrCryptoServiceProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Crypto)))) {
    return ZR_DIAG_STATUS_BAD_SIGNATURE;  // nothing to check against: refused
  }
  VOID *Pieces[] = {Image};
  UINTN Lengths[] = {ImageSize};
  EFI_STATUS Status =
    Crypto->VerifySignature(Pieces, Lengths, 1, Key, sizeof(Key), Signature, SignatureSize, ZR_CRYPTO_ALGORITHM_SHA256);
  return EFI_ERROR(Status) ? ZR_DIAG_STATUS_BAD_SIGNATURE : EFI_SUCCESS;
}

EFI_STATUS EFIAPI Reserved()
{
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI LaunchVerifiedApp(EFI_HANDLE FileSystem, CHAR16 *AppPath, VOID *LoadOptions, UINTN LoadOptionsSize)
{
  if ((FileSystem == nullptr) || (AppPath == nullptr) || ((LoadOptions == nullptr) && (LoadOptionsSize != 0)) ||
      (LoadOptionsSize > MAX_UINT32)) {
    return EFI_INVALID_PARAMETER;
  }
  CHAR16 SignaturePath[kMaxPathChars];
  CHAR16 ConfigPath[kMaxPathChars];
  if (!SiblingPath(AppPath, u".sig", SignaturePath, kMaxPathChars) ||
      !SiblingPath(AppPath, u".cfg", ConfigPath, kMaxPathChars)) {
    return ZR_DIAG_STATUS_NOT_EFI_APP;
  }
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Fs = nullptr;
  EFI_STATUS Status =
    gBS->HandleProtocol(FileSystem, &gEfiSimpleFileSystemProtocolGuid, reinterpret_cast<VOID **>(&Fs));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  OpenedFile Root;
  if (EFI_ERROR(Status = Fs->OpenVolume(Fs, Root.Slot()))) {
    return Status;
  }

  Zr::PoolPtr<UINT8> Image;
  UINTN ImageSize = 0;
  Status = ReadFile(Root.operator->(), AppPath, Image, &ImageSize);
  if ((Status == EFI_NOT_FOUND) || (!EFI_ERROR(Status) && !IsEfiApplication(Zr::ByteView(Image.Get(), ImageSize)))) {
    DEBUG((DEBUG_INFO, "ZR-LAUNCH %s is no UEFI application\n", AppPath));
    return ZR_DIAG_STATUS_NOT_EFI_APP;
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Zr::PoolPtr<UINT8> Signature;
  UINTN SignatureSize = 0;
  Status = ReadFile(Root.operator->(), SignaturePath, Signature, &SignatureSize);
  if ((Status == EFI_NOT_FOUND) || (!EFI_ERROR(Status) && (SignatureSize == 0))) {
    DEBUG((DEBUG_INFO, "ZR-LAUNCH %s has no signature\n", AppPath));
    return ZR_DIAG_STATUS_NOT_SIGNED;
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Status = Verify(Image.Get(), ImageSize, Signature.Get(), SignatureSize);
  if (EFI_ERROR(Status)) {
    DEBUG((DEBUG_INFO, "ZR-LAUNCH %s: signature refused\n", AppPath));
    return Status;
  }
  {
    OpenedFile Config;
    if (Root->Open(Root.operator->(), Config.Slot(), ConfigPath, EFI_FILE_MODE_READ, 0) == EFI_NOT_FOUND) {
      return ZR_DIAG_STATUS_NO_TEST_CONFIG;
    }
  }

  // The checked bytes are loaded; the path only names the image's device.
  Zr::PoolPtr<EFI_DEVICE_PATH_PROTOCOL> Path(FileDevicePath(FileSystem, AppPath));
  if (!Path) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_HANDLE App = nullptr;
  Status = gBS->LoadImage(FALSE, gImageHandle, Path.Get(), Image.Get(), ImageSize, &App);
  Image.Reset();
  if (EFI_ERROR(Status)) {
    DEBUG((DEBUG_INFO, "ZR-LAUNCH %s not loaded: %r\n", AppPath, Status));
    return (Status == EFI_OUT_OF_RESOURCES) ? Status : ZR_DIAG_STATUS_NOT_EFI_APP;
  }
  EFI_LOADED_IMAGE_PROTOCOL *Loaded = nullptr;
  if (!EFI_ERROR(gBS->HandleProtocol(App, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Loaded)))) {
    Loaded->LoadOptions = LoadOptions;
    Loaded->LoadOptionsSize = static_cast<UINT32>(LoadOptionsSize);
  }
  DEBUG((DEBUG_INFO, "ZR-LAUNCH starting %s\n", AppPath));
  Status = gBS->StartImage(App, nullptr, nullptr);
  DEBUG((DEBUG_INFO, "ZR-LAUNCH %s ended: %r\n", AppPath, Status));
  return Status;
}

constinit ZR_DIAGNOSTICS_LAUNCHER_PROTOCOL gLauncher = {Reserved, Reserved, Reserved, LaunchVerifiedApp};

}  // namespace

extern "C" EFI_STATUS EFIAPI DiagLauncherEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallProtocolInterface(&Handle, &gZrDiagnosticsLauncherProtocolGuid, EFI_NATIVE_INTERFACE, &gLauncher);
}
