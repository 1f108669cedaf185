/** @file
  The override writes against a small xHCI: the factory byte disables every
  port, a USB3 port is taken down before its bit is set, and overrides that
  do not hold end in the platform reset.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <map>

#include "UsbPortDisable.h"

namespace {

using Zr::Board::Space;
using Zr::Host::BusDevice;
using Zr::Host::FirmwareTest;
using namespace UsbConfig;

// Runs ApplyUsbPortDisable against a simulated xHCI and checks the registers it leaves behind.
// FakeXhci answers MMIO for one configuration page and one BAR window, and the fixture attaches it
// to the fake bus. Tests set the factory byte, a usable flag or the Locked switch, apply, and read
// the override and port registers directly.
constexpr UINT64 Config = 0xF00A0000;
constexpr UINT64 Bar = 0xD0000000;

/// Configuration space and the few MMIO registers the driver uses.
class FakeXhci : public BusDevice {
public:
  UINT32 Usb2Pdo = 0, Usb3Pdo = 0;
  // While set, override writes are dropped although Write still reports success, so only reading
  // back reveals that they did not hold.
  BOOLEAN Locked = FALSE;
  // Keyed by offset from the BAR; a port register not yet written reads as 0.
  std::map<UINT64, UINT32> PortSc;
  UINT16 Command = 0;

  BOOLEAN Read(Space Kind, UINT64 Address, UINT32 Width, UINT64 *Value) override
  {
    // Refusing other spaces leaves I/O accesses, such as the reset, to the bus.
    if (Kind != Space::Mmio)
      return FALSE;
    if (Address >= Config && Address < Config + 0x100) {
      UINT64 Offset = Address - Config;
      *Value = (Offset == 0) ? 0x12345678 : (Offset == 4) ? Command : (Offset == 0x10) ? Bar : 0;
      return TRUE;
    }
    if (Address < Bar || Address >= Bar + 0x10000)
      return FALSE;
    UINT64 Offset = Address - Bar;
    if (Offset == 0x84F8)
      *Value = Usb2Pdo;
    else if (Offset == 0x84FC)
      *Value = Usb3Pdo;
    else if (Offset == 0x8008)
      *Value = 10u << 8;
    else if (Offset >= 0x480 && Offset < 0x480 + 16 * 32)
      *Value = PortSc[Offset];
    else
      *Value = 0;
    return TRUE;
  }

  BOOLEAN Write(Space Kind, UINT64 Address, UINT32 Width, UINT64 Value) override
  {
    if (Kind != Space::Mmio)
      return FALSE;
    if (Address >= Config && Address < Config + 0x100) {
      // Only the command register is stored; other configuration writes are accepted without
      // effect.
      if (Address - Config == 4)
        Command = static_cast<UINT16>(Value);
      return TRUE;
    }
    if (Address < Bar || Address >= Bar + 0x10000)
      return FALSE;
    UINT64 Offset = Address - Bar;
    if (Offset == 0x84F8 && !Locked)
      Usb2Pdo = static_cast<UINT32>(Value);
    else if (Offset == 0x84FC && !Locked)
      Usb3Pdo = static_cast<UINT32>(Value);
    else if (Offset >= 0x480 && Offset < 0x480 + 16 * 32) {
      // Enabling-disable (PED) takes the link straight to Disabled.
      PortSc[Offset] = static_cast<UINT32>(Value) | ((Value & BIT1) ? (4u << 5) : 0);
    }
    return TRUE;
  }
};

class UsbPortDisableTest : public FirmwareTest {
protected:
  void SetUp() override
  {
    FirmwareTest::SetUp();
    Fw().Bus().Attach(Xhci);
    for (USB_PORT_RECORD &R : Records) {
      R = {};
      R.WordIndex = 0;
      R.Usable = 1;
    }
    Words[0] = 0x0002;  // every port enabled
    // S points at the fixture's own arrays instead of pool copies, so TearDown does not release
    // it.
    S = {Words, Records, 12, 6, 0};
  }
  void TearDown() override
  {
    // The device is a member of the fixture, so it must leave the bus before it is destroyed.
    Fw().Bus().Detach(Xhci);
    FirmwareTest::TearDown();
  }
  FakeXhci Xhci;
  UINT16 Words[USB_PORT_CONFIG_WORDS] = {};
  USB_PORT_RECORD Records[18];
  State S;
};

TEST_F(UsbPortDisableTest, EnabledPortsClearTheirOverrides)
{
  Xhci.Usb2Pdo = 0x3FF;
  // All overrides start set; only this port, enabled but not usable, may keep its bit, 1 << 3.
  Records[3].Usable = 0;
  EXPECT_EQ(ApplyUsbPortDisable(S, PchLpLayout), EFI_SUCCESS);
  EXPECT_EQ(Xhci.Usb2Pdo, 1u << 3);
  EXPECT_EQ(Xhci.Usb3Pdo, 0u);
  EXPECT_EQ(Xhci.Command, 0) << "the command register is restored";
}

TEST_F(UsbPortDisableTest, FactoryByteDisablesEveryPortAndTakesUsb3LinksDown)
{
  S.FactoryByte = 1;
  EXPECT_EQ(ApplyUsbPortDisable(S, PchLpLayout), EFI_SUCCESS);
  EXPECT_EQ(Xhci.Usb2Pdo, 0x3FFu);
  EXPECT_EQ(Xhci.Usb3Pdo, 0x3Fu);
  for (UINTN Port = 0; Port < 6; Port++) {
    // USB3 port registers follow those of 10 USB2 ports, 16 bytes each: port 0 is at 0x480 + 160 =
    // 0x520.
    UINT32 Sc = Xhci.PortSc[0x480 + 16 * (10 + Port)];
    // 0xA0 is link state 5, RxDetect, in the field starting at bit 5, and 0x10000 is the strobe
    // that lets the link state be written.
    EXPECT_EQ(Sc & 0x100A0, 0x100A0u) << "USB3 port " << Port << " sent to RxDetect after its link went down";
  }
}

TEST_F(UsbPortDisableTest, OverridesThatDoNotHoldResetThePlatform)
{
  S.FactoryByte = 1;
  // The overrides keep reading 0 while the factory byte asks for all ports, so the mismatch has to
  // lead to exactly one reset write.
  Xhci.Locked = TRUE;
  ApplyUsbPortDisable(S, PchLpLayout);
  auto Resets = Fw().Bus().Accesses(Space::Io, 0xCF9, TRUE);
  ASSERT_EQ(Resets.size(), 1u);
  EXPECT_EQ(Resets[0].Value, 6u);
}

}  // namespace
