/** @file
  The remote-diagnostics questions of the setup forms: the download and
  upload URLs, the upload login and the last result. They edit the form
  browser's copy of the settings; the browser saves it.
**/

#include "DiagText.h"
#include "RemoteDiagRunner.h"
#include "RemoteDiagStrings.h"
#include "RunRules.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/PromptDialog.h>
}

namespace Diag {
namespace {

/// The strings of a text question's dialog.
struct TextQuestion {
  UINT16 QuestionId;
  UINTN FieldOffset;
  EFI_STRING_ID Title;
  EFI_STRING_ID CurrentLabel;
  EFI_STRING_ID NoneLabel;
  EFI_STRING_ID Prompt;
};

constexpr TextQuestion kDownloadUrl = {kQuestionDownloadUrl,    OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, DownloadUrl),
                                       Text::kDownloadUrlTitle, Text::kCurrentDownloadUrl,
                                       Text::kNoDownloadUrl,    Text::kTypeDownloadUrl};
constexpr TextQuestion kUploadUrl = {kQuestionUploadUrl,    OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, UploadUrl),
                                     Text::kUploadUrlTitle, Text::kCurrentUploadUrl,
                                     Text::kNoUploadUrl,    Text::kTypeUploadUrl};
constexpr TextQuestion kUploadUser = {kQuestionUploadUser, OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, UploadUser),
                                      Text::kUserTitle,    Text::kCurrentUser,
                                      Text::kNoUser,       Text::kTypeUser};

/// The module strings of one dialog, freed together.
class Strings {
public:
  explicit Strings(UINTN Count) : mCount(Count) {}
  Strings(const Strings &) = delete;
  Strings &operator=(const Strings &) = delete;
  ~Strings()
  {
    for (UINTN Index = 0; Index < mCount; Index++) {
      if (mTexts[Index] != nullptr) {
        FreePool(mTexts[Index]);
      }
    }
  }
  CHAR16 *Take(UINTN Index, CHAR16 *Text)
  {
    mTexts[Index] = Text;
    mAll = mAll && (Text != nullptr);
    return Text;
  }
  CHAR16 *Load(UINTN Index, EFI_STRING_ID Id) { return Take(Index, GetDiagString(Id)); }
  BOOLEAN Complete() const { return mAll; }
  CHAR16 **Texts() { return mTexts; }

private:
  CHAR16 *mTexts[4] = {};
  UINTN mCount;
  BOOLEAN mAll = TRUE;
};

/// Current label + Current, or the none label; then the prompt and the ESC hint.
EFI_STATUS EditTextSettingDialog(const TextQuestion &Question, const CHAR16 *Current, CHAR16 *Out, UINT16 *OutSize)
{
  Zr::PoolPtr<CHAR16> TitleText(GetDiagString(Question.Title));
  Strings Lines(4);
  if (Current[0] != 0) {
    Zr::PoolPtr<CHAR16> Label(GetDiagString(Question.CurrentLabel));
    if (Label) {
      UINTN Size = StrSize(Label.Get()) + StrLen(Current) * sizeof(CHAR16);
      CHAR16 *Line = static_cast<CHAR16 *>(AllocateZeroPool(Size));
      if (Line != nullptr) {
        StrCpyS(Line, Size / sizeof(CHAR16), Label.Get());
        StrCatS(Line, Size / sizeof(CHAR16), Current);
      }
      Lines.Take(0, Line);
    } else {
      Lines.Take(0, nullptr);
    }
    Lines.Load(1, Text::kEmpty);
  } else {
    Lines.Load(0, Text::kEmpty);
    Lines.Load(1, Question.NoneLabel);
  }
  Lines.Load(2, Question.Prompt);
  Lines.Load(3, Text::kPressEsc);
  if (!TitleText || !Lines.Complete()) {
    return EFI_OUT_OF_RESOURCES;
  }
  return ShowDiagTextInput(TitleText.Get(), Lines.Texts(), Out, OutSize);
}

BOOLEAN AskToClear(EFI_STRING_ID TitleId, EFI_STRING_ID QuestionId)
{
  Zr::PoolPtr<CHAR16> TitleText(GetDiagString(TitleId));
  Zr::PoolPtr<CHAR16> Line(GetDiagString(QuestionId));
  if (!TitleText || !Line) {
    return FALSE;
  }
  CHAR16 *Lines[] = {Line.Get()};
  return AskDiagYesNo(TitleText.Get(), Lines);
}

/// The URL and user-name questions. An URL is replaced, never cleared here;
/// a user name may be cleared after a question.
EFI_STATUS EditTextSetting(ZR_QUESTION_CALLBACK_BLOCK *Block, const TextQuestion &Question)
{
  if ((Block == nullptr) || (Block->QuestionId != Question.QuestionId)) {
    return EFI_INVALID_PARAMETER;
  }
  Zr::PoolPtr<CHAR16> Entered = Zr::AllocateZeroed<CHAR16>(kTextInputChars);
  if (!Entered) {
    return EFI_OUT_OF_RESOURCES;
  }
  SettingsCopy Settings;
  if (EFI_ERROR(ReadBrowserSettings(Settings))) {
    return EFI_NOT_FOUND;
  }
  UINT8 *Field = FieldAt(Settings.Get(), Question.FieldOffset);
  Zr::PoolPtr<CHAR16> Current(FieldCopy(Field, kUrlChars));
  if (!Current) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINT16 Size = 0;
  EFI_STATUS Status = EditTextSettingDialog(Question, Current.Get(), Entered.Get(), &Size);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  BOOLEAN HasText = Entered[0] != 0;

  if (Question.QuestionId == kQuestionUploadUser) {
    if (!HasText && ((Current[0] == 0) || !AskToClear(Text::kClearUserTitle, Text::kClearUserAsk))) {
      return EFI_SUCCESS;
    }
    StoreField(Field, kUrlChars, Entered.Get());
    WriteBrowserSettings(Settings.Get());
    return EFI_SUCCESS;
  }

  if (!HasText) {
    return EFI_SUCCESS;
  }
  StoreField(Field, kUrlChars, Entered.Get());
  if (Question.QuestionId == kQuestionUploadUrl) {
    // The URL is ASCII when it is usable at all; only its scheme matters here.
    CHAR8 Scheme[9] = {};
    for (UINTN Index = 0; (Index < sizeof(Scheme) - 1) && (Entered[Index] != 0); Index++) {
      Scheme[Index] = (Entered[Index] < 0x80) ? static_cast<CHAR8>(Entered[Index]) : '?';
    }
    Settings->UploadIsMail = IsMailUrl(Scheme) ? 1 : 0;
  }
  return WriteBrowserSettings(Settings.Get());
}

}  // namespace

EFI_STATUS EFIAPI OnCustomDownloadUrl(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  return EditTextSetting(Block, kDownloadUrl);
}

EFI_STATUS EFIAPI OnCustomUploadUrl(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  return EditTextSetting(Block, kUploadUrl);
}

EFI_STATUS EFIAPI OnUploadUserName(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  return EditTextSetting(Block, kUploadUser);
}

EFI_STATUS EFIAPI OnUploadPassword(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if ((Block == nullptr) || (Block->QuestionId != kQuestionUploadPassword)) {
    return EFI_INVALID_PARAMETER;
  }
  SettingsCopy Settings;
  if (EFI_ERROR(ReadBrowserSettings(Settings))) {
    return EFI_NOT_FOUND;
  }
  ZR_PROMPT_DIALOG_PROTOCOL *Prompt = nullptr;
  EFI_STATUS Status = gBS->LocateProtocol(&gZrPromptDialogProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Prompt));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT8 *Field = FieldAt(Settings.Get(), OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_SETTINGS, UploadPassword));
  const BOOLEAN Stored = FieldLength(Field, kUrlChars) != 0;

  // The dialog tells only whether a password is stored; the entry is hidden.
  Zr::PoolPtr<CHAR16> TitleText(GetDiagString(Text::kPasswordTitle));
  Strings Lines(3);
  Lines.Load(0, Stored ? Text::kHasPassword : Text::kNoPassword);
  Lines.Load(1, Text::kEnterPassword);
  Lines.Load(2, Text::kPressEsc);
  if (!TitleText || !Lines.Complete()) {
    return EFI_OUT_OF_RESOURCES;
  }
  constexpr UINT16 kMaxLength = 256;
  UINT16 Length = 0;
  CHAR16 *RawEntered = nullptr;
  Status = Prompt->PromptForText(TitleText.Get(), 3, Lines.Texts(), TRUE, kMaxLength, &Length, &RawEntered);
  SecretText<CHAR16> Entered(RawEntered);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Length == 0) && (!Stored || !AskToClear(Text::kClearPasswordTitle, Text::kClearPasswordAsk))) {
    return EFI_SUCCESS;
  }
  // Length 0 clears the field; a text is kept terminated inside it.
  StoreField(Field, kUrlChars, (Length != 0) ? Entered.Get() : nullptr);
  return WriteBrowserSettings(Settings.Get());
}

EFI_STATUS EFIAPI OnLastResult(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if ((Block == nullptr) || (Block->QuestionId != kQuestionLastResult)) {
    return EFI_INVALID_PARAMETER;
  }
  Zr::PoolPtr<CHAR16> TitleText(GetDiagString(Text::kResultTitle));
  if (!TitleText) {
    return EFI_OUT_OF_RESOURCES;
  }
  Strings Lines(3);
  UINTN Count = 0;
  Zr::PoolPtr<ZR_REMOTE_DIAGNOSTICS_RESULT> Record;
  if (EFI_ERROR(ReadLastExecutionData(Record.Slot()))) {
    Lines.Load(Count++, Text::kNoInformation);
  } else {
    const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Record.Get());
    UINT64 Status = 0;
    UINT64 Time = 0;
    CopyMem(&Status, Bytes + OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_RESULT, Status), sizeof(Status));
    CopyMem(&Time, Bytes + OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_RESULT, Time), sizeof(Time));
    if (Time == kNeverRun) {
      Lines.Load(Count++, Text::kNeverRun);
    } else {
      Lines.Take(Count++, FormatResultText(static_cast<EFI_STATUS>(Status)));
      // The stored text may lack its terminator: never read past its field.
      const UINT8 *Field = Bytes + OFFSET_OF(ZR_REMOTE_DIAGNOSTICS_RESULT, Text);
      if (FieldLength(Field, 129) != 0) {
        Lines.Take(Count++, FieldCopy(Field, 129));
      }
      if (Status == 0) {
        Lines.Load(Count++, Text::kCheckLogs);
      }
    }
  }
  if (!Lines.Complete()) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINT64 Selection = 0;
  return ShowDiagButtonBox(TitleText.Get(), Lines.Texts(), Count, ZR_BUTTON_OK, ZR_BUTTON_OK, 0, &Selection);
}

}  // namespace Diag
