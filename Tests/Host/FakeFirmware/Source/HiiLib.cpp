/** @file
  The few HiiLib functions that product code calls, over gHiiDatabase and
  gHiiString. Buffers come from pool, so the caller's frees are checked.

  HiiGetString with no language takes the best match for PlatformLang among
  the package's languages (GetBestLanguage of UefiLib) and gives NULL when
  none matches; with a language it takes exactly that one.
**/

#include <Zr/Cxx.h>

#include <FakeFirmware/Firmware.h>
#include <FakeFirmware/Hii.h>

extern "C" {
#include <HostAutoGen.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiHiiServicesLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
}

namespace {

/// Sole owner of a pool buffer in this file.
template <typename T>
struct Pool {
  T *Pointer = nullptr;
  ~Pool()
  {
    if (Pointer != nullptr) {
      FreePool(Pointer);
    }
  }
  T *Release()
  {
    T *Taken = Pointer;
    Pointer = nullptr;
    return Taken;
  }
};

}  // namespace

extern "C" EFI_HII_HANDLE EFIAPI HiiAddPackages(CONST EFI_GUID *PackageListGuid, EFI_HANDLE DeviceHandle, ...)
{
  if (PackageListGuid == nullptr) {
    return nullptr;
  }
  // Each argument is a UINT32 length (itself included) followed by packages.
  UINT32 Length = sizeof(EFI_HII_PACKAGE_LIST_HEADER) + sizeof(EFI_HII_PACKAGE_HEADER);
  VA_LIST Arguments;
  VA_START(Arguments, DeviceHandle);
  for (UINT32 *Package = VA_ARG(Arguments, UINT32 *); Package != nullptr; Package = VA_ARG(Arguments, UINT32 *)) {
    Length += *Package - sizeof(UINT32);
  }
  VA_END(Arguments);

  Pool<UINT8> List;
  List.Pointer = static_cast<UINT8 *>(AllocateZeroPool(Length));
  if (List.Pointer == nullptr) {
    return nullptr;
  }
  auto *Header = reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(List.Pointer);
  CopyGuid(&Header->PackageListGuid, PackageListGuid);
  Header->PackageLength = Length;
  UINT8 *Cursor = List.Pointer + sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  VA_START(Arguments, DeviceHandle);
  for (UINT32 *Package = VA_ARG(Arguments, UINT32 *); Package != nullptr; Package = VA_ARG(Arguments, UINT32 *)) {
    CopyMem(Cursor, Package + 1, *Package - sizeof(UINT32));
    Cursor += *Package - sizeof(UINT32);
  }
  VA_END(Arguments);
  EFI_HII_PACKAGE_HEADER End = {sizeof(EFI_HII_PACKAGE_HEADER), EFI_HII_PACKAGE_END};
  CopyMem(Cursor, &End, sizeof(End));

  EFI_HII_HANDLE Handle = nullptr;
  if (EFI_ERROR(gHiiDatabase->NewPackageList(gHiiDatabase, Header, DeviceHandle, &Handle))) {
    return nullptr;
  }
  return Handle;
}

extern "C" VOID EFIAPI HiiRemovePackages(EFI_HII_HANDLE HiiHandle)
{
  gHiiDatabase->RemovePackageList(gHiiDatabase, HiiHandle);
}

namespace {

BOOLEAN ListGuidOf(EFI_HII_HANDLE Handle, EFI_GUID *Guid)
{
  UINTN Size = 0;
  if (gHiiDatabase->ExportPackageLists(gHiiDatabase, Handle, &Size, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return FALSE;
  }
  Pool<EFI_HII_PACKAGE_LIST_HEADER> List;
  List.Pointer = static_cast<EFI_HII_PACKAGE_LIST_HEADER *>(AllocatePool(Size));
  if ((List.Pointer == nullptr) ||
      EFI_ERROR(gHiiDatabase->ExportPackageLists(gHiiDatabase, Handle, &Size, List.Pointer))) {
    return FALSE;
  }
  CopyGuid(Guid, &List.Pointer->PackageListGuid);
  return TRUE;
}

}  // namespace

extern "C" EFI_HII_HANDLE *EFIAPI HiiGetHiiHandles(CONST EFI_GUID *PackageListGuid)
{
  UINTN Size = 0;
  if (gHiiDatabase->ListPackageLists(gHiiDatabase, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &Size, nullptr) !=
      EFI_BUFFER_TOO_SMALL) {
    return nullptr;
  }
  Pool<EFI_HII_HANDLE> Handles;
  Handles.Pointer = static_cast<EFI_HII_HANDLE *>(AllocateZeroPool(Size + sizeof(EFI_HII_HANDLE)));
  if ((Handles.Pointer == nullptr) || EFI_ERROR(gHiiDatabase->ListPackageLists(gHiiDatabase, EFI_HII_PACKAGE_TYPE_ALL,
                                                                               nullptr, &Size, Handles.Pointer))) {
    return nullptr;
  }
  if (PackageListGuid == nullptr) {
    return Handles.Release();
  }
  UINTN Kept = 0;
  for (UINTN Index = 0; Index < Size / sizeof(EFI_HII_HANDLE); Index++) {
    EFI_GUID Guid;
    if (ListGuidOf(Handles.Pointer[Index], &Guid) && CompareGuid(&Guid, PackageListGuid)) {
      Handles.Pointer[Kept++] = Handles.Pointer[Index];
    }
  }
  if (Kept == 0) {
    return nullptr;
  }
  Handles.Pointer[Kept] = nullptr;
  return Handles.Release();
}

extern "C" CHAR8 *EFIAPI HiiGetSupportedLanguages(EFI_HII_HANDLE HiiHandle)
{
  UINTN Size = 0;
  if (gHiiString->GetLanguages(gHiiString, HiiHandle, nullptr, &Size) != EFI_BUFFER_TOO_SMALL) {
    return nullptr;
  }
  Pool<CHAR8> Languages;
  Languages.Pointer = static_cast<CHAR8 *>(AllocateZeroPool(Size));
  if ((Languages.Pointer == nullptr) ||
      EFI_ERROR(gHiiString->GetLanguages(gHiiString, HiiHandle, Languages.Pointer, &Size))) {
    return nullptr;
  }
  return Languages.Release();
}

namespace {

/// PlatformLang as a pool string; NULL when unset. (UefiLib's
/// GetEfiGlobalVariable2 asserts when pool runs out, which would fail every
/// allocation sweep through a string lookup.)
CHAR8 *PlatformLanguage()
{
  UINTN Size = 0;
  if (gRT->GetVariable(MutableText(u"PlatformLang"_c16), &gEfiGlobalVariableGuid, nullptr, &Size, nullptr) !=
      EFI_BUFFER_TOO_SMALL) {
    return nullptr;
  }
  Pool<CHAR8> Language;
  Language.Pointer = static_cast<CHAR8 *>(AllocateZeroPool(Size + 1));
  if ((Language.Pointer == nullptr) ||
      EFI_ERROR(gRT->GetVariable(MutableText(u"PlatformLang"_c16), &gEfiGlobalVariableGuid, nullptr, &Size,
                                 Language.Pointer))) {
    return nullptr;
  }
  return Language.Release();
}

}  // namespace

extern "C" EFI_STRING EFIAPI HiiGetString(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, CONST CHAR8 *Language)
{
  if ((HiiHandle == nullptr) || (StringId == 0)) {
    return nullptr;
  }
  Pool<CHAR8> Chosen;
  if (Language == nullptr) {
    Pool<CHAR8> Supported;
    Supported.Pointer = HiiGetSupportedLanguages(HiiHandle);
    Pool<CHAR8> Platform;
    Platform.Pointer = PlatformLanguage();
    if ((Supported.Pointer == nullptr) || (Platform.Pointer == nullptr)) {
      return nullptr;
    }
    Chosen.Pointer = static_cast<CHAR8 *>(GetBestLanguage(Supported.Pointer, FALSE, Platform.Pointer, nullptr));
  } else {
    Chosen.Pointer = static_cast<CHAR8 *>(AllocateCopyPool(AsciiStrSize(Language), Language));
  }
  if (Chosen.Pointer == nullptr) {
    return nullptr;
  }
  UINTN Size = 0;
  if (gHiiString->GetString(gHiiString, Chosen.Pointer, HiiHandle, StringId, nullptr, &Size, nullptr) !=
      EFI_BUFFER_TOO_SMALL) {
    return nullptr;
  }
  Pool<CHAR16> Text;
  Text.Pointer = static_cast<CHAR16 *>(AllocateZeroPool(Size));
  if ((Text.Pointer == nullptr) ||
      EFI_ERROR(gHiiString->GetString(gHiiString, Chosen.Pointer, HiiHandle, StringId, Text.Pointer, &Size, nullptr))) {
    return nullptr;
  }
  return Text.Release();
}

/// With no language, every language of the package but the x-UEFI ones, as
/// EDK II's HiiLib does.
extern "C" EFI_STRING_ID EFIAPI HiiSetString(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, CONST EFI_STRING String,
                                             CONST CHAR8 *Language)
{
  if ((HiiHandle == nullptr) || (String == nullptr)) {
    return 0;
  }
  // Id 0 asks for a new string: made in one language, then set in the others.
  if (Language != nullptr) {
    EFI_STATUS Status = (StringId == 0)
                          ? gHiiString->NewString(gHiiString, HiiHandle, &StringId, Language, nullptr, String, nullptr)
                          : gHiiString->SetString(gHiiString, HiiHandle, StringId, Language, String, nullptr);
    return EFI_ERROR(Status) ? 0 : StringId;
  }
  Pool<CHAR8> Supported;
  Supported.Pointer = HiiGetSupportedLanguages(HiiHandle);
  if (Supported.Pointer == nullptr) {
    return 0;
  }
  std::string List(Supported.Pointer);
  for (size_t Start = 0; Start <= List.size();) {
    size_t End = List.find(';', Start);
    std::string One = List.substr(Start, (End == std::string::npos) ? std::string::npos : End - Start);
    if (!One.empty() && (One.rfind("x-UEFI", 0) != 0)) {
      EFI_STATUS Status =
        (StringId == 0) ? gHiiString->NewString(gHiiString, HiiHandle, &StringId, One.c_str(), nullptr, String, nullptr)
                        : gHiiString->SetString(gHiiString, HiiHandle, StringId, One.c_str(), String, nullptr);
      if (EFI_ERROR(Status)) {
        return 0;
      }
    }
    if (End == std::string::npos) {
      break;
    }
    Start = End + 1;
  }
  return StringId;
}

namespace {

std::vector<UINT8> *BrowserCopy(CONST EFI_GUID *VariableGuid, CONST CHAR16 *VariableName, UINTN BufferSize)
{
  if ((VariableGuid == nullptr) || (VariableName == nullptr)) {
    return nullptr;
  }
  auto &Copies = Zr::Host::Fw().Hii().BrowserData();
  auto Found = Copies.find({Zr::Host::GuidText(*VariableGuid), Zr::Host::Text(VariableName)});
  if ((Found == Copies.end()) || (BufferSize > Found->second.size())) {
    return nullptr;
  }
  return &Found->second;
}

}  // namespace

extern "C" BOOLEAN EFIAPI HiiGetBrowserData(CONST EFI_GUID *VariableGuid, CONST CHAR16 *VariableName, UINTN BufferSize,
                                            UINT8 *Buffer)
{
  std::vector<UINT8> *Copy = BrowserCopy(VariableGuid, VariableName, BufferSize);
  if ((Copy == nullptr) || (Buffer == nullptr)) {
    return FALSE;
  }
  CopyMem(Buffer, Copy->data(), BufferSize);
  return TRUE;
}

extern "C" BOOLEAN EFIAPI HiiSetBrowserData(CONST EFI_GUID *VariableGuid, CONST CHAR16 *VariableName, UINTN BufferSize,
                                            CONST UINT8 *Buffer, CONST CHAR16 *RequestElement)
{
  std::vector<UINT8> *Copy = BrowserCopy(VariableGuid, VariableName, BufferSize);
  if ((Copy == nullptr) || (Buffer == nullptr)) {
    return FALSE;
  }
  CopyMem(Copy->data(), Buffer, BufferSize);
  return TRUE;
}
