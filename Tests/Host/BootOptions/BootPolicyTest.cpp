/** @file
  The boot policy: list switches, per-option switches, device class and
  the hidden flag.
**/

#include <gtest/gtest.h>

#include "BootPolicy.h"

namespace {

// Owns the settings behind a policy view. Both lists start enabled, while all option bytes start
// at 0, which leaves USB and optical boot off until a test turns them on.
struct Policy {
  ZR_BOOT_ORDER_RECORD Uefi = {};
  ZR_BOOT_ORDER_RECORD Legacy = {};
  UINT8 Options[ZR_BOOT_OPTIONS_SIZE] = {};

  Policy()
  {
    Uefi.ListEnabled = 1;
    Legacy.ListEnabled = 1;
  }
  // The view points into this object, so the object must outlive it.
  Zr::BootPolicyView View() const { return {&Uefi, &Legacy, Options}; }
};

// A baseline without USB, IP or BBS facts and with no flags, which the default policy allows. Each
// test adds the single fact it is about.
Zr::BootOptionFacts Disk(UINT64 Number = 1)
{
  Zr::BootOptionFacts Facts;
  Facts.OptionNumber = Number;
  Facts.Attributes = LOAD_OPTION_ACTIVE;
  Facts.Trailer = {0, ZR_BOOT_OPTION_MAGIC};
  return Facts;
}

TEST(BootPolicy, ListSwitchSparesOnlyApplications)
{
  Policy Settings;
  Settings.Uefi.ListEnabled = 0;
  Zr::BootOptionFacts App = Disk();
  App.Attributes |= Zr::kCategoryApplication;
  EXPECT_FALSE(Zr::IsAllowedByPolicy(Settings.View(), Disk()));
  EXPECT_TRUE(Zr::IsAllowedByPolicy(Settings.View(), App));
  // Without readable policy variables only applications boot.
  EXPECT_FALSE(Zr::IsAllowedByPolicy(Zr::BootPolicyView(), Disk()));
  EXPECT_TRUE(Zr::IsAllowedByPolicy(Zr::BootPolicyView(), App));
}

TEST(BootPolicy, DisabledEntriesAndHiddenOptionsAreRefused)
{
  Policy Settings;
  Settings.Uefi.Count = 2;
  // Number and switch are paired by index: option 4 is enabled and option 7 is not.
  Settings.Uefi.OptionNumber[0] = 4;
  Settings.Uefi.OptionNumber[1] = 7;
  Settings.Uefi.OptionEnabled[0] = 1;
  Settings.Uefi.OptionEnabled[1] = 0;
  EXPECT_TRUE(Zr::IsAllowedByPolicy(Settings.View(), Disk(4)));
  EXPECT_FALSE(Zr::IsAllowedByPolicy(Settings.View(), Disk(7)));
  // A new option has no number yet and no entry.
  EXPECT_TRUE(Zr::IsAllowedByPolicy(Settings.View(), Disk(ZR_LOAD_OPTION_NUMBER_UNASSIGNED)));

  Zr::BootOptionFacts Hidden = Disk(4);
  Hidden.Trailer.Flags = ZR_BOOT_FLAG_HIDDEN;
  // Option 4 was allowed above, so the hidden flag alone causes this refusal.
  EXPECT_FALSE(Zr::IsAllowedByPolicy(Settings.View(), Hidden));
}

TEST(BootPolicy, DeviceClassRules)
{
  struct Case {
    const char *Name;
    Zr::BootOptionFacts Option;
    UINT8 UsbBoot;
    UINT8 OpticalBoot;
    BOOLEAN Allowed;
  };
  // Several cases set the switch of the other device class to the opposite value, so reading the
  // wrong option byte would change the result.
  Zr::BootOptionFacts Stick = Disk();
  Stick.HasUsbNode = TRUE;
  Zr::BootOptionFacts Pxe = Disk();
  Pxe.IsIp = TRUE;
  // The IP fact must win over the USB node, or turning USB boot off would also block network boot
  // through such an adapter.
  Pxe.HasUsbNode = TRUE;  // a USB network adapter
  Zr::BootOptionFacts LegacyUsb = Disk();
  LegacyUsb.IsBbs = TRUE;
  LegacyUsb.HasBbsIndex = TRUE;
  // No USB node is set here, so the entry can be recognised as USB only by its BBS index.
  LegacyUsb.BbsIndex = 19;
  Zr::BootOptionFacts Optical = Disk();
  Optical.Trailer.Flags = ZR_BOOT_FLAG_CLASS_OPTICAL;
  Zr::BootOptionFacts OtherClass = Disk();
  OtherClass.Trailer.Flags = 0x10;
  const Case Cases[] = {
    {"USB stick, USB boot off", Stick, 0, 1, FALSE},
    {"USB stick, USB boot on", Stick, 1, 0, TRUE},
    {"PXE over USB, USB boot off", Pxe, 0, 0, TRUE},
    {"legacy USB entry, USB boot off", LegacyUsb, 0, 1, FALSE},
    {"legacy USB entry, USB boot on", LegacyUsb, 1, 0, TRUE},
    {"optical, optical boot off", Optical, 1, 0, FALSE},
    {"optical, optical boot on", Optical, 0, 1, TRUE},
    {"other device class", OtherClass, 0, 0, TRUE},
  };
  for (const Case &Each : Cases) {
    // New settings for each case, so only the two switches set below differ from the defaults.
    Policy Settings;
    Settings.Options[ZR_BOOT_OPTIONS_USB_BOOT] = Each.UsbBoot;
    Settings.Options[ZR_BOOT_OPTIONS_OPTICAL_BOOT] = Each.OpticalBoot;
    EXPECT_EQ(Zr::IsAllowedByPolicy(Settings.View(), Each.Option), Each.Allowed) << Each.Name;
  }
}

}  // namespace
