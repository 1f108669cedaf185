/** @file
  The fixture of the driver tests: the module's string package, records
  written as the setup variables, and small fakes of the platform's
  network client, TAR reader and launcher.
**/

#ifndef ZR_TEST_DIAG_FIXTURE_H_
#define ZR_TEST_DIAG_FIXTURE_H_

#include <FakeFirmware/FakeFirmware.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ZrTimeLib.h>
#include <Protocol/NetworkClient.h>
}
#include "DiagText.h"
#include "RemoteDiagRunner.h"

namespace DiagTest {

/// The package source as text: UTF-16 LE after its byte-order mark, else UTF-8.
inline std::u16string PackageSource()
{
  std::ifstream Uni(ZR_DIAG_STRINGS_UNI, std::ios::binary);
  std::string Bytes{std::istreambuf_iterator<char>(Uni), std::istreambuf_iterator<char>()};
  if ((Bytes.size() < 2) || (static_cast<UINT8>(Bytes[0]) != 0xFF) || (static_cast<UINT8>(Bytes[1]) != 0xFE)) {
    return Zr::Host::Utf16(Bytes);
  }
  std::u16string Text;
  for (size_t At = 2; At + 1 < Bytes.size(); At += 2) {
    Text.push_back(static_cast<char16_t>(static_cast<UINT8>(Bytes[At]) | (static_cast<UINT8>(Bytes[At + 1]) << 8)));
  }
  return Text;
}

/// The English texts of the module's package, in id order from 2.
inline std::vector<std::u16string> PackageTexts()
{
  std::vector<std::u16string> Texts = {u"English"};
  std::u16string Source = PackageSource();
  for (size_t Start = 0; Start < Source.size();) {
    size_t End = Source.find(u'\n', Start);
    std::u16string Line = Source.substr(Start, (End == std::u16string::npos) ? std::u16string::npos : End - Start);
    Start = (End == std::u16string::npos) ? Source.size() : End + 1;
    if (Line.rfind(u"#string ", 0) != 0) {
      continue;
    }
    size_t Open = Line.find(u'"', Line.find(u"en-US"));
    size_t Close = Line.rfind(u'"');
    Texts.push_back(Line.substr(Open + 1, Close - Open - 1));
  }
  return Texts;
}

struct Upload {
  std::string Name;
  std::string Url;
  std::string Data;
  BOOLEAN ToUrl;
};

/// The network client: downloads nothing, records uploads and option 6.
struct FakeClient {
  static inline std::vector<Upload> Uploads;
  static inline BOOLEAN ToUrl = FALSE;
  static inline EFI_STATUS UploadStatus = EFI_SUCCESS;

  static EFI_STATUS EFIAPI UploadFile(ZR_NETWORK_CLIENT_PROTOCOL *, CHAR8 *Name, CHAR8 *Url, VOID *Data, UINTN Size,
                                      ZR_TRANSFER_PROGRESS)
  {
    Uploads.push_back({Name, Url, std::string(static_cast<char *>(Data), Size), ToUrl});
    return UploadStatus;
  }
  static EFI_STATUS EFIAPI SetOption(ZR_NETWORK_CLIENT_PROTOCOL *, UINTN Option, VOID *Value)
  {
    if (Option == ZR_NET_OPTION_UPLOAD_TO_URL) {
      ToUrl = *static_cast<BOOLEAN *>(Value);
    }
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetOption(ZR_NETWORK_CLIENT_PROTOCOL *, UINTN, VOID *) { return EFI_NOT_FOUND; }

  ZR_NETWORK_CLIENT_PROTOCOL Protocol = {};
  FakeClient()
  {
    Uploads.clear();
    Protocol.UploadFile = UploadFile;
    Protocol.SetClientOption = SetOption;
    Protocol.GetClientOption = GetOption;
  }
};

class DiagnosticsTest : public Zr::Host::FirmwareTest {
protected:
  DiagnosticsTest()
  {
    Diag::gStrings = Fw().Hii().AddStrings(gZrRemoteDiagStringsGuid, {{"en-US", PackageTexts()}});
    Fw().SetPlatformLang("en-US");
    Diag::gAutomaticMode = FALSE;
    Diag::gMessageTimeout = 0;
    EFI_TIME Now = {};
    Now.Year = 2026;
    Now.Month = 3;
    Now.Day = 4;
    Now.Hour = 5;
    Now.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
    Fw().TimeBase() = Now;
  }

  UINT64 NowSeconds() { return EfiTimeToSeconds(&Fw().TimeBase()); }

  static VOID PutText(VOID *Field, std::u16string_view Text)
  {
    CopyMem(Field, Text.data(), Text.size() * sizeof(CHAR16));
  }

  ZR_REMOTE_DIAGNOSTICS_SETTINGS Settings(std::u16string_view UploadUrl = u"", std::u16string_view User = u"",
                                          std::u16string_view Password = u"")
  {
    ZR_REMOTE_DIAGNOSTICS_SETTINGS Record = {};
    PutText(Diag::FieldAt(&Record, OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, UploadUrl)), UploadUrl);
    PutText(Diag::FieldAt(&Record, OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, UploadUser)), User);
    PutText(Diag::FieldAt(&Record, OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, UploadPassword)), Password);
    return Record;
  }

  VOID StoreSettings(const ZR_REMOTE_DIAGNOSTICS_SETTINGS &Record, UINTN Size = sizeof(ZR_REMOTE_DIAGNOSTICS_SETTINGS))
  {
    Fw().PutVariable(u"ZrRemoteDiagnosticsSettings", gZrSetupVariableGuid, Diag::kNvBsRt, &Record, Size);
  }

  VOID StoreResult(UINT64 Status, UINT64 Time, std::u16string_view Text = u"",
                   UINTN Size = sizeof(ZR_REMOTE_DIAGNOSTICS_RESULT))
  {
    ZR_REMOTE_DIAGNOSTICS_RESULT Record = {};
    Record.Status = Status;
    Record.Time = Time;
    PutText(reinterpret_cast<UINT8 *>(&Record) + OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_RESULT, Text), Text);
    Fw().PutVariable(u"ZrRemoteDiagnosticsLastExecutionData", gZrSetupVariableGuid, Diag::kNvBsRt, &Record, Size);
  }

  ZR_REMOTE_DIAGNOSTICS_SETTINGS StoredSettings()
  {
    auto Stored = Fw().Variable(u"ZrRemoteDiagnosticsSettings", gZrSetupVariableGuid);
    EXPECT_TRUE(Stored.has_value());
    ZR_REMOTE_DIAGNOSTICS_SETTINGS Record = {};
    if (Stored && (Stored->Data.size() == sizeof(Record))) {
      CopyMem(&Record, Stored->Data.data(), sizeof(Record));
    }
    return Record;
  }
};

}  // namespace DiagTest

#endif
