/** @file
  Fuzz target of the "UCFG" message handler of the USB factory configuration.

  Input layout: byte 0 picks the PCH series (bit 0) and the apply mode
  (bit 1); then steps of one control byte and a 160-byte message each; the
  bytes after the last whole step fill the caller's memory. The caller's
  memory is one 4 KiB arena: the message goes to its start, and everything
  outside the arena counts as SMRAM. Control bits: 0 moves TablePtr into the
  arena (at its value modulo the arena size), 1 passes a size one byte short,
  2 passes a message that lies in SMRAM.

  After each step only the Status field of the caller's message may have
  changed; at the end the configuration is applied and released.
**/

#include <cstddef>
#include <cstdint>

#include "HostLibc.h"
#include "UsbPortConfig.h"

namespace {

constexpr size_t ArenaSize = 4096;
constexpr size_t StatusOffset = OFFSET_OF(USB_PORT_CONFIG_MESSAGE, Status);

alignas(8) uint8_t gArena[ArenaSize];
UsbConfig::Environment gEnv;

BOOLEAN IsOutsideSmram(UINT64 Address, UINT64 Size)
{
  uint64_t Start = reinterpret_cast<uintptr_t>(gArena);
  return (Address >= Start) && (Size <= ArenaSize) && (Address - Start <= ArenaSize - Size);
}

void Apply()
{
  UsbConfig::State &S = UsbConfig::gState;
  if (S.Table != nullptr) {
    UsbConfig::ComputeEnables(S.Table, S.Usb2Records + S.Usb3Records, S.Words);
    UsbConfig::OverrideValue(0, S.Table, gEnv.Layout.Usb2Ports, S.FactoryByte);
    UsbConfig::OverrideValue(0, S.Table + S.Usb2Records, gEnv.Layout.Usb3Ports, S.FactoryByte);
  }
  UsbConfig::Release(S);
}

VOID ApplyAndClose()
{
  Apply();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
  constexpr size_t StepSize = 1 + sizeof(USB_PORT_CONFIG_MESSAGE);
  if (Size < 1) {
    return 0;
  }
  gEnv = {(Data[0] & 1) ? UsbConfig::PchHLayout : UsbConfig::PchLpLayout, static_cast<UINT8>((Data[0] >> 1) & 1),
          IsOutsideSmram, ApplyAndClose};
  size_t Steps = (Size - 1) / StepSize;
  size_t Tail = 1 + Steps * StepSize;
  memset(gArena, 0, sizeof(gArena));
  size_t Fill = (Size - Tail < ArenaSize - sizeof(USB_PORT_CONFIG_MESSAGE))
                  ? Size - Tail
                  : ArenaSize - sizeof(USB_PORT_CONFIG_MESSAGE);
  memmove(gArena + sizeof(USB_PORT_CONFIG_MESSAGE), Data + Tail, Fill);

  USB_PORT_CONFIG_MESSAGE InSmram;
  for (size_t Step = 0; Step < Steps; Step++) {
    const uint8_t *Bytes = Data + 1 + Step * StepSize;
    uint8_t Control = Bytes[0];
    USB_PORT_CONFIG_MESSAGE Message;
    memmove(&Message, Bytes + 1, sizeof(Message));
    if (Control & 1) {
      Message.TablePtr = reinterpret_cast<uintptr_t>(gArena) + (Message.TablePtr % ArenaSize);
    }
    void *Buffer = (Control & 4) ? static_cast<void *>(&InSmram) : static_cast<void *>(gArena);
    memmove(Buffer, &Message, sizeof(Message));
    UINTN Length = sizeof(Message) - ((Control & 2) ? 1 : 0);
    UsbConfig::HandleMessage(UsbConfig::gState, gEnv, Buffer, Length);
    // Only Status is ever written back, and only to a message the handler accepted.
    const uint8_t *After = static_cast<const uint8_t *>(Buffer);
    const uint8_t *Before = reinterpret_cast<const uint8_t *>(&Message);
    bool Refused = (Control & 6) != 0;
    for (size_t Index = 0; Index < sizeof(Message); Index++) {
      bool StatusByte = (Index >= StatusOffset) && !Refused;
      if (!StatusByte && (After[Index] != Before[Index])) {
        __builtin_trap();
      }
    }
  }
  Apply();
  return 0;
}
