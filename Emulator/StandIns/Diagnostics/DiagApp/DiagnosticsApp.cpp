/** @file
  A small stand-in for the hardware diagnostics application, started from
  the RAM disk of a diagnostics run: it reads its test list (SysDiags.cfg,
  one test a line), "runs" each test and writes the log files beside itself,
  the factory set when started with " /factory". It draws nothing: the
  screen belongs to the run's progress box or to setup.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <IndustryStandard/SmBios.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/SimpleFileSystem.h>
#include <Protocol/Smbios.h>
}

namespace {

constexpr UINTN kTextMax = 4096;
constexpr UINTN kConfigMax = 2048;
constexpr UINTN kSerialMax = 64;

/// A file of the volume, closed when it goes.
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
  EFI_FILE_PROTOCOL *Get() const { return mFile; }

private:
  EFI_FILE_PROTOCOL *mFile = nullptr;
};

CHAR16 *Wide(const char16_t *Text)
{
  return reinterpret_cast<CHAR16 *>(const_cast<char16_t *>(Text));
}

/// The SMBIOS system serial number, "NOSERIAL" when there is none.
VOID ReadSerial(CHAR8 *Serial)
{
  AsciiStrCpyS(Serial, kSerialMax, "NOSERIAL");
  EFI_SMBIOS_PROTOCOL *Smbios = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiSmbiosProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Smbios)))) {
    return;
  }
  EFI_SMBIOS_HANDLE Handle = SMBIOS_HANDLE_PI_RESERVED;
  EFI_SMBIOS_TYPE Type = EFI_SMBIOS_TYPE_SYSTEM_INFORMATION;
  EFI_SMBIOS_TABLE_HEADER *Record = nullptr;
  if (EFI_ERROR(Smbios->GetNext(Smbios, &Handle, &Type, &Record, nullptr)) || (Record == nullptr) ||
      (Record->Length <= OFFSET_OF(SMBIOS_TABLE_TYPE1, SerialNumber))) {
    return;
  }
  UINT8 Number = reinterpret_cast<const SMBIOS_TABLE_TYPE1 *>(Record)->SerialNumber;
  const CHAR8 *Text = reinterpret_cast<const CHAR8 *>(Record) + Record->Length;
  for (UINT8 Index = 1; (Number != 0) && (*Text != 0); Index++) {
    if (Index == Number) {
      AsciiStrnCpyS(Serial, kSerialMax, Text, kSerialMax - 1);
      return;
    }
    Text += AsciiStrLen(Text) + 1;
  }
}

/// The test list; one name a line, at most kConfigMax bytes.
VOID ReadTests(EFI_FILE_PROTOCOL *Root, CHAR8 *Tests)
{
  AsciiStrCpyS(Tests, kConfigMax, "memory\n");
  OpenedFile Config;
  if (EFI_ERROR(Root->Open(Root, Config.Slot(), Wide(u"\\SysDiags.cfg"), EFI_FILE_MODE_READ, 0))) {
    return;
  }
  UINTN Size = kConfigMax - 1;
  if (!EFI_ERROR(Config.Get()->Read(Config.Get(), &Size, Tests))) {
    Tests[Size] = '\0';
  }
}

EFI_STATUS WriteLog(EFI_FILE_PROTOCOL *Root, const CHAR16 *Name, const CHAR8 *Text)
{
  OpenedFile File;
  EFI_STATUS Status = Root->Open(Root, File.Slot(), const_cast<CHAR16 *>(Name),
                                 EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINTN Size = AsciiStrLen(Text);
  return File.Get()->Write(File.Get(), &Size, const_cast<CHAR8 *>(Text));
}

/// "Line" formatted once per test, each test name as its %a (PrintLib ends
/// its lines with CR LF, as the fixed texts do).
VOID PerTest(const CHAR8 *Tests, const CHAR8 *Line, CHAR8 *Out)
{
  for (const CHAR8 *Start = Tests; *Start != '\0';) {
    const CHAR8 *End = Start;
    while ((*End != '\0') && (*End != '\n') && (*End != '\r')) {
      End++;
    }
    if (End != Start) {
      CHAR8 Name[64];
      AsciiStrnCpyS(Name, sizeof(Name), Start, MIN(static_cast<UINTN>(End - Start), sizeof(Name) - 1));
      UINTN Used = AsciiStrLen(Out);
      AsciiSPrint(Out + Used, kTextMax - Used, Line, Name);
    }
    Start = (*End == '\0') ? End : End + 1;
  }
}

}  // namespace

extern "C" EFI_STATUS EFIAPI DiagnosticsAppMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *)
{
  EFI_LOADED_IMAGE_PROTOCOL *Self = nullptr;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Fs = nullptr;
  EFI_STATUS Status = gBS->HandleProtocol(ImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Self));
  if (!EFI_ERROR(Status)) {
    Status = gBS->HandleProtocol(Self->DeviceHandle, &gEfiSimpleFileSystemProtocolGuid, reinterpret_cast<VOID **>(&Fs));
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  OpenedFile Root;
  if (EFI_ERROR(Status = Fs->OpenVolume(Fs, Root.Slot()))) {
    return Status;
  }
  const BOOLEAN Factory = (Self->LoadOptions != nullptr) && (Self->LoadOptionsSize >= sizeof(u" /factory")) &&
                          (CompareMem(Self->LoadOptions, u" /factory", sizeof(u" /factory")) == 0);
  CHAR8 Serial[kSerialMax];
  ReadSerial(Serial);
  static CHAR8 Tests[kConfigMax];
  ReadTests(Root.Get(), Tests);
  static CHAR8 Text[kTextMax];

  struct Log {
    const char16_t *Name;
    const CHAR8 *Header;
    const CHAR8 *Line;
  };
  static constexpr Log kUserLogs[] = {
    {nullptr, "<html><body><h1>System diagnostics</h1><ul>\r\n", "<li>%a: passed</li>\n"},
    {u"SystemDiagsCeeHistory.log", "corrected errors: 0\r\n", ""},
    {u"SystemDiags.log", "", "%a=passed\n"},
  };
  static constexpr Log kFactoryLogs[] = {
    {u"\\Logs\\factory.csv", "test,result\r\n", "%a,passed\n"},
    {u"SystemDiagsCeeHistory.log", "corrected errors: 0\r\n", ""},
    {u"SystemDiags.log", "", "%a=passed\n"},
    {u"SystemCheckDataCollect.log", "collected: smbios\r\n", ""},
    {u"SystemCheck.log", "", "check %a: ok\n"},
  };
  if (Factory) {
    // Folders are not made by the file system itself.
    OpenedFile Folder;
    Root.Get()->Open(Root.Get(), Folder.Slot(), Wide(u"\\Logs"),
                     EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, EFI_FILE_DIRECTORY);
  }
  UINTN Written = 0;
  for (const Log &Entry : Factory ? Zr::Span<const Log>(kFactoryLogs) : Zr::Span<const Log>(kUserLogs)) {
    CHAR16 Html[96];
    const CHAR16 *Name = Wide(Entry.Name);
    if (Entry.Name == nullptr) {
      UnicodeSPrint(Html, sizeof(Html), Wide(u"SystemDiags-%a.html"), Serial);
      Name = Html;
    }
    AsciiStrCpyS(Text, kTextMax, Entry.Header);
    PerTest(Tests, Entry.Line, Text);
    if (Entry.Name == nullptr) {
      AsciiStrCatS(Text, kTextMax, "</ul></body></html>\r\n");
    }
    if (!EFI_ERROR(WriteLog(Root.Get(), Name, Text))) {
      Written++;
    }
  }
  DEBUG((DEBUG_INFO, "ZR-DIAGAPP %a mode wrote %u log files\n", Factory ? "factory" : "user", Written));
  return EFI_SUCCESS;
}
