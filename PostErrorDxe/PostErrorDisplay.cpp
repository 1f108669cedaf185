/** @file
  The POST-error dialogs of both phases: one dialog per error class of a
  type, then what the type asks for (wait, continue, power off, reset or halt).
**/

#include "PostError.h"

#include <Zr/Pool.h>
#include <Zr/Scopes.h>
#include <Zr/Tpl.h>

extern "C" {
#include <Guid/ZrFactoryVariables.h>
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseLib.h>
#include <Library/IoLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/AudioAlert.h>
#include <Protocol/DialogService.h>
#include <Protocol/InteractiveMode.h>
#include <Protocol/PlatformAction.h>
}

namespace PostError {
namespace {

constexpr UINTN kLineSlots = 25;  // 24 lines and the NULL end
constexpr UINTN kMaxLines = kLineSlots - 1;
constexpr UINT32 kTimeoutMs = 15000;
constexpr UINT8 kRtcIndexPort = 0x70;
constexpr UINT8 kRtcDataPort = 0x71;
constexpr UINT8 kRtcRegisterB = 0x0E;  // the platform reads bit 1 on the next boot
constexpr UINT8 kDiagnosticsRequest = BIT1;
constexpr UINTN kFactoryInteractiveFlag = 19;
constexpr UINT32 kModeDialogs = 2;
constexpr UINT32 kModeNormal = 1;

template <typename T>
T *Locate(EFI_GUID *Guid)
{
  VOID *Interface = nullptr;
  return EFI_ERROR(gBS->LocateProtocol(Guid, nullptr, &Interface)) ? nullptr : static_cast<T *>(Interface);
}

/// The lines of one dialog, each a pool string.
class DialogLines {
public:
  ~DialogLines()
  {
    for (UINTN Index = 0; Index < mCount; Index++) {
      FreePool(mTexts[Index]);
    }
  }
  VOID Append(CONST CHAR16 *Text) { mCount += AppendTextLines(Text, mTexts, mCount, kMaxLines); }

  /// The NULL-terminated line list the dialog service takes.
  ZR_DIALOG_LINE_ENTRY **Entries()
  {
    for (UINTN Index = 0; Index < mCount; Index++) {
      mEntries[Index] = {0, 0, mTexts[Index]};
      mPointers[Index] = &mEntries[Index];
    }
    mPointers[mCount] = nullptr;
    return mPointers;
  }

private:
  CHAR16 *mTexts[kMaxLines] = {};
  ZR_DIALOG_LINE_ENTRY mEntries[kMaxLines] = {};
  ZR_DIALOG_LINE_ENTRY *mPointers[kLineSlots] = {};
  UINTN mCount = 0;
};

struct ErrorTexts {
  Zr::PoolPtr<CHAR16> Description;
  Zr::PoolPtr<CHAR16> Item;
  Zr::PoolPtr<CHAR16> Footer;
};

ErrorTexts TextsOf(UINT32 Value, BOOLEAN Full)
{
  ErrorTexts Texts;
  if (HasText(Value)) {
    LookupErrorMessage(Value, nullptr, Full ? Texts.Description.Slot() : nullptr, Texts.Item.Slot(),
                       Full ? Texts.Footer.Slot() : nullptr);
  }
  return Texts;
}

BOOLEAN AudioAlertWanted()
{
  ZR_AUDIO_ALERT Alert = {};
  UINTN Size = sizeof(Alert);
  return !EFI_ERROR(
           gRT->GetVariable(MutableText(u"ZR_AudioAlert"_c16), &gZrSetupVariableGuid, nullptr, &Size, &Alert)) &&
         (Size == sizeof(Alert)) && (Alert.Enabled != 0) && (Alert.PasswordFeedback != 0);
}

VOID RequestDiagnostics()
{
  IoWrite8(kRtcIndexPort, kRtcRegisterB);
  UINT8 Value = IoRead8(kRtcDataPort);
  IoWrite8(kRtcIndexPort, kRtcRegisterB);
  IoWrite8(kRtcDataPort, static_cast<UINT8>(Value | kDiagnosticsRequest));
}

VOID ActOnType(UINT32 Type)
{
  switch (Type) {
  case ZR_ERROR_TYPE_MINOR: WaitForEnter(kTimeoutMs); break;
  case ZR_ERROR_TYPE_MAJOR:
  case ZR_ERROR_TYPE_PLATFORM_F302: WaitForEnter(0); break;
  case ZR_ERROR_TYPE_PLATFORM_F002:
    if (WaitForEnterOrF2()) {
      RequestDiagnostics();
    }
    break;
  case ZR_ERROR_TYPE_PLATFORM_F102:
    if (!WaitForEnter(kTimeoutMs)) {
      gRT->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
    }
    break;
  case ZR_ERROR_TYPE_UNCONTAINED:
    WaitForEnter(0);
    if (!PcdGetBool(PcdNoResetOnUncontainedError)) {
      gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
    }
    break;
  case ZR_ERROR_TYPE_UNRECOVERED: CpuDeadLoop(); break;  // the dialog stays
  case ZR_ERROR_TYPE_PLATFORM_F202:
    WaitForEnter(0);
    if (auto *Action = Locate<ZR_PLATFORM_ACTION_PROTOCOL>(&gZrPlatformActionProtocolGuid)) {
      Action->RunPostErrorAction();
    }
    break;
  default: break;
  }
}

VOID ShowReportsOfType(LIST_ENTRY *List, UINT32 Type)
{
  if (List == nullptr) {
    return;
  }
  for (LIST_ENTRY *Link = GetFirstNode(List); !IsNull(List, Link); Link = GetNextNode(List, Link)) {
    auto *Node = BASE_CR(Link, ErrorReportNode, Link);
    if (Node->Shown) {
      continue;
    }
    auto *Dialogs = Locate<ZR_DIALOG_SERVICE_PROTOCOL>(&gZrDialogServiceProtocolGuid);
    if (Dialogs == nullptr) {
      return;  // nothing shown, so nothing waited for or done
    }
    DialogLines Lines;
    ErrorTexts Texts = TextsOf(Node->Value, TRUE);
    Lines.Append(Texts.Description.Get());
    Lines.Append(Texts.Item.Get());
    // The other reports of its class share the dialog with their items.
    for (LIST_ENTRY *Later = GetNextNode(List, Link); !IsNull(List, Later); Later = GetNextNode(List, Later)) {
      auto *Other = BASE_CR(Later, ErrorReportNode, Link);
      if (!Other->Shown && (ClassOf(Other->Value) == ClassOf(Node->Value))) {
        Lines.Append(TextsOf(Other->Value, FALSE).Item.Get());
        Other->Shown = 1;
      }
    }
    Node->Shown = 1;
    Lines.Append(Texts.Footer.Get());

    Zr::PoolPtr<CHAR16> Title(ModuleString(STRING_TOKEN(STR_DIALOG_TITLE), nullptr));
    auto *Alert = Locate<ZR_AUDIO_ALERT_PROTOCOL>(&gZrAudioAlertProtocolGuid);
    if ((Alert != nullptr) && AudioAlertWanted()) {
      Alert->PlayAlert(Alert);
    }
    Dialogs->ShowDialog(Title ? Title.Get() : MutableText(u""_c16), 0, Lines.Entries(), nullptr);
    ActOnType(Type);
  }
}

BOOLEAN FactoryInteractiveFlag()
{
  ZR_FACTORY_CONFIG_FLAGS Flags = {};
  UINTN Size = sizeof(Flags);
  return !EFI_ERROR(
           gRT->GetVariable(MutableText(u"FactoryConfigFlags"_c16), &gZrFactoryConfigGuid, nullptr, &Size, &Flags)) &&
         (Size > kFactoryInteractiveFlag) && (Flags.Flag[kFactoryInteractiveFlag] != 0);
}

VOID SetInteractiveMode(UINT32 Mode)
{
  if (auto *Interactive = Locate<ZR_INTERACTIVE_MODE_PROTOCOL>(&gZrInteractiveModeProtocolGuid)) {
    Interactive->SetInteractiveMode(&Mode);
  }
}

/// The dialogs of the given types, inside the console bracket and the
/// interactive mode of the factory.
template <UINTN N>
VOID ShowTypes(ReportLists &Lists, const UINT32 (&Types)[N])
{
  Zr::ConsoleDialogScope Console;
  BOOLEAN ModeSwitched = FactoryInteractiveFlag() && PcdGetBool(PcdInteractiveModeSwitch);
  if (ModeSwitched) {
    SetInteractiveMode(kModeDialogs);
  }
  PcdSetBoolS(PcdPostDialogActive, TRUE);
  for (UINT32 Type : Types) {
    ShowReportsOfType(ListOfType(Lists, Type), Type);
  }
  PcdSetBoolS(PcdPostDialogActive, FALSE);
  if (ModeSwitched) {
    SetInteractiveMode(kModeNormal);
  }
}

VOID CollectAll(ReportLists &Lists)
{
  CollectHobReports(Lists);
  CollectDxeReports(Lists);
  CollectSmmReports(Lists);
}

}  // namespace

VOID ShowPostErrorsMain()
{
  ReportLists *Lists = HasErrorReports() ? CreateReportLists(FALSE) : nullptr;
  if (Lists == nullptr) {
    if (ManufacturingLogExists()) {
      UINT32 NoCodes[ZR_MFG_ERROR_LOG_ENTRIES] = {};
      PublishManufacturingLog(NoCodes);  // republishes the stored log
    }
    return;
  }
  CollectAll(*Lists);
  if (InManufacturingMode()) {
    UINT32 Codes[ZR_MFG_ERROR_LOG_ENTRIES] = {};
    UINTN Used = 0;
    for (UINT32 Type : kRecordOrder) {
      if (Type != ZR_ERROR_TYPE_PLATFORM_F302) {
        CollectLogCodes(ListOfType(*Lists, Type), Codes, Used);
      }
    }
    PublishManufacturingLog(Codes);
  } else {
    constexpr UINT32 kMainTypes[] = {ZR_ERROR_TYPE_MINOR,         ZR_ERROR_TYPE_MAJOR,
                                     ZR_ERROR_TYPE_PLATFORM_F002, ZR_ERROR_TYPE_PLATFORM_F102,
                                     ZR_ERROR_TYPE_UNCONTAINED,   ZR_ERROR_TYPE_UNRECOVERED};
    ShowTypes(*Lists, kMainTypes);
  }
  for (UINT32 Type : kRecordOrder) {
    AppendReportsToTextBuffer(ListOfType(*Lists, Type));
  }
  FreeReportLists(Lists);
}

VOID ShowPostErrorsDeferred()
{
  {
    Zr::ApplicationTplScope Application;  // lets pending console work run once
  }
  if (!HasErrorReports()) {
    return;
  }
  ReportLists *Lists = CreateReportLists(TRUE);
  if (Lists == nullptr) {
    return;
  }
  CollectAll(*Lists);
  if (!InManufacturingMode()) {
    constexpr UINT32 kDeferredTypes[] = {ZR_ERROR_TYPE_PLATFORM_F202, ZR_ERROR_TYPE_PLATFORM_F302};
    ShowTypes(*Lists, kDeferredTypes);
  }
  FreeReportLists(Lists);
}

}  // namespace PostError
