/** @file
  The "UCFG" message handler over the SMRAM copies of the port words and
  the port table, and the arithmetic of the port enables.
**/

#include "UsbPortConfig.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
}

namespace UsbConfig {

constinit State gState = {};

namespace {

constexpr UINT16 WordPerPortBit = BIT2;
constexpr UINT16 WordSharedEnable = BIT1;
constexpr UINT8 PerPortPositions = 10;

BOOLEAN IsChangeable(INT32 PortIndex)
{
  for (INT32 Allowed : ChangeablePorts) {
    if (Allowed == PortIndex) {
      return TRUE;
    }
  }
  return FALSE;
}

/// A range whose end does not wrap and that lies outside SMRAM.
BOOLEAN RangeOutsideSmram(const Environment &Env, UINT64 Address, UINT64 Size)
{
  return (Size <= MAX_UINT64 - Address) && Env.IsOutsideSmram(Address, Size);
}

/// The caller's table at Address, when it is outside SMRAM and holds every record.
BOOLEAN CallerTableUsable(const Environment &Env, UINT64 Address, UINT64 Size)
{
  return (Address != 0) && (Size >= TableBytes(Env.Layout)) && RangeOutsideSmram(Env, Address, Size);
}

EFI_STATUS Load(State &S, const Environment &Env, const USB_PORT_CONFIG_MESSAGE &Message)
{
  if (IsLoaded(S)) {
    return EFI_SUCCESS;
  }
  if (!CallerTableUsable(Env, Message.TablePtr, Message.TableSize)) {
    return EFI_INVALID_PARAMETER;
  }
  // Missing memory leaves that copy absent; applying skips what is absent.
  Zr::PoolPtr<UINT16> Words = Zr::AllocateZeroed<UINT16>(USB_PORT_CONFIG_WORDS);
  if (Words) {
    CopyMem(Words.Get(), Message.ConfigWords, sizeof(Message.ConfigWords));
  }
  Zr::PoolPtr<USB_PORT_RECORD> Table =
    Zr::AllocateZeroed<USB_PORT_RECORD>(Env.Layout.Usb2Records + Env.Layout.Usb3Records);
  if (Table) {
    // Only the records are copied, once; the caller's memory is not read again.
    CopyMem(Table.Get(), reinterpret_cast<CONST VOID *>(static_cast<UINTN>(Message.TablePtr)), TableBytes(Env.Layout));
  }
  S.Words = Words.Release();
  S.Table = Table.Release();
  S.Usb2Records = Env.Layout.Usb2Records;
  S.Usb3Records = Env.Layout.Usb3Records;
  if (IsLoaded(S) && (Env.ApplyMode == 1) && (Env.ApplyAndClose != nullptr)) {
    Env.ApplyAndClose();
  }
  return EFI_SUCCESS;
}

EFI_STATUS ChangeWord(State &S, const USB_PORT_CONFIG_MESSAGE &Message)
{
  if (!IsChangeable(Message.PortIndex)) {
    return EFI_INVALID_PARAMETER;
  }
  if (S.Words != nullptr) {
    UINT16 &Word = S.Words[Message.PortIndex];
    Word = static_cast<UINT16>((Word & ~WordEnableBits) | (Message.ConfigWords[0] & WordEnableBits));
  }
  return EFI_SUCCESS;
}

EFI_STATUS RefreshUsable(State &S, const Environment &Env, const USB_PORT_CONFIG_MESSAGE &Message)
{
  if ((S.Table == nullptr) || !CallerTableUsable(Env, Message.TablePtr, Message.TableSize)) {
    return EFI_INVALID_PARAMETER;
  }
  CONST USB_PORT_RECORD *Caller = reinterpret_cast<CONST USB_PORT_RECORD *>(static_cast<UINTN>(Message.TablePtr));
  for (UINTN Index = 0; Index < S.Usb2Records + S.Usb3Records; Index++) {
    S.Table[Index].Usable = Caller[Index].Usable;
  }
  return EFI_SUCCESS;
}

EFI_STATUS Serve(State &S, const Environment &Env, const USB_PORT_CONFIG_MESSAGE &Message)
{
  if (Message.Signature != USB_PORT_CONFIG_SIGNATURE) {
    return EFI_INVALID_PARAMETER;
  }
  switch (Message.Command) {
  case UsbPortConfigLoad: return Load(S, Env, Message);
  case UsbPortConfigChangeWord: return ChangeWord(S, Message);
  case UsbPortConfigRefreshUsable: return RefreshUsable(S, Env, Message);
  default: return EFI_INVALID_PARAMETER;
  }
}

}  // namespace

BOOLEAN IsLoaded(const State &S)
{
  return (S.Words != nullptr) || (S.Table != nullptr);
}

VOID HandleMessage(State &S, const Environment &Env, VOID *CommBuffer, UINTN CommBufferSize)
{
  if ((CommBuffer == nullptr) || (CommBufferSize != sizeof(USB_PORT_CONFIG_MESSAGE)) ||
      !RangeOutsideSmram(Env, reinterpret_cast<UINTN>(CommBuffer), CommBufferSize)) {
    return;
  }
  // The caller can change its buffer at any time: check and use one private copy.
  USB_PORT_CONFIG_MESSAGE Message;
  CopyMem(&Message, CommBuffer, sizeof(Message));
  EFI_STATUS Status = Serve(S, Env, Message);
  CopyMem(static_cast<UINT8 *>(CommBuffer) + OFFSET_OF(USB_PORT_CONFIG_MESSAGE, Status), &Status, sizeof(Status));
}

VOID ComputeEnables(USB_PORT_RECORD *Records, UINTN Count, CONST UINT16 *Words)
{
  for (UINTN Index = 0; Index < Count; Index++) {
    USB_PORT_RECORD &Record = Records[Index];
    INT32 WordIndex = Record.WordIndex;
    if ((Words == nullptr) || (WordIndex < 0) || (WordIndex >= USB_PORT_CONFIG_WORDS)) {
      Record.Enabled = 0;  // a word outside the table enables nothing
      continue;
    }
    UINT16 Word = Words[WordIndex];
    if ((Word & WordPerPortBit) == 0) {
      Record.Enabled = (Word & WordSharedEnable) ? 1 : 0;
    } else if (Record.BitPosition < PerPortPositions) {
      Record.Enabled = ((Word >> (2 + Record.BitPosition)) & 1) ? 1 : 0;
    }
  }
}

UINT32 OverrideValue(UINT32 Current, CONST USB_PORT_RECORD *Records, UINTN Ports, UINT8 FactoryByte)
{
  UINT32 Value = Current;
  for (UINTN Port = 0; Port < Ports; Port++) {
    BOOLEAN Enable =
      (FactoryByte == 0) && (Records != nullptr) && (Records[Port].Enabled != 0) && (Records[Port].Usable != 0);
    Value = Enable ? (Value & ~(1u << Port)) : (Value | (1u << Port));
  }
  return Value;
}

VOID Release(State &S)
{
  Zr::PoolPtr<UINT16> Words(Zr::Exchange<UINT16 *>(S.Words, nullptr));
  Zr::PoolPtr<USB_PORT_RECORD> Table(Zr::Exchange<USB_PORT_RECORD *>(S.Table, nullptr));
}

}  // namespace UsbConfig
