/** @file
  The platform confirmation dialogs on the board: a message that waits for
  one of a few keys, and the code that the user types back.
**/

#include "Boxes.h"
#include "DialogsDxe.h"
#include "RandomCode.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/PrintLib.h>
}

namespace Zr::Dialogs {
namespace {

constexpr UINTN kMaxLines = 32;
constexpr UINTN kHintSize = 64;

CONST CHAR16 *OrEmpty(CONST CHAR16 *Text)
{
  return (Text != nullptr) ? Text : u""_c16;
}

/// Caller texts, NULL ones shown empty, at most kMaxLines.
class Texts {
public:
  Texts(CHAR16 **Lines, UINTN Count)
  {
    for (UINTN Index = 0; (Lines != nullptr) && (Index < Count) && (mCount < kMaxLines); Index++) {
      mTexts[mCount++] = OrEmpty(Lines[Index]);
    }
  }
  Span<CONST CHAR16 * CONST> All() const { return Span<CONST CHAR16 * CONST>(mTexts, mCount); }

private:
  CONST CHAR16 *mTexts[kMaxLines] = {};
  UINTN mCount = 0;
};

/// "Press Enter", "Press Y or N": the keys the box waits for.
VOID DescribeKeys(Span<CONST EFI_INPUT_KEY> Keys, CHAR16 *Hint, UINTN Size)
{
  UnicodeSPrint(Hint, Size, Keys.Empty() ? u"Press any key"_c16 : u"Press"_c16);
  for (UINTN Index = 0; Index < Keys.Size(); Index++) {
    CONST CHAR16 *Joint = (Index == 0) ? u" "_c16 : ((Index + 1 == Keys.Size()) ? u" or "_c16 : u", "_c16);
    UINTN Used = StrLen(Hint);
    const EFI_INPUT_KEY &Key = Keys[Index];
    if (Key.ScanCode == SCAN_ESC) {
      UnicodeSPrint(Hint + Used, Size - Used * sizeof(CHAR16), u"%sEsc"_c16, Joint);
    } else if ((Key.ScanCode >= SCAN_F1) && (Key.ScanCode <= SCAN_F10)) {
      UnicodeSPrint(Hint + Used, Size - Used * sizeof(CHAR16), u"%sF%d"_c16, Joint, Key.ScanCode - SCAN_F1 + 1);
    } else if ((Key.ScanCode == SCAN_NULL) && (Key.UnicodeChar == CHAR_CARRIAGE_RETURN)) {
      UnicodeSPrint(Hint + Used, Size - Used * sizeof(CHAR16), u"%sEnter"_c16, Joint);
    } else if ((Key.ScanCode == SCAN_NULL) && (Key.UnicodeChar > L' ')) {
      UnicodeSPrint(Hint + Used, Size - Used * sizeof(CHAR16), u"%s%c"_c16, Joint, Key.UnicodeChar);
    } else {
      UnicodeSPrint(Hint + Used, Size - Used * sizeof(CHAR16), u"%sthe key"_c16, Joint);
    }
  }
}

EFI_STATUS EFIAPI ShowKeyWaitMessage(CHAR16 *Title, CHAR16 **Lines, UINTN LineCount, EFI_INPUT_KEY *Keys,
                                     UINTN KeyCount, UINTN Reserved1, UINTN Reserved2, UINTN *KeyIndex, UINT8 Flag)
{
  (VOID) Reserved1, (VOID)Reserved2, (VOID)Flag;
  if ((KeyIndex == nullptr) || ((Keys == nullptr) && (KeyCount > 0))) {
    return EFI_INVALID_PARAMETER;
  }
  Span<CONST EFI_INPUT_KEY> Wanted(Keys, KeyCount);
  CHAR16 Hint[kHintSize];
  DescribeKeys(Wanted, Hint, sizeof(Hint));
  Texts Body(Lines, LineCount);
  BoxSpec Spec;
  Spec.Title = OrEmpty(Title);
  Spec.Lines = Body.All();
  Spec.Emphasis = Hint;
  EFI_STATUS Status = RunKeyWaitBox(Spec, Wanted, KeyIndex);
  DEBUG((DEBUG_INFO, "ZR-DIALOG key-wait \"%s\" -> %r key=%d\n", Spec.Title, Status,
         (Status == EFI_SUCCESS) ? *KeyIndex : 0));
  return Status;
}

/// The code on screen and what is left of the user's attempts.
struct CodeCheck {
  CONST CHAR16 *Code;
  UINTN AttemptsLeft;
  BOOLEAN Matched;
};

BOOLEAN JudgeEntry(CONST CHAR16 *Typed, UINTN Length, VOID *Context)
{
  auto *Check = static_cast<CodeCheck *>(Context);
  Check->Matched = CodeMatches(Check->Code, Typed, Length);
  if (Check->Matched) {
    return TRUE;
  }
  Check->AttemptsLeft--;
  return Check->AttemptsLeft == 0;
}

EFI_STATUS EFIAPI ConfirmWithRandomCode(CHAR16 *Title, CHAR16 **Lines, UINTN LineCount, CHAR16 *Prompt, UINTN Digits,
                                        UINTN Style, UINTN Reserved, UINT64 Option, UINT8 Flag, UINTN Attempts)
{
  (VOID) Style, (VOID)Reserved, (VOID)Option, (VOID)Flag;
  if ((Digits == 0) || (Digits > kMaxCodeDigits)) {
    return EFI_INVALID_PARAMETER;
  }
  CHAR16 Code[kMaxCodeDigits + 1];
  MakeCode(AsmReadTsc(), Span<CHAR16>(Code, Digits + 1));
  CHAR16 Shown[kMaxCodeDigits + 16];
  UnicodeSPrint(Shown, sizeof(Shown), u"Code: %s"_c16, Code);

  Texts Body(Lines, LineCount);
  BoxSpec Spec;
  Spec.Title = OrEmpty(Title);
  Spec.Lines = Body.All();
  Spec.Emphasis = Shown;
  Spec.Prompt = (Prompt != nullptr) ? Prompt : u"Type the code shown above:"_c16;
  Spec.FieldWidth = Digits;

  CodeCheck Check{Code, (Attempts > 0) ? Attempts : 1, FALSE};
  CHAR16 Typed[kMaxCodeDigits + 1];
  UINTN Length = 0;
  EFI_STATUS Status =
    RunInputBox(Spec, FieldRules{Digits, TRUE}, Typed, &Length, JudgeEntry, &Check, u"Wrong code, try again."_c16);
  if ((Status == EFI_SUCCESS) && !Check.Matched) {
    Status = EFI_ACCESS_DENIED;
  }
  // The code itself is never logged: only the person at the screen knows it.
  DEBUG((DEBUG_INFO, "ZR-DIALOG confirm-code \"%s\" digits=%d -> %r\n", Spec.Title, Digits, Status));
  return Status;
}

}  // namespace

constinit ZR_CONFIRM_DIALOG_PROTOCOL gConfirmDialog = {ShowKeyWaitMessage, ConfirmWithRandomCode};

}  // namespace Zr::Dialogs
