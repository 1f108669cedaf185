/** @file
  The HII database and string protocols over parsed package lists. Every
  length and offset of a package list is checked; a list that does not add
  up is refused with EFI_INVALID_PARAMETER and the reason is kept.
**/

#include "Services.h"

#include <cstring>
#include <sstream>

#include <FakeFirmware/Hii.h>

namespace Zr::Host {
namespace {

constexpr UINT64 kListSignature = 0x5453494C49494846ull;  // "FHIILIST"
constexpr UINTN kListHeaderSize = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
constexpr UINTN kStringHeaderFixed = OFFSET_OF(EFI_HII_STRING_PACKAGE_HDR, Language);

HiiDatabase &Db()
{
  return Fw().Hii();
}

UINT32 ReadU32(const UINT8 *Bytes)
{
  UINT32 Value;
  memcpy(&Value, Bytes, sizeof(Value));
  return Value;
}

UINT16 ReadU16(const UINT8 *Bytes)
{
  UINT16 Value;
  memcpy(&Value, Bytes, sizeof(Value));
  return Value;
}

/// Parses one string package; "" on success, else what is wrong.
std::string ParseStringPackage(const UINT8 *Package, UINTN Length, HiiDatabase::StringPackage *Out)
{
  if (Length < kStringHeaderFixed + 1) {
    return "string package shorter than its header";
  }
  UINT32 HeaderSize = ReadU32(Package + OFFSET_OF(EFI_HII_STRING_PACKAGE_HDR, HdrSize));
  UINT32 InfoOffset = ReadU32(Package + OFFSET_OF(EFI_HII_STRING_PACKAGE_HDR, StringInfoOffset));
  if ((HeaderSize < kStringHeaderFixed + 1) || (HeaderSize > Length)) {
    return "string package HdrSize " + std::to_string(HeaderSize) + " outside the package";
  }
  if ((InfoOffset < HeaderSize) || (InfoOffset > Length)) {
    return "StringInfoOffset " + std::to_string(InfoOffset) + " outside the package";
  }
  const auto *Language = reinterpret_cast<const char *>(Package + kStringHeaderFixed);
  UINTN LanguageLength = strnlen(Language, HeaderSize - kStringHeaderFixed);
  if (LanguageLength == HeaderSize - kStringHeaderFixed) {
    return "language not terminated within the header";
  }
  Out->Language.assign(Language, LanguageLength);

  UINTN Position = InfoOffset;
  EFI_STRING_ID Id = 1;
  auto ReadString = [&](std::u16string *Text) -> BOOLEAN {
    Text->clear();
    for (;;) {
      if (Position + 2 > Length) {
        return FALSE;
      }
      char16_t Char = static_cast<char16_t>(ReadU16(Package + Position));
      Position += 2;
      if (Char == 0) {
        return TRUE;
      }
      Text->push_back(Char);
    }
  };
  for (;;) {
    if (Position >= Length) {
      return "string blocks run past the package without SIBT_END";
    }
    UINT8 Block = Package[Position++];
    std::u16string Text;
    switch (Block) {
    case EFI_HII_SIBT_END:
      if (Position != Length) {
        return std::to_string(Length - Position) + " bytes after SIBT_END";
      }
      return "";
    case EFI_HII_SIBT_STRING_UCS2_FONT:
      Position++;  // font identifier
      [[fallthrough]];
    case EFI_HII_SIBT_STRING_UCS2:
      if (!ReadString(&Text)) {
        return "string " + std::to_string(Id) + " not terminated within the package";
      }
      Out->Strings[Id++] = Text;
      break;
    case EFI_HII_SIBT_STRINGS_UCS2_FONT: Position++; [[fallthrough]];
    case EFI_HII_SIBT_STRINGS_UCS2: {
      if (Position + 2 > Length) {
        return "SIBT_STRINGS_UCS2 count past the package";
      }
      UINT16 Count = ReadU16(Package + Position);
      Position += 2;
      for (UINT16 Index = 0; Index < Count; Index++) {
        if (!ReadString(&Text)) {
          return "string " + std::to_string(Id) + " not terminated within the package";
        }
        Out->Strings[Id++] = Text;
      }
      break;
    }
    case EFI_HII_SIBT_DUPLICATE: {
      if (Position + 2 > Length) {
        return "SIBT_DUPLICATE past the package";
      }
      EFI_STRING_ID Source = ReadU16(Package + Position);
      Position += 2;
      Out->Strings[Id++] = Out->Strings[Source];
      break;
    }
    case EFI_HII_SIBT_SKIP1:
      if (Position + 1 > Length) {
        return "SIBT_SKIP1 past the package";
      }
      Id = static_cast<EFI_STRING_ID>(Id + Package[Position++]);
      break;
    case EFI_HII_SIBT_SKIP2:
      if (Position + 2 > Length) {
        return "SIBT_SKIP2 past the package";
      }
      Id = static_cast<EFI_STRING_ID>(Id + ReadU16(Package + Position));
      Position += 2;
      break;
    case EFI_HII_SIBT_EXT1:
    case EFI_HII_SIBT_EXT2:
    case EFI_HII_SIBT_EXT4: {
      // BlockType2, then the length of the whole block.
      UINTN Width = (Block == EFI_HII_SIBT_EXT1) ? 1 : (Block == EFI_HII_SIBT_EXT2) ? 2 : 4;
      if (Position + 1 + Width > Length) {
        return "extended block header past the package";
      }
      UINT32 BlockLength = (Width == 1)   ? Package[Position + 1]
                           : (Width == 2) ? ReadU16(Package + Position + 1)
                                          : ReadU32(Package + Position + 1);
      if ((BlockLength < 2 + Width) || (Position - 1 + BlockLength > Length)) {
        return "extended block length outside the package";
      }
      Position = Position - 1 + BlockLength;
      break;
    }
    default: return "unsupported string block type " + std::to_string(Block);
    }
  }
}

EFI_STATUS EFIAPI NewPackageList(CONST EFI_HII_DATABASE_PROTOCOL *, CONST EFI_HII_PACKAGE_LIST_HEADER *List,
                                 EFI_HANDLE DriverHandle, EFI_HII_HANDLE *Handle)
{
  EFI_STATUS Status = Fw().Enter("Hii.NewPackageList", (List == nullptr) ? "" : GuidText(List->PackageListGuid));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return Db().Add(List, DriverHandle, Handle);
}

EFI_STATUS EFIAPI RemovePackageList(CONST EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE Handle)
{
  EFI_STATUS Status = Fw().Enter("Hii.RemovePackageList");
  return EFI_ERROR(Status) ? Status : Db().Remove(Handle);
}

EFI_STATUS EFIAPI UpdatePackageList(CONST EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE,
                                    CONST EFI_HII_PACKAGE_LIST_HEADER *)
{
  EFI_STATUS Status = Fw().Enter("Hii.UpdatePackageList");
  return EFI_ERROR(Status) ? Status : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI ListPackageLists(CONST EFI_HII_DATABASE_PROTOCOL *, UINT8 PackageType, CONST EFI_GUID *PackageGuid,
                                   UINTN *HandleBufferLength, EFI_HII_HANDLE *Handle)
{
  EFI_STATUS Status = Fw().Enter("Hii.ListPackageLists");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((HandleBufferLength == nullptr) || ((PackageType == EFI_HII_PACKAGE_TYPE_GUID) != (PackageGuid != nullptr))) {
    return EFI_INVALID_PARAMETER;
  }
  std::vector<EFI_HII_HANDLE> Found;
  for (EFI_HII_HANDLE Candidate : Db().Handles()) {
    const HiiDatabase::PackageList *List = Db().Find(Candidate);
    BOOLEAN Wanted = (PackageType == EFI_HII_PACKAGE_TYPE_ALL) ||
                     ((PackageType == EFI_HII_PACKAGE_STRINGS) && !List->StringPackages.empty());
    if (Wanted) {
      Found.push_back(Candidate);
    }
  }
  if (Found.empty()) {
    return EFI_NOT_FOUND;
  }
  UINTN Needed = Found.size() * sizeof(EFI_HII_HANDLE);
  if (*HandleBufferLength < Needed) {
    *HandleBufferLength = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (Handle == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  memcpy(Handle, Found.data(), Needed);
  *HandleBufferLength = Needed;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ExportPackageLists(CONST EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE Handle, UINTN *BufferSize,
                                     EFI_HII_PACKAGE_LIST_HEADER *Buffer)
{
  EFI_STATUS Status = Fw().Enter("Hii.ExportPackageLists");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (BufferSize == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  std::vector<UINT8> Out;
  if (Handle == nullptr) {
    for (EFI_HII_HANDLE Each : Db().Handles()) {
      const auto &Raw = Db().Find(Each)->Raw;
      Out.insert(Out.end(), Raw.begin(), Raw.end());
    }
  } else {
    const HiiDatabase::PackageList *List = Db().Find(Handle);
    if (List == nullptr) {
      return EFI_NOT_FOUND;
    }
    Out = List->Raw;
  }
  if (*BufferSize < Out.size()) {
    *BufferSize = Out.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  if (Buffer == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  memcpy(Buffer, Out.data(), Out.size());
  *BufferSize = Out.size();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RegisterPackageNotify(CONST EFI_HII_DATABASE_PROTOCOL *, UINT8, CONST EFI_GUID *,
                                        EFI_HII_DATABASE_NOTIFY, EFI_HII_DATABASE_NOTIFY_TYPE, EFI_HANDLE *)
{
  EFI_STATUS Status = Fw().Enter("Hii.RegisterPackageNotify");
  return EFI_ERROR(Status) ? Status : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI UnregisterPackageNotify(CONST EFI_HII_DATABASE_PROTOCOL *, EFI_HANDLE)
{
  EFI_STATUS Status = Fw().Enter("Hii.UnregisterPackageNotify");
  return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI FindKeyboardLayouts(CONST EFI_HII_DATABASE_PROTOCOL *, UINT16 *, EFI_GUID *)
{
  EFI_STATUS Status = Fw().Enter("Hii.FindKeyboardLayouts");
  return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI GetKeyboardLayout(CONST EFI_HII_DATABASE_PROTOCOL *, CONST EFI_GUID *, UINT16 *,
                                    EFI_HII_KEYBOARD_LAYOUT *)
{
  EFI_STATUS Status = Fw().Enter("Hii.GetKeyboardLayout");
  return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI SetKeyboardLayout(CONST EFI_HII_DATABASE_PROTOCOL *, CONST EFI_GUID *)
{
  EFI_STATUS Status = Fw().Enter("Hii.SetKeyboardLayout");
  return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI GetPackageListHandle(CONST EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE Handle,
                                       EFI_HANDLE *DriverHandle)
{
  EFI_STATUS Status = Fw().Enter("Hii.GetPackageListHandle");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  const HiiDatabase::PackageList *List = Db().Find(Handle);
  if ((List == nullptr) || (DriverHandle == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  *DriverHandle = List->DriverHandle;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetString(CONST EFI_HII_STRING_PROTOCOL *, CONST CHAR8 *Language, EFI_HII_HANDLE Handle,
                            EFI_STRING_ID StringId, EFI_STRING String, UINTN *StringSize, EFI_FONT_INFO **FontInfo)
{
  EFI_STATUS Status = Fw().Enter("Hii.GetString");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Language == nullptr) || (StringSize == nullptr) || (StringId == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  const HiiDatabase::PackageList *List = Db().Find(Handle);
  if (List == nullptr) {
    return EFI_NOT_FOUND;
  }
  BOOLEAN HasLanguage = FALSE;
  for (const auto &Package : List->StringPackages) {
    HasLanguage = HasLanguage || (Package.Language == Language);
  }
  if (!HasLanguage) {
    return EFI_INVALID_LANGUAGE;
  }
  std::optional<std::u16string> Text = Db().String(Handle, StringId, Language);
  if (!Text.has_value()) {
    return EFI_NOT_FOUND;
  }
  UINTN Needed = (Text->size() + 1) * sizeof(CHAR16);
  if (*StringSize < Needed) {
    *StringSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (String == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  memcpy(String, Text->c_str(), Needed);
  *StringSize = Needed;
  if (FontInfo != nullptr) {
    *FontInfo = nullptr;
  }
  return EFI_SUCCESS;
}

/// The new id follows the highest of the list; every package gets the text, as
/// HII keeps the ids of its languages in step.
EFI_STATUS EFIAPI NewString(CONST EFI_HII_STRING_PROTOCOL *, EFI_HII_HANDLE Handle, EFI_STRING_ID *StringId,
                            CONST CHAR8 *Language, CONST CHAR16 *, CONST EFI_STRING String, CONST EFI_FONT_INFO *)
{
  EFI_STATUS Status = Fw().Enter("Hii.NewString");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  HiiDatabase::PackageList *List = Db().Find(Handle);
  if ((List == nullptr) || (StringId == nullptr) || (Language == nullptr) || (String == nullptr)) {
    return (List == nullptr) ? EFI_NOT_FOUND : EFI_INVALID_PARAMETER;
  }
  EFI_STRING_ID Last = 0;
  BOOLEAN HasLanguage = FALSE;
  for (const auto &Package : List->StringPackages) {
    HasLanguage = HasLanguage || (Package.Language == Language);
    if (!Package.Strings.empty()) {
      Last = std::max(Last, Package.Strings.rbegin()->first);
    }
  }
  if (!HasLanguage) {
    return EFI_NOT_FOUND;
  }
  *StringId = static_cast<EFI_STRING_ID>(Last + 1);
  for (auto &Package : List->StringPackages) {
    Package.Strings[*StringId] = Text(String);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetString(CONST EFI_HII_STRING_PROTOCOL *, EFI_HII_HANDLE Handle, EFI_STRING_ID StringId,
                            CONST CHAR8 *Language, EFI_STRING String, CONST EFI_FONT_INFO *)
{
  EFI_STATUS Status = Fw().Enter("Hii.SetString");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  HiiDatabase::PackageList *List = Db().Find(Handle);
  if ((List == nullptr) || (Language == nullptr) || (String == nullptr) || (StringId == 0)) {
    return (List == nullptr) ? EFI_NOT_FOUND : EFI_INVALID_PARAMETER;
  }
  for (auto &Package : List->StringPackages) {
    if ((Package.Language == Language) && (Package.Strings.count(StringId) != 0)) {
      Package.Strings[StringId] = Text(String);
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI GetLanguages(CONST EFI_HII_STRING_PROTOCOL *, EFI_HII_HANDLE Handle, CHAR8 *Languages,
                               UINTN *LanguagesSize)
{
  EFI_STATUS Status = Fw().Enter("Hii.GetLanguages");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (LanguagesSize == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const HiiDatabase::PackageList *List = Db().Find(Handle);
  if (List == nullptr) {
    return EFI_NOT_FOUND;
  }
  std::string All;
  for (const auto &Package : List->StringPackages) {
    if (All.find(Package.Language) == std::string::npos) {
      All += (All.empty() ? "" : ";") + Package.Language;
    }
  }
  if (*LanguagesSize < All.size() + 1) {
    *LanguagesSize = All.size() + 1;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (Languages == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  memcpy(Languages, All.c_str(), All.size() + 1);
  *LanguagesSize = All.size() + 1;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetSecondaryLanguages(CONST EFI_HII_STRING_PROTOCOL *, EFI_HII_HANDLE, CONST CHAR8 *, CHAR8 *,
                                        UINTN *)
{
  EFI_STATUS Status = Fw().Enter("Hii.GetSecondaryLanguages");
  return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
}

}  // namespace

HiiDatabase::HiiDatabase()
{
  mDatabase.NewPackageList = NewPackageList;
  mDatabase.RemovePackageList = RemovePackageList;
  mDatabase.UpdatePackageList = UpdatePackageList;
  mDatabase.ListPackageLists = ListPackageLists;
  mDatabase.ExportPackageLists = ExportPackageLists;
  mDatabase.RegisterPackageNotify = RegisterPackageNotify;
  mDatabase.UnregisterPackageNotify = UnregisterPackageNotify;
  mDatabase.FindKeyboardLayouts = FindKeyboardLayouts;
  mDatabase.GetKeyboardLayout = GetKeyboardLayout;
  mDatabase.SetKeyboardLayout = SetKeyboardLayout;
  mDatabase.GetPackageListHandle = GetPackageListHandle;
  mString.NewString = NewString;
  mString.GetString = GetString;
  mString.SetString = SetString;
  mString.GetLanguages = GetLanguages;
  mString.GetSecondaryLanguages = GetSecondaryLanguages;
}

EFI_STATUS HiiDatabase::Add(const EFI_HII_PACKAGE_LIST_HEADER *List, EFI_HANDLE DriverHandle, EFI_HII_HANDLE *Handle)
{
  mLastRejection.clear();
  if ((List == nullptr) || (Handle == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  auto Reject = [this](const std::string &Why) {
    mLastRejection = Why;
    return EFI_INVALID_PARAMETER;
  };
  UINT32 Total = List->PackageLength;
  if (Total < kListHeaderSize + sizeof(EFI_HII_PACKAGE_HEADER)) {
    return Reject("PackageLength " + std::to_string(Total) + " leaves no room for an end package");
  }
  const auto *Bytes = reinterpret_cast<const UINT8 *>(List);
  auto Entry = std::make_unique<PackageList>();
  Entry->Signature = kListSignature;
  Entry->Guid = List->PackageListGuid;
  Entry->DriverHandle = DriverHandle;
  BOOLEAN SawEnd = FALSE;
  for (UINTN Offset = kListHeaderSize; Offset < Total;) {
    if (Offset + sizeof(EFI_HII_PACKAGE_HEADER) > Total) {
      return Reject("package header at " + std::to_string(Offset) + " runs past PackageLength");
    }
    UINT32 Header = ReadU32(Bytes + Offset);
    UINT32 Length = Header & 0xFFFFFF;
    UINT8 Type = static_cast<UINT8>(Header >> 24);
    if ((Length < sizeof(EFI_HII_PACKAGE_HEADER)) || (Offset + Length > Total)) {
      return Reject("package at " + std::to_string(Offset) + " of length " + std::to_string(Length) +
                    " runs past PackageLength " + std::to_string(Total));
    }
    if (Type == EFI_HII_PACKAGE_END) {
      if ((Length != sizeof(EFI_HII_PACKAGE_HEADER)) || (Offset + Length != Total)) {
        return Reject("end package is not the last 4 bytes of the list");
      }
      SawEnd = TRUE;
      break;
    }
    if (Type == EFI_HII_PACKAGE_STRINGS) {
      StringPackage Strings;
      std::string Why = ParseStringPackage(Bytes + Offset, Length, &Strings);
      if (!Why.empty()) {
        return Reject("string package at " + std::to_string(Offset) + ": " + Why);
      }
      Entry->StringPackages.push_back(std::move(Strings));
    }
    Offset += Length;
  }
  if (!SawEnd) {
    return Reject("no end package");
  }
  Entry->Raw.assign(Bytes, Bytes + Total);
  *Handle = Entry.get();
  mLists.push_back(std::move(Entry));
  return EFI_SUCCESS;
}

EFI_STATUS HiiDatabase::Remove(EFI_HII_HANDLE Handle)
{
  auto Before = mLists.size();
  std::erase_if(mLists, [Handle](const std::unique_ptr<PackageList> &Entry) { return Entry.get() == Handle; });
  return (mLists.size() == Before) ? EFI_NOT_FOUND : EFI_SUCCESS;
}

HiiDatabase::PackageList *HiiDatabase::Find(EFI_HII_HANDLE Handle) const
{
  for (const auto &Entry : mLists) {
    if (Entry.get() == Handle) {
      return Entry.get();
    }
  }
  return nullptr;
}

std::vector<EFI_HII_HANDLE> HiiDatabase::Handles() const
{
  std::vector<EFI_HII_HANDLE> All;
  for (const auto &Entry : mLists) {
    All.push_back(Entry.get());
  }
  return All;
}

std::vector<EFI_HII_HANDLE> HiiDatabase::HandlesOf(const EFI_GUID &ListGuid) const
{
  std::vector<EFI_HII_HANDLE> Found;
  for (const auto &Entry : mLists) {
    if (SameGuid(Entry->Guid, ListGuid)) {
      Found.push_back(Entry.get());
    }
  }
  return Found;
}

std::optional<std::u16string> HiiDatabase::String(EFI_HII_HANDLE Handle, EFI_STRING_ID Id,
                                                  const std::string &Language) const
{
  const PackageList *List = Find(Handle);
  if (List == nullptr) {
    return std::nullopt;
  }
  for (const auto &Package : List->StringPackages) {
    if (Package.Language != Language) {
      continue;
    }
    auto Found = Package.Strings.find(Id);
    if (Found != Package.Strings.end()) {
      return Found->second;
    }
  }
  return std::nullopt;
}

EFI_HII_HANDLE HiiDatabase::AddStrings(const EFI_GUID &ListGuid,
                                       const std::vector<std::pair<std::string, std::vector<std::u16string>>> &Strings)
{
  std::vector<UINT8> List(kListHeaderSize);
  auto Put = [&List](const void *Data, UINTN Size) {
    const auto *Bytes = static_cast<const UINT8 *>(Data);
    List.insert(List.end(), Bytes, Bytes + Size);
  };
  for (const auto &[Language, Texts] : Strings) {
    UINTN Start = List.size();
    UINT32 HeaderSize = static_cast<UINT32>(kStringHeaderFixed + Language.size() + 1);
    std::vector<UINT8> Header(HeaderSize);
    memcpy(&Header[OFFSET_OF(EFI_HII_STRING_PACKAGE_HDR, HdrSize)], &HeaderSize, 4);
    memcpy(&Header[OFFSET_OF(EFI_HII_STRING_PACKAGE_HDR, StringInfoOffset)], &HeaderSize, 4);
    memcpy(&Header[kStringHeaderFixed], Language.c_str(), Language.size() + 1);
    Put(Header.data(), Header.size());
    for (const std::u16string &Text : Texts) {
      UINT8 Block = EFI_HII_SIBT_STRING_UCS2;
      Put(&Block, 1);
      Put(Text.c_str(), (Text.size() + 1) * sizeof(char16_t));
    }
    UINT8 End = EFI_HII_SIBT_END;
    Put(&End, 1);
    UINT32 PackageHeader =
      static_cast<UINT32>(List.size() - Start) | (static_cast<UINT32>(EFI_HII_PACKAGE_STRINGS) << 24);
    memcpy(&List[Start], &PackageHeader, 4);
  }
  UINT32 EndPackage = sizeof(EFI_HII_PACKAGE_HEADER) | (static_cast<UINT32>(EFI_HII_PACKAGE_END) << 24);
  Put(&EndPackage, 4);
  memcpy(&List[0], &ListGuid, sizeof(EFI_GUID));
  UINT32 Total = static_cast<UINT32>(List.size());
  memcpy(&List[sizeof(EFI_GUID)], &Total, 4);

  EFI_HII_HANDLE Handle = nullptr;
  EFI_STATUS Status = Add(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(List.data()), nullptr, &Handle);
  if (EFI_ERROR(Status)) {
    ZR_FAKE_FAULT("the test's string package was refused: " << mLastRejection);
  }
  return Handle;
}

}  // namespace Zr::Host
