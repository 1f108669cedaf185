/** @file
  The boxes of the dialog stand-in.
**/

#include "Boxes.h"
#include "Keys.h"
#include "Screen.h"

extern "C" {
#include <Library/PrintLib.h>
}

namespace Zr::Dialogs {
namespace {

constexpr UINTN kScreenAttribute = EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK);
constexpr UINTN kCountdownStepMs = 1000;

/// A progress box stays on screen after ShowDialog returns; the next box
/// that lies elsewhere clears it first.
constinit Rect gLingering = {};
constinit BOOLEAN gHasLingering = FALSE;

BOOLEAN SameRect(const Rect &A, const Rect &B)
{
  return (A.Left == B.Left) && (A.Top == B.Top) && (A.Width == B.Width) && (A.Height == B.Height);
}

/// A planned box on the console.
class Box {
public:
  explicit Box(const BoxSpec &Spec) : mSpec(Spec)
  {
    UINTN Columns = 0;
    UINTN Rows = 0;
    mValid = ConsoleSize(&Columns, &Rows);
    if (mValid) {
      PlanBox(Spec, Columns, Rows, &mPlan);
      mValid = (mPlan.Box.Width > 0) && (mPlan.Box.Height >= kChromeRows);
    }
  }
  Box(const Box &) = delete;
  Box &operator=(const Box &) = delete;

  BOOLEAN Valid() const { return mValid; }
  const Rect &Area() const { return mPlan.Box; }

  VOID Draw()
  {
    if (gHasLingering && !SameRect(gLingering, mPlan.Box)) {
      Erase(gLingering, kScreenAttribute);
    }
    gHasLingering = FALSE;
    DrawFrame(mPlan.Box, mSpec.Title);
    for (UINTN Row = 0; Row < mPlan.RowCount; Row++) {
      const BodyRow &Item = mPlan.Rows[Row];
      switch (Item.Kind) {
      case RowKind::Text: DrawTextRow(mPlan.Box, Row, Item.Text, kPalette.Body); break;
      case RowKind::BarLabel: DrawTextRow(mPlan.Box, Row, Item.Text, kPalette.Body); break;
      case RowKind::Emphasis: DrawCentredRow(mPlan.Box, Row, Item.Text, kPalette.Emphasis); break;
      default: break;  // drawn by their own calls, with the state they show
      }
    }
  }

  VOID Buttons(Span<CONST CHAR16 * CONST> Labels, UINTN Focus)
  {
    for (UINTN Row : RowsOf(RowKind::Buttons)) {
      DrawButtons(mPlan.Box, Row, Labels, Focus);
    }
  }
  VOID Bars(Span<CONST UINT8> Percents)
  {
    for (UINTN Row = 0; Row < mPlan.RowCount; Row++) {
      const BodyRow &Item = mPlan.Rows[Row];
      if ((Item.Kind == RowKind::Bar) && (Item.Item < Percents.Size())) {
        DrawBar(mPlan.Box, Row, Percents[Item.Item]);
      }
    }
  }
  VOID Field(CONST CHAR16 *Text, UINTN Length)
  {
    for (UINTN Row : RowsOf(RowKind::Field)) {
      // One cell more than the longest entry, for the cursor.
      DrawInputField(mPlan.Box, Row, Text, Length, (mSpec.FieldWidth > 0) ? mSpec.FieldWidth + 1 : 0);
    }
  }
  VOID Status(CONST CHAR16 *Text)
  {
    for (UINTN Row : RowsOf(RowKind::Status)) {
      DrawTextRow(mPlan.Box, Row, Truncate(Text, MAX_UINTN), kPalette.Emphasis);
    }
  }
  VOID List(UINTN Top, UINTN Selected)
  {
    UINTN Count = mSpec.ListEntries.Size();
    for (UINTN Row = 0; Row < mPlan.RowCount; Row++) {
      const BodyRow &Item = mPlan.Rows[Row];
      if (Item.Kind != RowKind::ListEntry) {
        continue;
      }
      UINTN Entry = Top + Item.Item;
      if (Entry >= Count) {
        DrawTextRow(mPlan.Box, Row, TextRow{nullptr, 0}, kPalette.Body);
        continue;
      }
      BOOLEAN First = (Item.Item == 0);
      BOOLEAN Last = (Item.Item + 1 == mPlan.ListVisible);
      CHAR16 Marker = (First && (Top > 0)) ? ARROW_UP : (Last && (Top + mPlan.ListVisible < Count)) ? ARROW_DOWN : L' ';
      DrawListRow(mPlan.Box, Row, mSpec.ListEntries[Entry], Entry == Selected, Marker);
    }
  }
  VOID Footer(CONST CHAR16 *Text) { DrawFooter(mPlan.Box, Text); }
  UINTN ListVisible() const { return mPlan.ListVisible; }

private:
  /// The rows of one kind, for range-for.
  class RowSet {
  public:
    RowSet(const BoxPlan &Plan, RowKind Kind) : mPlan(Plan), mKind(Kind) {}
    class Iterator {
    public:
      Iterator(const BoxPlan &Plan, RowKind Kind, UINTN Row) : mPlan(Plan), mKind(Kind), mRow(Row) { Skip(); }
      UINTN operator*() const { return mRow; }
      Iterator &operator++()
      {
        mRow++;
        Skip();
        return *this;
      }
      bool operator!=(const Iterator &Other) const { return mRow != Other.mRow; }

    private:
      VOID Skip()
      {
        while ((mRow < mPlan.RowCount) && (mPlan.Rows[mRow].Kind != mKind)) {
          mRow++;
        }
      }
      const BoxPlan &mPlan;
      RowKind mKind;
      UINTN mRow;
    };
    Iterator begin() const { return Iterator(mPlan, mKind, 0); }
    Iterator end() const { return Iterator(mPlan, mKind, mPlan.RowCount); }

  private:
    const BoxPlan &mPlan;
    RowKind mKind;
  };
  RowSet RowsOf(RowKind Kind) const { return RowSet(mPlan, Kind); }

  BoxSpec mSpec;
  BoxPlan mPlan = {};
  BOOLEAN mValid = FALSE;
};

/// Clears a waiting box when it closes, whichever way.
class ModalScope {
public:
  explicit ModalScope(const Box &Drawn) : mBox(Drawn) {}
  ~ModalScope() { Erase(mBox.Area(), mSaved.Attribute()); }
  ModalScope(const ModalScope &) = delete;
  ModalScope &operator=(const ModalScope &) = delete;

private:
  SavedConsole mSaved;  // restored after the erase, by declaration order
  const Box &mBox;
};

UINTN CountdownText(CHAR16 *Text, UINTN Size, UINTN Seconds)
{
  return UnicodeSPrint(Text, Size, u"%d s"_c16, static_cast<UINT32>(Seconds));
}

}  // namespace

EFI_STATUS RunButtonBox(BoxSpec Spec, Span<CONST CHAR16 * CONST> Labels, UINTN Default, UINTN Seconds, UINTN *Chosen)
{
  constexpr UINTN MaxButtons = 16;
  UINTN Columns[MaxButtons];
  if (Labels.Empty() || (Labels.Size() > MaxButtons) || (Chosen == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  for (UINTN Index = 0; Index < Labels.Size(); Index++) {
    Columns[Index] = TextColumns(Labels[Index]);
  }
  Spec.ButtonColumns = Span<CONST UINTN>(Columns, Labels.Size());
  Box Dialog(Spec);
  if (!Dialog.Valid()) {
    return EFI_DEVICE_ERROR;
  }
  UINTN Focus = (Default < Labels.Size()) ? Default : 0;
  ModalScope Modal(Dialog);
  Dialog.Draw();

  BOOLEAN Counting = (Seconds > 0);
  UINTN ElapsedMs = 0;
  for (;;) {
    Dialog.Buttons(Labels, Focus);
    CHAR16 Note[16];
    if (Counting) {
      CountdownText(Note, sizeof(Note), SecondsLeft(Seconds, ElapsedMs));
    }
    Dialog.Footer(Counting ? Note : nullptr);

    EFI_INPUT_KEY Key;
    UINTN Wait = Counting ? kCountdownStepMs - (ElapsedMs % kCountdownStepMs) : 0;
    if (!WaitForKey(Wait, &Key)) {
      if (!Counting) {
        return EFI_NOT_READY;  // no console input to wait on
      }
      ElapsedMs += Wait;
      if (SecondsLeft(Seconds, ElapsedMs) == 0) {
        *Chosen = (Default < Labels.Size()) ? Default : 0;
        return EFI_TIMEOUT;
      }
      continue;
    }
    Counting = FALSE;  // the user is answering: the box waits for the answer
    switch (Classify(Key)) {
    case KeyAction::Left: Focus = (Focus + Labels.Size() - 1) % Labels.Size(); break;
    case KeyAction::Right:
    case KeyAction::NextButton: Focus = (Focus + 1) % Labels.Size(); break;
    case KeyAction::Enter: *Chosen = Focus; return EFI_SUCCESS;
    case KeyAction::Escape: return EFI_ABORTED;
    default: break;
    }
  }
}

EFI_STATUS DrawProgressBox(const BoxSpec &Spec, Span<CONST UINT8> Percents)
{
  Box Dialog(Spec);
  if (!Dialog.Valid()) {
    return EFI_DEVICE_ERROR;
  }
  SavedConsole Saved;
  Dialog.Draw();
  Dialog.Bars(Percents);
  gLingering = Dialog.Area();
  gHasLingering = TRUE;
  return EFI_SUCCESS;
}

EFI_STATUS RunInputBox(BoxSpec Spec, FieldRules Rules, CHAR16 *Buffer, UINTN *Length, EntryCheck Check, VOID *Context,
                       CONST CHAR16 *Rejected)
{
  if ((Buffer == nullptr) || (Length == nullptr) || (Rules.MaxLength == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  Spec.HasField = TRUE;
  Spec.HasStatus = (Check != nullptr);
  Box Dialog(Spec);
  if (!Dialog.Valid()) {
    return EFI_DEVICE_ERROR;
  }
  ModalScope Modal(Dialog);
  Dialog.Draw();
  Dialog.Footer(u"Enter: accept  Esc: cancel"_c16);

  UINTN Used = 0;
  Buffer[0] = 0;
  for (;;) {
    Dialog.Field(Buffer, Used);
    ShowCursor(TRUE);
    EFI_INPUT_KEY Key;
    if (!WaitForKey(0, &Key)) {
      return EFI_NOT_READY;
    }
    switch (Classify(Key)) {
    case KeyAction::Enter:
      if ((Check == nullptr) || Check(Buffer, Used, Context)) {
        *Length = Used;
        return EFI_SUCCESS;
      }
      Dialog.Status(Rejected);
      Used = 0;
      Buffer[0] = 0;
      break;
    case KeyAction::Escape: return EFI_ABORTED;
    case KeyAction::Backspace:
      if (Used > 0) {
        Buffer[--Used] = 0;
      }
      break;
    case KeyAction::Character:
      if ((Used < Rules.MaxLength) && (!Rules.DigitsOnly || ((Key.UnicodeChar >= L'0') && (Key.UnicodeChar <= L'9')))) {
        Buffer[Used++] = Key.UnicodeChar;
        Buffer[Used] = 0;
      }
      break;
    default: break;
    }
  }
}

EFI_STATUS RunListBox(BoxSpec Spec, UINTN Initial, UINTN *Chosen)
{
  UINTN Count = Spec.ListEntries.Size();
  if ((Count == 0) || (Chosen == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  Box Dialog(Spec);
  if (!Dialog.Valid() || (Dialog.ListVisible() == 0)) {
    return EFI_DEVICE_ERROR;
  }
  ModalScope Modal(Dialog);
  Dialog.Draw();
  Dialog.Footer(u"Up/Down: move  Enter: choose  Esc: cancel"_c16);

  UINTN Visible = Dialog.ListVisible();
  UINTN Selected = (Initial < Count) ? Initial : 0;
  UINTN Top = 0;
  for (;;) {
    Top = ListTop(Count, Visible, Selected, Top);
    Dialog.List(Top, Selected);
    EFI_INPUT_KEY Key;
    if (!WaitForKey(0, &Key)) {
      return EFI_NOT_READY;
    }
    switch (Classify(Key)) {
    case KeyAction::Up: Selected = (Selected > 0) ? Selected - 1 : Count - 1; break;
    case KeyAction::Down:
    case KeyAction::NextButton: Selected = (Selected + 1 < Count) ? Selected + 1 : 0; break;
    case KeyAction::PageUp: Selected = (Selected > Visible) ? Selected - Visible : 0; break;
    case KeyAction::PageDown: Selected = (Selected + Visible < Count) ? Selected + Visible : Count - 1; break;
    case KeyAction::Home: Selected = 0; break;
    case KeyAction::End: Selected = Count - 1; break;
    case KeyAction::Enter: *Chosen = Selected; return EFI_SUCCESS;
    case KeyAction::Escape: return EFI_ABORTED;
    default: break;
    }
  }
}

EFI_STATUS RunKeyWaitBox(const BoxSpec &Spec, Span<CONST EFI_INPUT_KEY> Keys, UINTN *Index)
{
  if (Index == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Box Dialog(Spec);
  if (!Dialog.Valid()) {
    return EFI_DEVICE_ERROR;
  }
  ModalScope Modal(Dialog);
  Dialog.Draw();
  for (;;) {
    EFI_INPUT_KEY Key;
    if (!WaitForKey(0, &Key)) {
      return EFI_NOT_READY;
    }
    if (Keys.Empty()) {
      *Index = 0;
      return EFI_SUCCESS;
    }
    for (UINTN Candidate = 0; Candidate < Keys.Size(); Candidate++) {
      if (SameKey(Key, Keys[Candidate])) {
        *Index = Candidate;
        return EFI_SUCCESS;
      }
    }
  }
}

}  // namespace Zr::Dialogs
