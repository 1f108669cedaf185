/** @file
  The platform's dialog, confirmation and mode protocols, scripted by the
  test. Their members take no This, so they reach the fake through Fw().
**/

#include "Services.h"

#include <FakeFirmware/Platform.h>

namespace Zr::Host {
namespace {

FakePlatform &Plat()
{
  return Fw().Platform();
}

std::vector<std::u16string> LinesOf(ZR_DIALOG_LINE_ENTRY **Lines)
{
  std::vector<std::u16string> Texts;
  for (UINTN Index = 0; (Lines != nullptr) && (Lines[Index] != nullptr); Index++) {
    CHAR16 *Text = Lines[Index]->Text;  // packed member: read it out first
    Texts.push_back(Zr::Host::Text(Text));
  }
  return Texts;
}

std::vector<DialogButton> ButtonsOf(ZR_DIALOG_BUTTON_ENTRY **Buttons)
{
  std::vector<DialogButton> Entries;
  for (UINTN Index = 0; (Buttons != nullptr) && (Buttons[Index] != nullptr); Index++) {
    CHAR16 *Label = Buttons[Index]->Label;
    Entries.push_back({Text(Label), Buttons[Index]->Value});
  }
  return Entries;
}

DialogCall &Record(const char *Member, CHAR16 *Title)
{
  auto &Calls = Plat().DialogCalls();
  if (Calls.size() >= FakePlatform::kDialogCallLimit) {
    ZR_FAKE_FAULT("more than " << FakePlatform::kDialogCallLimit << " dialogs: product code keeps asking");
    throw Hang("product code keeps showing dialogs");
  }
  Fw().Journal().push_back(Member);
  DialogCall Call;
  Call.Member = Member;
  Call.Title = Text(Title);
  Call.TitleNull = (Title == nullptr);
  Call.PendingKeys = Fw().PendingKeys();
  Calls.push_back(std::move(Call));
  return Calls.back();
}

/// The answer for a box with buttons: an answer without a selection stands
/// for Enter on the default button (or the timer running out).
EFI_STATUS Answer(const DialogCall &Call, UINT64 *Selection)
{
  UINT64 Chosen = (Call.DefaultButton < Call.Buttons.size()) ? Call.Buttons[Call.DefaultButton].Value : 0;
  EFI_STATUS Status = Plat().NextAnswer(&Chosen);
  if ((Selection != nullptr) && ((Status == EFI_SUCCESS) || (Status == EFI_TIMEOUT))) {
    *Selection = Chosen;
  }
  return Status;
}

EFI_STATUS EFIAPI ShowDialog(CHAR16 *Title, UINTN Reserved, ZR_DIALOG_LINE_ENTRY **Lines,
                             ZR_DIALOG_PROGRESS_ITEM **Items)
{
  DialogCall &Call = Record("ShowDialog", Title);
  Call.Fixed = {Reserved};
  Call.Lines = LinesOf(Lines);
  for (UINTN Index = 0; (Items != nullptr) && (Items[Index] != nullptr); Index++) {
    Call.Percents.push_back(Items[Index]->Percent);
  }
  return Fw().Enter("Dialog.ShowDialog");
}

EFI_STATUS EFIAPI ShowListMenu(CHAR16 *Title, UINTN Reserved1, UINTN Reserved2, ZR_DIALOG_BUTTON_ENTRY **Entries,
                               UINT8 Flag1, UINT8 Flag2, UINT16 Initial, UINT64 *Selection, UINT8 Flag3, UINT8 Flag4)
{
  DialogCall &Call = Record("ShowListMenu", Title);
  Call.Fixed = {Reserved1, Reserved2, Flag1, Flag2, Flag3, Flag4};
  Call.Buttons = ButtonsOf(Entries);
  Call.DefaultButton = Initial;
  return Answer(Call, Selection);
}

EFI_STATUS EFIAPI ShowInputBox(CHAR16 *Title, UINTN Reserved, ZR_DIALOG_LINE_ENTRY **Lines, VOID *Reserved2,
                               UINT16 MaxLength, UINT16 *Length, CHAR16 **Text)
{
  DialogCall &Call = Record("ShowInputBox", Title);
  Call.Fixed = {Reserved, reinterpret_cast<UINTN>(Reserved2), MaxLength};
  Call.Lines = LinesOf(Lines);
  UINT64 Ignored = 0;
  EFI_STATUS Status = Plat().NextAnswer(&Ignored);
  if ((Status == EFI_SUCCESS) && (Length != nullptr) && (Text != nullptr)) {
    // An empty answer: tests that need typed text replace this member.
    VOID *Empty = nullptr;
    Fw().AllocateBlock(EfiBootServicesData, sizeof(CHAR16), FALSE, &Empty);
    *static_cast<CHAR16 *>(Empty) = 0;
    *Text = static_cast<CHAR16 *>(Empty);
    *Length = 0;
  }
  return Status;
}

EFI_STATUS EFIAPI ShowChoiceBox(CHAR16 *Title, UINTN Reserved1, ZR_DIALOG_LINE_ENTRY **Lines,
                                ZR_DIALOG_BUTTON_ENTRY **Buttons, UINTN Reserved2, UINTN Reserved3, UINTN Style,
                                UINT16 DefaultButton, UINT64 *Selection, UINT8 TimerFlag, UINT8 Seconds)
{
  DialogCall &Call = Record("ShowChoiceBox", Title);
  Call.Fixed = {Reserved1, Reserved2, Reserved3, Style};
  Call.Lines = LinesOf(Lines);
  Call.Buttons = ButtonsOf(Buttons);
  Call.DefaultButton = DefaultButton;
  Call.TimerFlag = TimerFlag;
  Call.Timeout = Seconds;
  return Answer(Call, Selection);
}

EFI_STATUS MessageBox(const char *Member, CHAR16 *Title, UINTN Reserved1, ZR_DIALOG_LINE_ENTRY **Lines,
                      ZR_DIALOG_BUTTON_ENTRY **Buttons, UINTN Reserved2, UINTN Style, UINTN Reserved3,
                      UINT16 DefaultButton, UINT64 *Selection, UINT8 TimerFlag, UINT16 Seconds, UINT8 Flag)
{
  DialogCall &Call = Record(Member, Title);
  Call.Fixed = {Reserved1, Reserved2, Style, Reserved3};
  Call.Lines = LinesOf(Lines);
  Call.Buttons = ButtonsOf(Buttons);
  Call.DefaultButton = DefaultButton;
  Call.TimerFlag = TimerFlag;
  Call.Timeout = Seconds;
  Call.Flag = Flag;
  return Answer(Call, Selection);
}

EFI_STATUS EFIAPI ShowNoticeBox(CHAR16 *Title, UINTN Reserved1, ZR_DIALOG_LINE_ENTRY **Lines,
                                ZR_DIALOG_BUTTON_ENTRY **Buttons, UINTN Reserved2, UINTN Style, UINTN Reserved3,
                                UINT16 DefaultButton, UINT64 *Selection, UINT8 TimerFlag, UINT16 Seconds, UINT8 Flag)
{
  return MessageBox("ShowNoticeBox", Title, Reserved1, Lines, Buttons, Reserved2, Style, Reserved3, DefaultButton,
                    Selection, TimerFlag, Seconds, Flag);
}

EFI_STATUS EFIAPI ShowMessageBox(CHAR16 *Title, UINTN Reserved1, ZR_DIALOG_LINE_ENTRY **Lines,
                                 ZR_DIALOG_BUTTON_ENTRY **Buttons, UINTN Reserved2, UINTN Style, UINTN Reserved3,
                                 UINT16 DefaultButton, UINT64 *Selection, UINT8 TimerFlag, UINT16 Seconds, UINT8 Flag)
{
  return MessageBox("ShowMessageBox", Title, Reserved1, Lines, Buttons, Reserved2, Style, Reserved3, DefaultButton,
                    Selection, TimerFlag, Seconds, Flag);
}

std::vector<std::u16string> TextsOf(CHAR16 **Lines, UINTN Count)
{
  std::vector<std::u16string> Texts;
  for (UINTN Index = 0; (Lines != nullptr) && (Index < Count); Index++) {
    Texts.push_back(Text(Lines[Index]));
  }
  return Texts;
}

EFI_STATUS EFIAPI ShowKeyWaitMessage(CHAR16 *Title, CHAR16 **Lines, UINTN LineCount, EFI_INPUT_KEY *Keys,
                                     UINTN KeyCount, UINTN Reserved1, UINTN Reserved2, UINTN *KeyIndex, UINT8 Flag)
{
  (VOID) Keys;
  Fw().Journal().push_back("ShowKeyWaitMessage");
  Plat().ConfirmCalls().push_back(
    {"ShowKeyWaitMessage", Text(Title), TextsOf(Lines, LineCount), u"", {KeyCount, Reserved1, Reserved2, Flag}});
  if (KeyIndex != nullptr) {
    *KeyIndex = 0;
  }
  return Fw().Enter("Confirm.ShowKeyWaitMessage");
}

EFI_STATUS EFIAPI ConfirmWithRandomCode(CHAR16 *Title, CHAR16 **Lines, UINTN LineCount, CHAR16 *Prompt, UINTN Digits,
                                        UINTN Style, UINTN Reserved, UINT64 Option, UINT8 Flag, UINTN Attempts)
{
  Fw().Journal().push_back("ConfirmWithRandomCode");
  Plat().ConfirmCalls().push_back({"ConfirmWithRandomCode",
                                   Text(Title),
                                   TextsOf(Lines, LineCount),
                                   Text(Prompt),
                                   {Digits, Style, Reserved, Option, Flag, Attempts}});
  return Plat().NextConfirm();
}

BOOLEAN EFIAPI IsManufacturingMode(VOID)
{
  Fw().Enter("ManufacturingMode.IsManufacturingMode");
  return Plat().ManufacturingMode();
}

EFI_STATUS EFIAPI AcquireConsole(EFI_GUID *Caller)
{
  Fw().Journal().push_back("AcquireConsole " + ((Caller == nullptr) ? std::string("(null)") : GuidText(*Caller)));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ReleaseConsole(EFI_GUID *Caller)
{
  Fw().Journal().push_back("ReleaseConsole " + ((Caller == nullptr) ? std::string("(null)") : GuidText(*Caller)));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetFastBootMode(UINT32 *Mode)
{
  Fw().Enter("FastBootPolicy.GetFastBootMode");
  if (Plat().FastBootMode().has_value() && (Mode != nullptr)) {
    *Mode = *Plat().FastBootMode();
  }
  return Plat().FastBootStatus();
}

BOOLEAN EFIAPI IsFeatureSupported(UINTN FeatureId, UINTN Reserved1, UINTN Reserved2)
{
  if ((Reserved1 != 0) || (Reserved2 != 0)) {
    ZR_FAKE_FAULT("IsFeatureSupported takes two zeros after the feature id");
  }
  Plat().FeatureQueries().push_back(FeatureId);
  return Plat().Features().count(FeatureId) != 0;
}

}  // namespace

FakePlatform::FakePlatform()
{
  mDialogs.ShowDialog = ShowDialog;
  mDialogs.ShowListMenu = ShowListMenu;
  mDialogs.ShowInputBox = ShowInputBox;
  mDialogs.ShowChoiceBox = ShowChoiceBox;
  mDialogs.ShowNoticeBox = ShowNoticeBox;
  mDialogs.ShowMessageBox = ShowMessageBox;
  mConfirm.ShowKeyWaitMessage = ShowKeyWaitMessage;
  mConfirm.ConfirmWithRandomCode = ConfirmWithRandomCode;
  mManufacturingProtocol.IsManufacturingMode = IsManufacturingMode;
  mConsoleOwnership.AcquireConsole = AcquireConsole;
  mConsoleOwnership.ReleaseConsole = ReleaseConsole;
  mFastBootPolicy.GetFastBootMode = GetFastBootMode;
  mPlatformFeature.IsFeatureSupported = IsFeatureSupported;
}

VOID FakePlatform::InstallDialogService()
{
  Fw().Install(gZrDialogServiceProtocolGuid, &mDialogs);
}

VOID FakePlatform::InstallConfirmDialog()
{
  Fw().Install(gZrConfirmDialogProtocolGuid, &mConfirm);
}

VOID FakePlatform::InstallManufacturingMode(BOOLEAN Active)
{
  mManufacturing = Active;
  Fw().Install(gZrManufacturingModeProtocolGuid, &mManufacturingProtocol);
}

VOID FakePlatform::InstallConsoleOwnership()
{
  Fw().Install(gZrConsoleOwnershipProtocolGuid, &mConsoleOwnership);
}

VOID FakePlatform::InstallFastBootPolicy(EFI_STATUS Status, std::optional<UINT32> Mode)
{
  mFastBootStatus = Status;
  mFastBootMode = Mode;
  Fw().Install(gZrFastBootPolicyProtocolGuid, &mFastBootPolicy);
}

VOID FakePlatform::InstallPlatformFeature(std::set<UINTN> Supported)
{
  mFeatures = std::move(Supported);
  Fw().Install(gZrPlatformFeatureProtocolGuid, &mPlatformFeature);
}

VOID FakePlatform::InstallPendingWorkMarker()
{
  Fw().Install(gZrPendingWorkMarkerGuid, nullptr);
}

EFI_STATUS FakePlatform::NextAnswer(UINT64 *Selection)
{
  DialogAnswer Next = mDefaultAnswer;
  if (!mAnswers.empty()) {
    Next = mAnswers.front();
    mAnswers.pop_front();
  }
  if (Next.Selection.has_value()) {
    *Selection = *Next.Selection;
  }
  return Next.Status;
}

EFI_STATUS FakePlatform::NextConfirm()
{
  if (mConfirmAnswers.empty()) {
    return mDefaultConfirm;
  }
  EFI_STATUS Status = mConfirmAnswers.front();
  mConfirmAnswers.pop_front();
  return Status;
}

}  // namespace Zr::Host
