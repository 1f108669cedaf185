/** @file
  Library probe: whole-file writes and reads on the scenario's FAT volume.
**/

#include "Probe.h"
#include <Zr/Pool.h>
#include <Zr/Scopes.h>

extern "C" {
#include <Guid/FileSystemVolumeLabelInfo.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
}

namespace Zr::Probe {
namespace {

constexpr char16_t kVolumeLabel[] = u"ZRPROBE";
constexpr char16_t kWrittenFile[] = u"\\probe-written.txt";
constexpr char16_t kScenarioFile[] = u"\\hello.txt";
constexpr CHAR8 kWrittenText[] = "Written by the library probe through WriteFileToVolume.\r\n";

BOOLEAN HasLabel(EFI_FILE_PROTOCOL *Root, CONST CHAR16 *Wanted)
{
  UINTN Size = 0;
  if (Root->GetInfo(Root, &gEfiFileSystemVolumeLabelInfoIdGuid, &Size, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return FALSE;
  }
  PoolPtr<UINT8> Info = AllocateZeroed<UINT8>(Size + sizeof(CHAR16));  // room for a NUL the volume may omit
  if (!Info || EFI_ERROR(Root->GetInfo(Root, &gEfiFileSystemVolumeLabelInfoIdGuid, &Size, Info.Get()))) {
    return FALSE;
  }
  return StrCmp(reinterpret_cast<CONST CHAR16 *>(Info.Get()), Wanted) == 0;
}

/// The root of the first volume labelled Label, or an empty handle.
FileHandle FindVolume(CONST CHAR16 *Label)
{
  UINTN Count = 0;
  PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(
        gBS->LocateHandleBuffer(ByProtocol, &gEfiSimpleFileSystemProtocolGuid, nullptr, &Count, Handles.Slot()))) {
    return FileHandle();
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    FileHandle Root(OpenRootDirectory(Handles[Index]));
    if (Root && HasLabel(Root.Get(), Label)) {
      return Root;
    }
  }
  return FileHandle();
}

VOID ConnectEverything()
{
  UINTN Count = 0;
  PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(gBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &Count, Handles.Slot()))) {
    return;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    gBS->ConnectController(Handles[Index], nullptr, nullptr, TRUE);
  }
}

/// The boot manager may have connected only the boot devices: when the
/// volume is not there yet, connect everything and look again.
FileHandle FindProbeVolume(CONST CHAR16 *Label)
{
  FileHandle Root = FindVolume(Label);
  if (Root) {
    return Root;
  }
  ConnectEverything();
  return FindVolume(Label);
}

}  // namespace

VOID CheckFiles(ProbeContext &Context, CheckResult &Result)
{
  (VOID) Context;
  CONST CHAR16 *Label = reinterpret_cast<CONST CHAR16 *>(kVolumeLabel);
  FileHandle Root = FindProbeVolume(Label);
  if (!Root) {
    Result.Set(FALSE, "no volume labelled ZRPROBE");
    return;
  }

  constexpr UINTN TextSize = sizeof(kWrittenText) - 1;
  CONST CHAR16 *Written = reinterpret_cast<CONST CHAR16 *>(kWrittenFile);
  EFI_STATUS Write = WriteFileToVolume(Root.Get(), Written, kWrittenText, TextSize);
  PoolPtr<UINT8> Back;
  UINTN BackSize = 0;
  EFI_STATUS Read = ReadFileToPool(Root.Get(), Written, Back.VoidSlot(), &BackSize, 0);
  BOOLEAN Same = !EFI_ERROR(Read) && BuffersEqual(Back.Get(), BackSize, kWrittenText, TextSize);

  // The ceiling: exactly the file's size passes, one byte less does not.
  CONST CHAR16 *Given = reinterpret_cast<CONST CHAR16 *>(kScenarioFile);
  PoolPtr<UINT8> Whole;
  UINTN WholeSize = 0;
  EFI_STATUS AtSize = ReadFileToPool(Root.Get(), Given, Whole.VoidSlot(), &WholeSize, 0);
  EFI_STATUS Ceiling = EFI_NOT_STARTED;
  EFI_STATUS Below = EFI_NOT_STARTED;
  if (!EFI_ERROR(AtSize) && (WholeSize > 1)) {
    PoolPtr<UINT8> Again;
    UINTN AgainSize = 0;
    Ceiling = ReadFileToPool(Root.Get(), Given, Again.VoidSlot(), &AgainSize, WholeSize);
    PoolPtr<UINT8> Cut;
    UINTN CutSize = 0;
    Below = ReadFileToPool(Root.Get(), Given, Cut.VoidSlot(), &CutSize, WholeSize - 1);
  }
  Result.Set(!EFI_ERROR(Write) && Same && (Ceiling == EFI_SUCCESS) && (Below == EFI_LOAD_ERROR),
             "write=%r read=%r same=%d given=%r size=%d ceiling=%r below=%r", Write, Read, Same, AtSize, WholeSize,
             Ceiling, Below);
}

}  // namespace Zr::Probe
