/** @file
  The EC's version answer through the keyboard controller, ports 0x60 (data)
  and 0x64 (status/command). The model claims only that exchange: command
  0xD7 and its answer bytes, and a command 0x60 followed by a data read
  (the query's preamble). Everything else reaches the real controller.

  A normal command 0x60 is followed by a data write, the query's by a data
  read, so the model holds a 0x60 back until the next access tells them
  apart; when it is not the query's, the real controller gets the held
  command first (TakeReleasedWrite) and then the access itself. That way the
  real controller is never left waiting for a command byte.
**/

#include "Devices.h"

namespace Zr::Board {

namespace {

constexpr UINT8 kStatusOutputFull = 0x01;
constexpr UINT8 kStatusSystemFlag = 0x04;
constexpr UINT8 kCommandWriteCommandByte = 0x60;
constexpr UINT8 kCommandEcVersion = 0xD7;

BOOLEAN TakeCommand(KbcState &Kbc, UINT8 Command)
{
  switch (Command) {
  case kCommandWriteCommandByte: Kbc.Phase = KbcCommandByteHeld; return TRUE;
  case kCommandEcVersion:
    Kbc.VersionQueries++;
    Kbc.Next = 0;
    Kbc.Phase = (Kbc.AnswerLength > 0) ? KbcAnswering : KbcIdle;
    return TRUE;
  default: return FALSE;
  }
}

}  // namespace

BOOLEAN KbcRead(KbcState &Kbc, UINT16 Port, UINT8 *Value)
{
  switch (Kbc.Phase) {
  case KbcCommandByteHeld:
    if (Port != kKbcDataPort) {
      return FALSE;  // status polls between command and data are the real controller's
    }
    // The query's preamble: the held command is dropped, the byte is discarded.
    Kbc.Phase = KbcIdle;
    *Value = 0;
    return TRUE;
  case KbcAnswering:
    if (Port == kKbcStatusPort) {
      *Value = kStatusOutputFull | kStatusSystemFlag;
      return TRUE;
    }
    if (Kbc.Next >= sizeof(Kbc.Version)) {
      Kbc.Phase = KbcIdle;  // a prepared state past its answer
      return FALSE;
    }
    *Value = Kbc.Version[Kbc.Next++];
    if ((Kbc.Next >= Kbc.AnswerLength) || (Kbc.Next >= sizeof(Kbc.Version))) {
      Kbc.Phase = KbcIdle;
    }
    return TRUE;
  default: return FALSE;
  }
}

BOOLEAN KbcWrite(KbcState &Kbc, UINT16 Port, UINT8 Value)
{
  // Any write ends an exchange in progress; a held 0x60 was a normal one.
  if (Kbc.Phase == KbcCommandByteHeld) {
    Kbc.ReleaseHeld = 1;
  }
  Kbc.Phase = KbcIdle;
  return (Port == kKbcStatusPort) && TakeCommand(Kbc, Value);
}

BOOLEAN KbcTakeReleasedWrite(KbcState &Kbc, UINT16 *Port, UINT8 *Value)
{
  if (!Kbc.ReleaseHeld) {
    return FALSE;
  }
  Kbc.ReleaseHeld = 0;
  *Port = kKbcStatusPort;
  *Value = kCommandWriteCommandByte;
  return TRUE;
}

VOID KbcReset(KbcState &Kbc)
{
  constexpr CHAR8 kDefaultVersion[] = "000100";
  for (UINTN Index = 0; Index < sizeof(Kbc.Version); Index++) {
    Kbc.Version[Index] = static_cast<UINT8>(kDefaultVersion[Index]);
  }
  Kbc.AnswerLength = sizeof(Kbc.Version);
}

}  // namespace Zr::Board
