/** @file
  URL tests, encodings, credentials, log and application names, archive
  entry paths and the bounded text fields.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <string>

extern "C" {
#include <Library/MemoryAllocationLib.h>
#include <Guid/ZrSetupVariables.h>
}
#include "DiagText.h"

namespace {

using Zr::Host::Text;

class DiagText : public Zr::Host::FirmwareTest {};

std::string Narrow(CHAR8 *Value)
{
  EXPECT_NE(Value, nullptr);
  std::string Out = (Value != nullptr) ? Value : "";
  if (Value != nullptr) {
    FreePool(Value);
  }
  return Out;
}

std::u16string Wide(CHAR16 *Value)
{
  EXPECT_NE(Value, nullptr);
  std::u16string Out = (Value != nullptr) ? Text(Value) : u"";
  if (Value != nullptr) {
    FreePool(Value);
  }
  return Out;
}

TEST_F(DiagText, SchemesAreRecognisedCaseSensitively)
{
  struct Case {
    const char *Url;
    BOOLEAN Ftp;
    BOOLEAN Mail;
  } Cases[] = {
    {"ftp://h/d", TRUE, FALSE}, {"ftps://h/d", TRUE, FALSE}, {"FTP://h/d", FALSE, FALSE}, {"ftp:/h", FALSE, FALSE},
    {"smtp://m", FALSE, TRUE},  {"smtps://m", FALSE, TRUE},  {"http://h", FALSE, FALSE},  {"", FALSE, FALSE},
  };
  for (const Case &Entry : Cases) {
    EXPECT_EQ(Diag::IsFtpUrl(Entry.Url), Entry.Ftp) << Entry.Url;
    EXPECT_EQ(Diag::IsMailUrl(Entry.Url), Entry.Mail) << Entry.Url;
  }
  EXPECT_FALSE(Diag::IsFtpUrl(nullptr));
  EXPECT_FALSE(Diag::IsMailUrl(nullptr));
}

TEST_F(DiagText, PercentEncodingKeepsOnlyUnreservedCharacters)
{
  EXPECT_EQ(Narrow(Diag::PercentEncode("Az09-._~")), "Az09-._~");
  EXPECT_EQ(Narrow(Diag::PercentEncode("a b@c:{}/\x7f\xff%")), "a%20b%40c%3A%7B%7D%2F%7F%FF%25");
  EXPECT_EQ(Narrow(Diag::PercentEncode("")), "");
  EXPECT_EQ(Wide(Diag::PercentEncodeWide(u"j doe@x"_c16)), u"j%20doe%40x");
  EXPECT_EQ(Wide(Diag::PercentEncodeWide(u"\u00e9\u20ac"_c16)), u"%C3%A9%E2%82%AC");  // as UTF-8
}

TEST_F(DiagText, CredentialsGoBehindTheSchemeAndPasswordOnlyWhenGiven)
{
  struct Case {
    const char16_t *Url;
    const char16_t *User;
    const char16_t *Password;
    const char16_t *Expected;
  } Cases[] = {
    {u"ftp://host/logs", u"ftp", u"ftp", u"ftp://ftp:ftp@host/logs"},
    {u"https://h/up", u"j%20doe", u"p%40ss", u"https://j%20doe:p%40ss@h/up"},
    {u"ftp://h", u"u", u"", u"ftp://u@h"},
    {u"ftp://h", u"u", nullptr, u"ftp://u@h"},
    {u"x/", u"u", u"p", u"x/u:p@"},  // a slash at the end: nothing after it
  };
  for (const Case &Entry : Cases) {
    EXPECT_EQ(Wide(Diag::InsertUrlCredentials(Zr::Host::Chars(Entry.Url), Zr::Host::Chars(Entry.User),
                                              Entry.Password ? Zr::Host::Chars(Entry.Password) : nullptr)),
              Entry.Expected)
      << Zr::Host::Utf8(Entry.Url);
  }
  EXPECT_EQ(Diag::InsertUrlCredentials(u"ftp://h"_c16, u""_c16, u"p"_c16), nullptr);
  EXPECT_EQ(Diag::InsertUrlCredentials(u"nohost"_c16, u"u"_c16, u"p"_c16), nullptr);
}

TEST_F(DiagText, NamesOfTheLogsAndTheApplication)
{
  EXPECT_EQ(Narrow(Diag::InsertAtDash("5CD1", "SystemDiags-.html")), "SystemDiags-5CD1.html");
  EXPECT_EQ(Narrow(Diag::InsertAtDash("5CD1", "NoDash.log")), "NoDash.log");
  EXPECT_EQ(Narrow(Diag::JoinUrl("ftp://u:p@h/logs", "a.log")), "ftp://u:p@h/logs/a.log");

  const char *Base = "5CD1_sku_stamp.log";
  EXPECT_EQ(Narrow(Diag::RemoteLogName(Base, "SystemDiags-5CD1.html")), "5CD1_SystemDiags-5CD1.html_sku_stamp.log");
  EXPECT_EQ(Narrow(Diag::RemoteLogName(Base, "\\Logs\\factory.csv")), "5CD1_factory.csv_sku_stamp.log");
  EXPECT_EQ(Narrow(Diag::RemoteLogName("s{1}_k_t", "a\x80.log")), "s%7B1%7D_a%80.log_k_t");

  EXPECT_EQ(Wide(Diag::AppNameFromUrl("http://www.zr.example/diags/SysDiags.tar")), u"\\SysDiags.efi");
  EXPECT_EQ(Wide(Diag::AppNameFromUrl("http://h/a.tar.gz?x=1")), u"\\a.efi");
  EXPECT_EQ(Wide(Diag::AppNameFromUrl("Plain")), u"\\Plain");
}

TEST_F(DiagText, ArchiveEntriesNeverLeaveTheVolume)
{
  struct Case {
    const char *Name;
    EFI_STATUS Status;
    const char16_t *Path;
  } Cases[] = {
    {"a/b/c.txt", EFI_SUCCESS, u"a\\b\\c.txt"},     {"SysDiags.efi", EFI_SUCCESS, u"SysDiags.efi"},
    {"a/..b/c", EFI_SUCCESS, u"a\\..b\\c"},         {"../x", EFI_SECURITY_VIOLATION, nullptr},
    {"a/../../x", EFI_SECURITY_VIOLATION, nullptr}, {"a\\..\\x", EFI_SECURITY_VIOLATION, nullptr},
    {"a/..", EFI_SECURITY_VIOLATION, nullptr},      {"dir/", EFI_INVALID_PARAMETER, nullptr},
    {"", EFI_INVALID_PARAMETER, nullptr},
  };
  for (const Case &Entry : Cases) {
    CHAR16 *Path = nullptr;
    EXPECT_EQ(Diag::ArchiveEntryPath(Entry.Name, &Path), Entry.Status) << Entry.Name;
    if (Entry.Path != nullptr) {
      EXPECT_EQ(Wide(Path), Entry.Path);
    } else {
      EXPECT_EQ(Path, nullptr);
    }
  }
}

TEST_F(DiagText, TextFieldsAreReadAndWrittenWithinTheirRecord)
{
  // A record whose upload user fills its field without a terminator, and
  // whose password field follows at an odd offset.
  ZR_REMOTE_DIAGNOSTICS_SETTINGS Settings;
  ZR_REMOTE_DIAGNOSTICS_SETTINGS Zero = {};
  Settings = Zero;
  UINT8 *User = Diag::FieldAt(&Settings, OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, UploadUser));
  for (UINTN Index = 0; Index < 256; Index++) {
    User[2 * Index] = 'u';
  }
  UINT8 *Password = Diag::FieldAt(&Settings, OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, UploadPassword));
  Password[0] = 'p';
  EXPECT_EQ(Diag::FieldLength(User, 256), 256u);
  EXPECT_EQ(Wide(Diag::FieldCopy(User, 256)), std::u16string(256, u'u'));

  std::u16string Long(300, u'x');
  Diag::StoreField(User, 256, Zr::Host::Chars(Long));
  EXPECT_EQ(Diag::FieldLength(User, 256), 255u);
  EXPECT_EQ(User[2 * 255] | User[2 * 255 + 1], 0);
  EXPECT_EQ(Password[0], 'p') << "the next field is untouched";

  Diag::StoreField(User, 256, u"ab"_c16);
  EXPECT_EQ(Wide(Diag::FieldCopy(User, 256)), u"ab");
  EXPECT_EQ(User[2 * 200], 0) << "the rest of the field is cleared";
}

}  // namespace
