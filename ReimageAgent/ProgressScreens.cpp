/** @file
  The progress box of the transfers and the error dialog of a failed run,
  with the texts of the result codes.
**/

#include <Zr/Pool.h>

#include "ReimageAgent.h"
#include "ReimageAgentStrings.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/TimerLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/NetworkClient.h>
}

namespace Recovery {
namespace {

constexpr UINTN kTextBufferSize = 512;
constexpr UINTN kDotCycle = 4;

/// The code to text table of the system's own results.
struct StatusText {
  EFI_STATUS Code;
  EFI_STRING_ID Text;
};

constexpr StatusText kRecoveryStatusTexts[] = {
  {0xC300000000000001ULL, Text::kUrlNotConfigured},
  {0xC300000000000002ULL, Text::kConfigUrlNotConfigured},
  {0xC300000000000003ULL, Text::kNoRamDisk},
  {0xC300000000000004ULL, Text::kNoInstallFiles},
  {0xC300000000000005ULL, Text::kNoBoot},
  {0xC300000000000006ULL, Text::kBadUrl},
  {0xC300000000000007ULL, Text::kBadSignature},
  {0xC300000000000008ULL, Text::kBadHash},
  {0xC300000000000009ULL, Text::kSaveError},
  {0xC30000000000000AULL, Text::kReadError},
  {0xC30000000000000BULL, Text::kDownloadError},
  {0xC30000000000000CULL, Text::kBadSize},
  {0xC30000000000000DULL, Text::kTransferTimeout},
  {0xC30000000000000EULL, Text::kCopyError},
  {0xC30000000000000FULL, Text::kNoValidManifest},
  {0xC300000000000010ULL, Text::kNoSource},
  {0xC300000000000011ULL, Text::kLocalLaunchFailed},
  {0xC300000000000012ULL, Text::kDownloadAttemptsUsed},
};

/// Texts cached for one transfer.
struct ProgressTexts {
  CHAR16 *Title;
  CHAR16 *Heading;
  CHAR16 *Waiting;
  CHAR16 *Verb;
};

constinit ProgressTexts gTexts = {};
constinit UINT64 gLastSecond = MAX_UINT64;
constinit UINT8 gLastPercent = MAX_UINT8;
constinit UINTN gDots = 0;
constinit UINT32 gMode = kSourceNetwork;
constinit CHAR16 *gFileName = nullptr;

VOID FreeTexts()
{
  CHAR16 **Texts[] = {&gTexts.Title, &gTexts.Heading, &gTexts.Waiting, &gTexts.Verb};
  for (CHAR16 **Text : Texts) {
    FreeAndNull(reinterpret_cast<VOID **>(Text));
  }
}

VOID LoadTexts()
{
  if (gTexts.Title == nullptr) {
    gTexts.Title = GetModuleString(Text::kProgressTitle);
  }
  if (gTexts.Heading == nullptr) {
    EFI_STRING_ID Heading = (gMode == kSourceNetwork)    ? Text::kHeadingNetwork
                            : (gMode == kSourceEmbedded) ? Text::kHeadingEmbedded
                                                         : Text::kHeadingLocal;
    gTexts.Heading = GetModuleString(Heading);
  }
  if (gTexts.Waiting == nullptr) {
    gTexts.Waiting = GetModuleString(Text::kWaiting);
  }
  if (gTexts.Verb == nullptr) {
    gTexts.Verb = GetModuleString((gMode == kSourceNetwork) ? Text::kVerbDownloading : Text::kVerbCopying);
  }
}

CONST CHAR16 *OrEmpty(CONST CHAR16 *Text)
{
  return (Text != nullptr) ? Text : u""_c16;
}

UINT64 CurrentSecond()
{
  UINT64 Frequency = GetPerformanceCounterProperties(nullptr, nullptr);
  return (Frequency == 0) ? 0 : DivU64x64Remainder(GetPerformanceCounter(), Frequency, nullptr);
}

/// A new pool string formatted from the module string Format.
CHAR16 *EFIAPI FormatModuleString(EFI_STRING_ID Format, ...)
{
  Zr::PoolPtr<CHAR16> Pattern(GetModuleString(Format));
  if (!Pattern) {
    return nullptr;
  }
  auto *Out = static_cast<CHAR16 *>(AllocateZeroPool(kTextBufferSize));
  if (Out != nullptr) {
    VA_LIST Arguments;
    VA_START(Arguments, Format);
    UnicodeVSPrint(Out, kTextBufferSize, Pattern.Get(), Arguments);
    VA_END(Arguments);
  }
  return Out;
}

CHAR16 *NetworkErrorText(EFI_STATUS Code)
{
  auto *Client = Locate<ZR_NETWORK_CLIENT_PROTOCOL>(&gZrNetworkClientProtocolGuid);
  if (Client == nullptr) {
    return nullptr;
  }
  CHAR16 *Text = nullptr;
  return EFI_ERROR(Client->GetNetworkErrorText(Code, &Text)) ? nullptr : Text;
}

}  // namespace

VOID SetTransferSubject(UINT32 Mode, CONST CHAR16 *FileName)
{
  if (Mode != gMode) {
    // The heading and the verb depend on the mode.
    FreeTexts();
  }
  gMode = Mode;
  FreeAndNull(reinterpret_cast<VOID **>(&gFileName));
  if (FileName != nullptr) {
    gFileName = static_cast<CHAR16 *>(AllocateCopyPool(StrSize(FileName), FileName));
  }
}

CONST CHAR16 *CurrentFileName()
{
  return OrEmpty(gFileName);
}

extern "C" EFI_STATUS EFIAPI ReportTransferProgress(UINT64 Total, UINT64 Done)
{
  UINT8 Percent = (Total == 0) ? 0 : static_cast<UINT8>(DivU64x64Remainder(MultU64x32(Done, 100), Total, nullptr));
  UINT64 Second = CurrentSecond();
  if ((Second == gLastSecond) && (Percent == gLastPercent)) {
    return EFI_SUCCESS;
  }
  LoadTexts();

  Zr::PoolPtr<CHAR16> Heading(
    static_cast<CHAR16 *>(AllocateCopyPool(StrSize(OrEmpty(gTexts.Heading)), OrEmpty(gTexts.Heading))));
  Zr::PoolPtr<CHAR16> Waiting = Zr::AllocateZeroed<CHAR16>(kTextBufferSize / sizeof(CHAR16));
  Zr::PoolPtr<CHAR16> Action = Zr::AllocateZeroed<CHAR16>(kTextBufferSize / sizeof(CHAR16));
  if (!Heading || !Waiting || !Action) {
    return EFI_OUT_OF_RESOURCES;
  }
  StrCpyS(Waiting.Get(), kTextBufferSize / sizeof(CHAR16), OrEmpty(gTexts.Waiting));
  for (UINTN Dot = 0; Dot < gDots; Dot++) {
    StrCatS(Waiting.Get(), kTextBufferSize / sizeof(CHAR16), u"."_c16);
  }
  if (Second != gLastSecond) {
    gDots = (gDots + 1) % kDotCycle;
  }
  if (gFileName != nullptr) {
    UnicodeSPrint(Action.Get(), kTextBufferSize, u"%s \"%s\" (%d%%)"_c16, OrEmpty(gTexts.Verb), gFileName, Percent);
  } else {
    UnicodeSPrint(Action.Get(), kTextBufferSize, u"%s (%d%%)"_c16, OrEmpty(gTexts.Verb), Percent);
  }
  CHAR16 *Lines[] = {Heading.Get(), Waiting.Get(), Action.Get()};
  EFI_STATUS Status = ShowProgress(MutableText(OrEmpty(gTexts.Title)), Lines, Percent);
  gLastSecond = Second;
  gLastPercent = Percent;
  if (Done == Total) {
    FreeTexts();
  }
  return Status;
}

CHAR16 *GetErrorText(EFI_STATUS Code)
{
  Zr::PoolPtr<CHAR16> Detail;
  if (Code == EFI_SUCCESS) {
    Detail.Reset(GetModuleString(Text::kSuccess));
  } else if (Code == EFI_UNSUPPORTED) {
    Detail.Reset(GetModuleString(Text::kNbpOnly));
  } else if (Code == EFI_ABORTED) {
    Detail.Reset(GetModuleString(Text::kCanceledByUser));
  } else if ((Code & kRecoveryStatusPrefix) == kRecoveryStatusPrefix) {
    for (CONST StatusText &Row : kRecoveryStatusTexts) {
      if (Row.Code == Code) {
        Detail.Reset(GetModuleString(Row.Text));
      }
    }
    if (!Detail) {
      Detail.Reset(FormatModuleString(Text::kUnknownCode, Code));
    }
  } else if ((Code & ZR_NET_STATUS_PREFIX) == ZR_NET_STATUS_PREFIX) {
    Detail.Reset(NetworkErrorText(Code));
  }
  if (!Detail) {
    Detail.Reset(FormatModuleString(Text::kInternalError, Code));
  }
  return FormatModuleString(Text::kExecutionStatus, OrEmpty(Detail.Get()));
}

VOID ShowRecoveryError(EFI_STATUS Code, UINT32 Type)
{
  Zr::PoolPtr<CHAR16> Title(GetModuleString(Text::kFailedTitle));
  Zr::PoolPtr<CHAR16> Status(GetErrorText(Code));
  Zr::PoolPtr<CHAR16> File;
  Zr::PoolPtr<CHAR16> Choice;
  CHAR16 *Lines[3] = {MutableText(OrEmpty(Status.Get()))};
  UINTN Count = 1;
  if ((Code >= kStatusBadFileHash) && (Code <= kStatusCopyFailedLast)) {
    File = Zr::AllocateZeroed<CHAR16>(kTextBufferSize / sizeof(CHAR16));
    if (File) {
      UnicodeSPrint(File.Get(), kTextBufferSize, u"%s%s"_c16, u"File: "_c16, CurrentFileName());
      Lines[Count++] = File.Get();
    }
  }
  UINT64 Selection = 0;
  if (Code == kStatusDownloadAttemptsUsed) {
    Choice.Reset(GetModuleString(Text::kOkOrCancel));
    Lines[Count++] = MutableText(OrEmpty(Choice.Get()));
    EFI_STATUS Shown = ShowButtonMaskDialog(MutableText(OrEmpty(Title.Get())), Lines, Count,
                                            ZR_BUTTON_OK | ZR_BUTTON_CANCEL, &Selection);
    if (!EFI_ERROR(Shown) && (Selection == ZR_BUTTON_CANCEL)) {
      CancelRecovery(Type);
    }
    return;
  }
  ShowButtonMaskDialog(MutableText(OrEmpty(Title.Get())), Lines, Count, ZR_BUTTON_OK, &Selection);
}

}  // namespace Recovery
