/** @file
  A fake HII database that really parses the package lists it is given:
  string packages with SIBT_STRING_UCS2, SIBT_STRINGS_UCS2, SIBT_SKIP1/2 and
  SIBT_END blocks. Other package types are kept but not interpreted.

  gHiiDatabase and gHiiString point at it. The host HiiLib answers
  HiiGetString(Handle, Id, NULL) in the best match for PlatformLang among
  the package's languages (NULL when none matches) and in exactly the given
  language otherwise.
**/

#ifndef ZR_FAKE_FIRMWARE_HII_H_
#define ZR_FAKE_FIRMWARE_HII_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <FakeFirmware/Text.h>

extern "C" {
#include <Protocol/HiiDatabase.h>
#include <Protocol/HiiString.h>
}

namespace Zr::Host {

class HiiDatabase {
public:
  struct StringPackage {
    std::string Language;
    std::map<EFI_STRING_ID, std::u16string> Strings;
  };
  struct PackageList {
    UINT64 Signature;
    EFI_GUID Guid;
    EFI_HANDLE DriverHandle;
    std::vector<UINT8> Raw;
    std::vector<StringPackage> StringPackages;
  };

  HiiDatabase();

  /// Parses and registers a package list; what NewPackageList does.
  EFI_STATUS Add(const EFI_HII_PACKAGE_LIST_HEADER *List, EFI_HANDLE DriverHandle, EFI_HII_HANDLE *Handle);
  EFI_STATUS Remove(EFI_HII_HANDLE Handle);

  /// Adds one string package per language from Strings[language][id - 1].
  EFI_HII_HANDLE AddStrings(const EFI_GUID &ListGuid,
                            const std::vector<std::pair<std::string, std::vector<std::u16string>>> &Strings);

  PackageList *Find(EFI_HII_HANDLE Handle) const;
  std::vector<EFI_HII_HANDLE> Handles() const;
  std::vector<EFI_HII_HANDLE> HandlesOf(const EFI_GUID &ListGuid) const;
  std::optional<std::u16string> String(EFI_HII_HANDLE Handle, EFI_STRING_ID Id, const std::string &Language) const;
  /// Why the last package list was refused ("" when it was taken).
  const std::string &LastRejection() const { return mLastRejection; }

  EFI_HII_DATABASE_PROTOCOL &DatabaseProtocol() { return mDatabase; }
  EFI_HII_STRING_PROTOCOL &StringProtocol() { return mString; }

  /// The form browser's copy of a varstore while a form is open, for
  /// HiiGetBrowserData and HiiSetBrowserData (keyed by GuidText and name).
  /// Without a copy both fail, as they do outside a form.
  using BrowserKey = std::pair<std::string, std::u16string>;
  std::map<BrowserKey, std::vector<UINT8>> &BrowserData() { return mBrowserData; }

  /// What HiiUpdateForm put between a form's two labels: the opcodes after the start label.
  struct FormUpdate {
    EFI_HII_HANDLE Handle;
    EFI_FORM_ID FormId;
    UINT16 StartLabel;
    UINT16 EndLabel;  ///< 0 without an end label
    std::vector<UINT8> OpCodes;
  };
  std::vector<FormUpdate> &FormUpdates() { return mFormUpdates; }

private:
  std::map<BrowserKey, std::vector<UINT8>> mBrowserData;
  std::vector<FormUpdate> mFormUpdates;
  std::vector<std::unique_ptr<PackageList>> mLists;
  std::string mLastRejection;
  EFI_HII_DATABASE_PROTOCOL mDatabase = {};
  EFI_HII_STRING_PROTOCOL mString = {};
};

}  // namespace Zr::Host

#endif
