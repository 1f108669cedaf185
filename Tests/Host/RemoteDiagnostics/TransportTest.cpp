/** @file
  The transport: the upload URL with its login, the archive onto the volume
  and the log upload.
**/

#include "DiagFixture.h"

extern "C" {
#include <Protocol/TarReader.h>
}

namespace {

using DiagTest::DiagnosticsTest;
using DiagTest::FakeClient;

std::string UploadUrlOf(const ZR_REMOTE_DIAGNOSTICS_SETTINGS &Record, EFI_STATUS Expected = EFI_SUCCESS)
{
  ZR_REMOTE_DIAGNOSTICS_SETTINGS Copy = Record;
  CHAR8 *Url = nullptr;
  EXPECT_EQ(Diag::BuildUploadUrl(&Copy, &Url), Expected);
  std::string Text = (Url != nullptr) ? Url : "";
  if (Url != nullptr) {
    FreePool(Url);
  }
  return Text;
}

TEST_F(DiagnosticsTest, UploadUrlsCarryThePercentEncodedLogin)
{
  EXPECT_EQ(UploadUrlOf(Settings(u"ftp://10.0.2.2/logs")), "ftp://ftp:ftp@10.0.2.2/logs");
  EXPECT_EQ(UploadUrlOf(Settings(u"ftps://h/d")), "ftps://ftp:ftp@h/d");
  EXPECT_EQ(UploadUrlOf(Settings(u"https://h/up", u"j doe", u"p@ss")), "https://j%20doe:p%40ss@h/up");
  EXPECT_EQ(UploadUrlOf(Settings(u"ftp://h/d", u"user")), "ftp://user@h/d");
  EXPECT_EQ(UploadUrlOf(Settings(u"http://h/up")), "http://h/up");
  EXPECT_EQ(UploadUrlOf(Settings(u"smtp://m"), static_cast<EFI_STATUS>(0xC00000000001006DULL)), "");
  EXPECT_EQ(UploadUrlOf(Settings(u"")), "") << "a manual run without a URL uploads nothing";
  EXPECT_EQ(UploadUrlOf(Settings(u"http://h/\u00e9"), ZR_DIAG_STATUS_BAD_UPLOAD_URL), "");
  Diag::gAutomaticMode = TRUE;
  EXPECT_EQ(UploadUrlOf(Settings(u""), ZR_DIAG_STATUS_BAD_UPLOAD_URL), "");
}

TEST_F(DiagnosticsTest, TheAnonymousLoginIsABuildSetting)
{
  constexpr char16_t User[] = u"anonymous";
  constexpr char16_t Password[] = u"guest@";
  CopyMem(ZR_HOST_PCD(PcdDiagAnonymousFtpUser), User, sizeof(User));
  CopyMem(ZR_HOST_PCD(PcdDiagAnonymousFtpPassword), Password, sizeof(Password));
  EXPECT_EQ(UploadUrlOf(Settings(u"ftp://h/d")), "ftp://anonymous:guest@@h/d");
}

TEST_F(DiagnosticsTest, UnterminatedFieldsAreReadWithinTheirRecord)
{
  // The user name fills its field; the password field that follows starts
  // with 'Z', which must not be read as more of the user name.
  ZR_REMOTE_DIAGNOSTICS_SETTINGS Record = Settings(u"https://h/up", std::u16string(256, u'u'), u"Z");
  std::string Url = UploadUrlOf(Record);
  EXPECT_EQ(Url, "https://" + std::string(256, 'u') + ":Z@h/up");
}

/// A TAR reader that hands out a fixed list of names.
struct FakeTarReader {
  static inline std::vector<std::string> Names;
  static EFI_STATUS EFIAPI Unpack(ZR_TAR_READER_PROTOCOL *, VOID *, UINTN, LIST_ENTRY *List, ZR_DIAG_PROGRESS Progress)
  {
    InitializeListHead(List);
    for (const std::string &Name : Names) {
      auto *Entry = static_cast<ZR_TAR_ENTRY *>(AllocateZeroPool(sizeof(ZR_TAR_ENTRY)));
      Entry->Name = static_cast<CHAR8 *>(AllocateCopyPool(Name.size() + 1, Name.c_str()));
      Entry->Size = Name.size();
      Entry->Data = AllocateCopyPool(Entry->Size, Name.data());
      InsertTailList(List, &Entry->Link);
    }
    Progress(Names.size(), Names.size(), nullptr, nullptr);
    return EFI_SUCCESS;
  }
  ZR_TAR_READER_PROTOCOL Protocol = {nullptr, Unpack};
};

EFI_STATUS EFIAPI NoProgress(UINTN, UINTN, VOID *, VOID *)
{
  return EFI_SUCCESS;
}

TEST_F(DiagnosticsTest, ArchiveEntriesGetTheirFoldersAndNeverClimbOut)
{
  FakeTarReader Reader;
  Fw().Install(gZrTarReaderProtocolGuid, &Reader.Protocol);
  auto &Volume = Fw().Files().AddVolume(u"RAMDISK");
  UINT8 Archive[1] = {0};

  FakeTarReader::Names = {"a/b/c.txt", "SysDiags.efi"};
  EXPECT_EQ(Diag::UnpackTarToVolume(&Volume.Protocol(), Archive, sizeof(Archive), NoProgress), EFI_SUCCESS);
  EXPECT_TRUE(Volume.Exists(u"a\\b"));
  ASSERT_TRUE(Volume.File(u"a\\b\\c.txt").has_value());
  EXPECT_EQ(Volume.File(u"a\\b\\c.txt")->size(), 9u);
  EXPECT_TRUE(Volume.Exists(u"SysDiags.efi"));

  FakeTarReader::Names = {"first.txt", "logs/../../evil.efi"};
  EXPECT_EQ(Diag::UnpackTarToVolume(&Volume.Protocol(), Archive, sizeof(Archive), NoProgress), EFI_SECURITY_VIOLATION);
  EXPECT_FALSE(Volume.Exists(u"first.txt")) << "nothing of such an archive is written";
  EXPECT_EQ(Diag::UnpackTarToVolume(&Volume.Protocol(), nullptr, 0, NoProgress), EFI_INVALID_PARAMETER);
}

TEST_F(DiagnosticsTest, LogsGoIntoTheFtpDirectoryUnderTheirMachineNames)
{
  FakeClient Client;
  Fw().Install(gZrNetworkClientProtocolGuid, &Client.Protocol);
  auto &Volume = Fw().Files().AddVolume(u"RAMDISK");
  Volume.PutFile(u"SystemDiags.log", "log text");
  Volume.PutFile(u"SystemDiags-UNKNOWNSERIAL.html", "<html/>");
  CHAR8 Url[] = "ftp://u:secret@h/logs";
  EXPECT_EQ(Diag::UploadLogFiles(&Volume.Protocol(), Url, NoProgress), EFI_SUCCESS);
  ASSERT_EQ(FakeClient::Uploads.size(), 2u);
  const std::string Stamp = "_UNKNOWNSKU_2026-03-04T050000Z.log";
  EXPECT_EQ(FakeClient::Uploads[0].Name, "UNKNOWNSERIAL_SystemDiags-UNKNOWNSERIAL.html" + Stamp);
  EXPECT_EQ(FakeClient::Uploads[0].Url, "ftp://u:secret@h/logs/" + FakeClient::Uploads[0].Name);
  EXPECT_EQ(FakeClient::Uploads[0].Data, "<html/>");
  EXPECT_FALSE(FakeClient::Uploads[0].ToUrl);
  EXPECT_EQ(FakeClient::Uploads[1].Name, "UNKNOWNSERIAL_SystemDiags.log" + Stamp);

  // Another scheme: every file goes to the URL itself.
  CHAR8 Http[] = "https://h/up";
  FakeClient::Uploads.clear();
  EXPECT_EQ(Diag::UploadLogFiles(&Volume.Protocol(), Http, NoProgress), EFI_SUCCESS);
  ASSERT_EQ(FakeClient::Uploads.size(), 2u);
  EXPECT_EQ(FakeClient::Uploads[1].Url, "https://h/up");
  EXPECT_TRUE(FakeClient::Uploads[1].ToUrl);
  EXPECT_EQ(Fw().DebugLog().find("secret"), std::string::npos);
}

TEST_F(DiagnosticsTest, MissingLogsAndUnreadableLogsAreToldApart)
{
  FakeClient Client;
  Fw().Install(gZrNetworkClientProtocolGuid, &Client.Protocol);
  auto &Volume = Fw().Files().AddVolume(u"RAMDISK");
  CHAR8 Url[] = "ftp://h/logs";
  EXPECT_EQ(Diag::UploadLogFiles(&Volume.Protocol(), Url, NoProgress), ZR_DIAG_STATUS_NO_LOGS);

  Volume.PutFile(u"SystemDiagsCeeHistory.log", "history");
  Fw().Fail({"File.Read", EFI_DEVICE_ERROR});
  EXPECT_EQ(Diag::UploadLogFiles(&Volume.Protocol(), Url, NoProgress), EFI_BAD_BUFFER_SIZE)
    << "a log that is there but cannot be read is not 'no logs'";
  EXPECT_TRUE(FakeClient::Uploads.empty());
}

}  // namespace
