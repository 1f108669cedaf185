/** @file
  The USB port configuration held in SMRAM: the message handler, the port
  enables and the override values, free of SMM and hardware access.
**/

#ifndef USB_PORT_CONFIG_H_
#define USB_PORT_CONFIG_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/UsbPortConfigMessage.h>
}

namespace UsbConfig {

/// Port counts of the PCH series: records in the table, override bits in the controller.
struct PortLayout {
  UINTN Usb2Records;
  UINTN Usb3Records;
  UINTN Usb2Ports;
  UINTN Usb3Ports;
};

constexpr PortLayout PchLpLayout = {12, 6, 10, 6};
constexpr PortLayout PchHLayout = {16, 10, 14, 10};

constexpr UINTN TableBytes(const PortLayout &Layout)
{
  return (Layout.Usb2Records + Layout.Usb3Records) * sizeof(USB_PORT_RECORD);
}

/// What the handler needs from its surroundings.
struct Environment {
  PortLayout Layout;
  UINT8 ApplyMode;
  /// TRUE when [Address, Address + Size) lies entirely outside SMRAM (the sum does not wrap).
  BOOLEAN (*IsOutsideSmram)(UINT64 Address, UINT64 Size);
  /// Applies the loaded configuration and stops serving messages.
  VOID (*ApplyAndClose)();
};

/// The SMRAM copies. Words and Table are owned pool; NULL when absent or freed.
struct State {
  UINT16 *Words;
  USB_PORT_RECORD *Table;
  UINTN Usb2Records;
  UINTN Usb3Records;
  UINT8 FactoryByte;
};

extern constinit State gState;

constexpr INT32 ChangeablePorts[] = {24, 25, 32, 33, 34, 36};
constexpr UINT16 WordEnableBits = 0x0FFE;  ///< Bit 1 and bits 2 to 11.

/**
  Serves one message at CommBuffer. The message is copied into SMRAM once and
  only the copy is checked and used; only Status is written back. A message
  of the wrong size or not entirely outside SMRAM is ignored.
**/
VOID HandleMessage(State &S, const Environment &Env, VOID *CommBuffer, UINTN CommBufferSize);

/// Sets Enabled of every record from the port words (a word index outside them is a disabled port).
VOID ComputeEnables(USB_PORT_RECORD *Records, UINTN Count, CONST UINT16 *Words);

/// The override value for Ports ports: bit i clear when record i is enabled and usable and the factory byte is 0.
UINT32 OverrideValue(UINT32 Current, CONST USB_PORT_RECORD *Records, UINTN Ports, UINT8 FactoryByte);

/// Frees both copies and forgets them.
VOID Release(State &S);

BOOLEAN IsLoaded(const State &S);

}  // namespace UsbConfig

#endif
