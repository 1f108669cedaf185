/** @file
  The console: ConIn reads from a queue of keys the test typed, ConOut
  keeps everything written to it.
**/

#include "Services.h"

namespace Zr::Host {
namespace {

EFI_STATUS EFIAPI InReset(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *, BOOLEAN)
{
  EFI_STATUS Status = Fw().Enter("ConIn.Reset");
  if (!EFI_ERROR(Status)) {
    Fw().Keys().clear();
  }
  return Status;
}

EFI_STATUS EFIAPI InReadKeyStroke(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *, EFI_INPUT_KEY *Key)
{
  EFI_STATUS Status = Fw().Enter("ConIn.ReadKeyStroke");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Key == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (Fw().Keys().empty()) {
    return EFI_NOT_READY;
  }
  *Key = Fw().Keys().front();
  Fw().Keys().pop_front();
  return EFI_SUCCESS;
}

VOID EFIAPI WaitForKeyNotify(EFI_EVENT Event, VOID *)
{
  if (!Fw().Keys().empty()) {
    Fw().SignalEvent(Event);
  }
}

EFI_STATUS EFIAPI OutReset(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, BOOLEAN)
{
  return Fw().Enter("ConOut.Reset");
}

EFI_STATUS EFIAPI OutOutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, CHAR16 *String)
{
  EFI_STATUS Status = Fw().Enter("ConOut.OutputString");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (String == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Fw().ConsoleOutput() += Text(String);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI OutTestString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, CHAR16 *String)
{
  EFI_STATUS Status = Fw().Enter("ConOut.TestString");
  return EFI_ERROR(Status) ? Status : ((String == nullptr) ? EFI_INVALID_PARAMETER : EFI_SUCCESS);
}

EFI_STATUS EFIAPI OutQueryMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, UINTN Mode, UINTN *Columns, UINTN *Rows)
{
  EFI_STATUS Status = Fw().Enter("ConOut.QueryMode");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Columns == nullptr) || (Rows == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if (Mode != 0) {
    return EFI_UNSUPPORTED;
  }
  *Columns = 80;
  *Rows = 25;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI OutSetMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, UINTN Mode)
{
  EFI_STATUS Status = Fw().Enter("ConOut.SetMode");
  return EFI_ERROR(Status) ? Status : ((Mode == 0) ? EFI_SUCCESS : EFI_UNSUPPORTED);
}

EFI_STATUS EFIAPI OutSetAttribute(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, UINTN Attribute)
{
  EFI_STATUS Status = Fw().Enter("ConOut.SetAttribute");
  if (!EFI_ERROR(Status)) {
    Fw().ConsoleMode().Attribute = static_cast<INT32>(Attribute);
  }
  return Status;
}

EFI_STATUS EFIAPI OutClearScreen(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *)
{
  EFI_STATUS Status = Fw().Enter("ConOut.ClearScreen");
  if (!EFI_ERROR(Status)) {
    Fw().ConsoleMode().CursorColumn = 0;
    Fw().ConsoleMode().CursorRow = 0;
  }
  return Status;
}

EFI_STATUS EFIAPI OutSetCursorPosition(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, UINTN Column, UINTN Row)
{
  EFI_STATUS Status = Fw().Enter("ConOut.SetCursorPosition");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Column >= 80) || (Row >= 25)) {
    return EFI_UNSUPPORTED;
  }
  Fw().ConsoleMode().CursorColumn = static_cast<INT32>(Column);
  Fw().ConsoleMode().CursorRow = static_cast<INT32>(Row);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI OutEnableCursor(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, BOOLEAN Visible)
{
  EFI_STATUS Status = Fw().Enter("ConOut.EnableCursor");
  if (!EFI_ERROR(Status)) {
    Fw().ConsoleMode().CursorVisible = Visible;
  }
  return Status;
}

}  // namespace

VOID FillConsole(EFI_SIMPLE_TEXT_INPUT_PROTOCOL &In, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL &Out,
                 EFI_SIMPLE_TEXT_OUTPUT_MODE &Mode)
{
  In.Reset = InReset;
  In.ReadKeyStroke = InReadKeyStroke;
  Fw().CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, WaitForKeyNotify, nullptr, nullptr, &In.WaitForKey);

  Mode = {1, 0, EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK), 0, 0, TRUE};
  Out.Reset = OutReset;
  Out.OutputString = OutOutputString;
  Out.TestString = OutTestString;
  Out.QueryMode = OutQueryMode;
  Out.SetMode = OutSetMode;
  Out.SetAttribute = OutSetAttribute;
  Out.ClearScreen = OutClearScreen;
  Out.SetCursorPosition = OutSetCursorPosition;
  Out.EnableCursor = OutEnableCursor;
  Out.Mode = &Mode;
}

VOID Firmware::QueueKey(CHAR16 Unicode, UINT16 Scan)
{
  mKeys.push_back({Scan, Unicode});
}

VOID Firmware::QueueText(std::u16string_view Keys)
{
  for (char16_t Key : Keys) {
    QueueKey(static_cast<CHAR16>(Key));
  }
}

std::string Firmware::ConsoleText() const
{
  return Utf8(mConsoleOutput);
}

}  // namespace Zr::Host
