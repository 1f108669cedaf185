/** @file
  The embedded controller's ACPI interface: RAM reads (0x80) and writes
  (0x81) through the command port 0x66 and the data port 0x62. The model
  takes every byte at once, so the input buffer is never seen full unless a
  fault says so. Register 0xCF streams the battery's CT number when one is
  set. Register 0x65 is the PD controllers' handshake (PdControllers.cpp).
**/

#include "Devices.h"

namespace Zr::Board {

namespace {

constexpr UINT8 kStatusOutputFull = 0x01;
constexpr UINT8 kStatusInputFull = 0x02;
constexpr UINT8 kCommandReadRam = 0x80;
constexpr UINT8 kCommandWriteRam = 0x81;
constexpr UINT8 kCtNumberRegister = 0xCF;

UINT8 ReadRam(const EcState &Ec, EcCtNumberState &Ct, UINT8 Address)
{
  if ((Address != kCtNumberRegister) || (Ct.Length == 0)) {
    return Ec.Ram[Address];
  }
  UINT8 Length = (Ct.Length < sizeof(Ct.Characters)) ? Ct.Length : static_cast<UINT8>(sizeof(Ct.Characters));
  UINT8 Index = (Ct.Next < Length) ? Ct.Next : 0;
  Ct.Next = static_cast<UINT8>((Index + 1) % Length);
  return Ct.Characters[Index];
}

UINT8 Status(const EcState &Ec)
{
  UINT8 Value = Ec.OutputFull ? kStatusOutputFull : 0;
  return Ec.FaultInputStuckFull ? static_cast<UINT8>(Value | kStatusInputFull) : Value;
}

VOID TakeCommand(EcState &Ec, UINT8 Command)
{
  switch (Command) {
  case kCommandReadRam: Ec.Phase = EcReadAddress; break;
  case kCommandWriteRam: Ec.Phase = EcWriteAddress; break;
  default: Ec.Phase = EcIdle; break;  // not modelled: ignored
  }
}

VOID TakeData(EcState &Ec, EcCtNumberState &Ct, PdState &Pd, UINT8 Byte)
{
  switch (Ec.Phase) {
  case EcReadAddress:
    Ec.Phase = EcIdle;
    if (!Ec.FaultOutputNeverReady) {
      Ec.Output = ReadRam(Ec, Ct, Byte);
      Ec.OutputFull = 1;
    }
    break;
  case EcWriteAddress:
    Ec.Address = Byte;
    Ec.Phase = EcWriteData;
    break;
  case EcWriteData:
    Ec.Ram[Ec.Address] = Byte;
    if (Ec.Address == kEcHandshakeRegister) {
      PdHandshake(Ec, Pd, Byte);
    }
    Ec.Phase = EcIdle;
    break;
  default: break;  // a data byte nobody asked for
  }
}

}  // namespace

UINT8 EcRead(EcState &Ec, UINT16 Port)
{
  if (Port == kEcCommandPort) {
    return Status(Ec);
  }
  Ec.OutputFull = 0;
  return Ec.Output;
}

VOID EcWrite(EcState &Ec, EcCtNumberState &Ct, PdState &Pd, UINT16 Port, UINT8 Value)
{
  if (Port == kEcCommandPort) {
    Ec.CommandWrites++;
  }
  if (Ec.FaultInputStuckFull) {
    return;  // the EC never takes the byte
  }
  if (Port == kEcCommandPort) {
    TakeCommand(Ec, Value);
  } else {
    TakeData(Ec, Ct, Pd, Value);
  }
}

}  // namespace Zr::Board
