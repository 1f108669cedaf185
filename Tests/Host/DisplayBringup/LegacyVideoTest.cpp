/** @file
  The INT 10h paths (the board has no CSM): the legacy EDID read with its
  retries, and the Intel, AMD and NVIDIA output switching, each against a
  video-BIOS stand-in.
**/

#include <FakeFirmware/FakeFirmware.h>

#include "DisplayBringup.h"
#include "VideoBiosStandIn.h"

extern "C" {
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Protocol/EdidDiscovered.h>
}

namespace {

using namespace DisplayTest;
using Zr::Host::FirmwareTest;

class LegacyVideoTest : public FirmwareTest {
protected:
  VideoBiosStandIn Bios;
  LidStandIn Lid;
  ZR_GRAPHICS_INFO_BUFFER Buffer = {};
};

/// The option ROM at C000:0 names its vendor in its PCI data structure.
class LegacyRom : public Zr::Host::BusDevice {
public:
  explicit LegacyRom(UINT16 Vendor) : mVendor(Vendor) {}
  BOOLEAN Read(Zr::Host::Space Kind, UINT64 Address, UINT32, UINT64 *Value) override
  {
    if ((Kind == Zr::Host::Space::Mmio) && (Address == 0xC0018)) {
      *Value = 0x40;
      return TRUE;
    }
    if ((Kind == Zr::Host::Space::Mmio) && (Address == 0xC0044)) {
      *Value = mVendor;
      return TRUE;
    }
    return FALSE;
  }
  BOOLEAN Write(Zr::Host::Space, UINT64, UINT32, UINT64) override { return FALSE; }

private:
  UINT16 mVendor;
};

TEST_F(LegacyVideoTest, EdidReadRetriesTwelveTimesThenMarksTheFailure)
{
  LegacyRom Rom(0x10DE);
  Fw().Bus().Attach(Rom);
  Bios.Answer = [](ZR_LEGACY_REGISTER_SET &Regs) {
    Regs.X.AX = 0x014F;  // function failed
    return FALSE;
  };
  EXPECT_EQ(Display::ReadLegacyEdid(Bios.Protocol(), &Buffer), EFI_DEVICE_ERROR);
  ASSERT_EQ(Bios.Calls.size(), 12u);
  for (const VideoCall &Call : Bios.Calls) {
    EXPECT_EQ(Call.Ax, 0x4F15);
    EXPECT_EQ(Call.Bx, 1);
    EXPECT_EQ(Call.Cx, 0) << "NVIDIA's video BIOS is asked for controller 0";
    EXPECT_EQ(Call.Dx, 0);
  }
  EXPECT_EQ(Buffer.Edid[19], 0x55);
  EXPECT_EQ(Buffer.Edid[108], 1);
  EXPECT_EQ(UINT32(Buffer.EdidSize), 0u);
  Fw().Bus().Detach(Rom);
}

TEST_F(LegacyVideoTest, ClosedLidEndsTheRetriesAfterOne)
{
  Lid.Set(FALSE);
  Bios.Answer = [](ZR_LEGACY_REGISTER_SET &) { return TRUE; };  // carry set
  EXPECT_EQ(Display::ReadLegacyEdid(Bios.Protocol(), &Buffer), EFI_DEVICE_ERROR);
  EXPECT_EQ(Bios.Calls.size(), 1u) << "the lid reads closed after the first try";
  EXPECT_EQ(Bios.Calls[0].Cx, 2) << "another vendor's ROM: selector 2";
}

TEST_F(LegacyVideoTest, EdidReadSucceedsOnALaterTry)
{
  UINTN Tries = 0;
  Bios.Answer = [&Tries](ZR_LEGACY_REGISTER_SET &Regs) {
    Regs.X.AX = (++Tries == 3) ? 0x004F : 0x024F;
    return FALSE;
  };
  EXPECT_EQ(Display::ReadLegacyEdid(Bios.Protocol(), &Buffer), EFI_SUCCESS);
  EXPECT_EQ(Bios.Calls.size(), 3u);
  EXPECT_EQ(UINT32(Buffer.EdidSize), 128u) << "no extension: one block";
  EXPECT_EQ(Buffer.Edid[19], 0) << "no failure marks";
}

/// Frees the output children the Intel path installed.
VOID RemoveChildren()
{
  UINTN Count = 0;
  EFI_HANDLE *Handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiEdidDiscoveredProtocolGuid, nullptr, &Count, &Handles))) {
    return;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    VOID *Path = nullptr;
    VOID *Edid = nullptr;
    gBS->HandleProtocol(Handles[Index], &gEfiDevicePathProtocolGuid, &Path);
    gBS->HandleProtocol(Handles[Index], &gEfiEdidDiscoveredProtocolGuid, &Edid);
    gBS->UninstallMultipleProtocolInterfaces(Handles[Index], &gEfiDevicePathProtocolGuid, Path,
                                             &gEfiEdidDiscoveredProtocolGuid, Edid, nullptr);
    FreePool(Path);
    FreePool(Edid);
  }
  FreePool(Handles);
}

TEST_F(LegacyVideoTest, IntelClosedLidSetsTheExternalOutputAndItsChild)
{
  Bios.Answer = [](ZR_LEGACY_REGISTER_SET &Regs) {
    if ((Regs.X.AX == 0x5F64) && (Regs.X.BX == 0x0200)) {
      Regs.H.CH = 0x0C;  // panel and output 0x04 attached
    }
    return FALSE;
  };
  EFI_DEVICE_PATH_PROTOCOL *Igpu = ConvertTextToDevicePath(u"PciRoot(0x0)/Pci(0x2,0x0)"_c16);
  ZR_VGA_CONTROLLER_RECORD Record = {};
  Record.DevicePath = reinterpret_cast<UINTN>(Igpu);
  Display::StartIntelLegacy(Bios.Protocol(), Record, TRUE);

  ASSERT_EQ(Bios.CountOf(0x5F61), 1u);
  EXPECT_EQ(Bios.Calls[0].Bx, 0x0600) << "lid hook: BL 0 closed, BH 6";
  ASSERT_EQ(Bios.CountOf(0x5F64, 0), 1u);
  for (const VideoCall &Call : Bios.Calls) {
    if ((Call.Ax == 0x5F64) && (Call.Bx == 0)) {
      EXPECT_EQ(Call.Cx, 0x0004) << "CL = 0x04, CH 0";
    }
  }
  UINTN Count = 0;
  EFI_HANDLE *Handles = nullptr;
  ASSERT_EQ(gBS->LocateHandleBuffer(ByProtocol, &gEfiEdidDiscoveredProtocolGuid, nullptr, &Count, &Handles),
            EFI_SUCCESS);
  ASSERT_EQ(Count, 1u) << "only entry 3; the panel entry is never installed";
  UINT32 Adr = 0;
  EXPECT_TRUE(Display::LastAdrOf(Display::PathBytes(Display::DevicePathOf(Handles[0])), &Adr));
  EXPECT_EQ(Adr, 0x80013332u);
  FreePool(Handles);
  RemoveChildren();
  FreePool(Igpu);
}

TEST_F(LegacyVideoTest, EveryAllocationOfTheIntelSwitchRefusedInTurn)
{
  Bios.Answer = [](ZR_LEGACY_REGISTER_SET &Regs) {
    if ((Regs.X.AX == 0x5F64) && (Regs.X.BX == 0x0200)) {
      Regs.H.CH = 0x0C;
    }
    return FALSE;
  };
  EFI_DEVICE_PATH_PROTOCOL *Igpu = ConvertTextToDevicePath(u"PciRoot(0x0)/Pci(0x2,0x0)"_c16);
  ZR_VGA_CONTROLLER_RECORD Record = {};
  Record.DevicePath = reinterpret_cast<UINTN>(Igpu);
  // The children's paths and EDID records, installed, are the driver's as long as it lives.
  auto Children = [] {
    std::vector<const void *> Kept;
    UINTN Count = 0;
    EFI_HANDLE *Handles = nullptr;
    if (!EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiEdidDiscoveredProtocolGuid, nullptr, &Count, &Handles))) {
      for (UINTN Index = 0; Index < Count; Index++) {
        VOID *Path = nullptr;
        VOID *Edid = nullptr;
        gBS->HandleProtocol(Handles[Index], &gEfiDevicePathProtocolGuid, &Path);
        gBS->HandleProtocol(Handles[Index], &gEfiEdidDiscoveredProtocolGuid, &Edid);
        EXPECT_NE(Path, nullptr) << "an output child without its device path";
        Kept.insert(Kept.end(), {Path, Edid});
      }
      FreePool(Handles);
    }
    return Kept;
  };
  const Zr::Host::AllocationFlow Flow = {"Intel switch with the lid closed",
                                         [&] {
                                           Display::StartIntelLegacy(Bios.Protocol(), Record, TRUE);
                                           return EFI_SUCCESS;
                                         },
                                         [](EFI_STATUS, BOOLEAN) {},
                                         Children,
                                         // The paths of outputs not installed wait in the driver's table.
                                         {"BuildChildPaths"}};
  EXPECT_GT(SweepAllocationFailuresApart(Flow), 0u);
  FreePool(Igpu);
}

TEST_F(LegacyVideoTest, AmdSetsItsOnlyConnectedOutputWhateverTheLid)
{
  Bios.Answer = [](ZR_LEGACY_REGISTER_SET &Regs) {
    if (Regs.X.AX == 0xA017) {
      Regs.X.CX = 0x0008;
    }
    if ((Regs.X.AX == 0xA018) && (Regs.X.BX == 0)) {
      Regs.X.DX = 0x0008;
    }
    return TRUE;  // the AMD calls do not look at the carry
  };
  Display::StartAmdLegacy(Bios.Protocol(), FALSE);
  ASSERT_EQ(Bios.CountOf(0xA018, 0x0100), 1u);
  EXPECT_EQ(Bios.Calls.back().Cx, 0x0008);
  EXPECT_EQ(Bios.Calls[0].Ax, 0x4F10) << "panel power first";
  EXPECT_EQ(Bios.Calls[0].Bx, 0x0001) << "BL 1, BH 0 with the lid open";
}

TEST_F(LegacyVideoTest, NvidiaNeverSwitchesWhenTheBiosSaysNo)
{
  Bios.Answer = [](ZR_LEGACY_REGISTER_SET &Regs) {
    Regs.H.AH = 0;
    if (Regs.X.BX == 0x0895) {
      Regs.H.CL = (Regs.H.CH == 3) ? 0 : 0xFF;  // a panel and nothing else
    }
    if (Regs.X.BX == 0x048F) {
      Regs.X.DX = BIT11;
    }
    return FALSE;
  };
  Display::StartNvidiaLegacy(Bios.Protocol(), TRUE);
  EXPECT_EQ(Bios.CountOf(0x4F14, 0x0695), 0u) << "no begin-set";
  EXPECT_EQ(Bios.CountOf(0x4F14, 0x0495), 0u) << "no display added";
  EXPECT_EQ(Bios.CountOf(0x4F14, 0x018F), 1u) << "the boot lid is told";
}

TEST_F(LegacyVideoTest, NvidiaSwitchAllowedNeedsItsStatusOnlyOnATick)
{
  // The switch-allowed call fails (AH 1) but its DX permits the switch.
  Bios.Answer = [](ZR_LEGACY_REGISTER_SET &Regs) {
    Regs.H.AH = (Regs.X.BX == 0x048F) ? 1 : 0;
    if (Regs.X.BX == 0x0895) {
      Regs.H.CL = (Regs.H.CH == 3) ? 0 : 0xFF;
    }
    if (Regs.X.BX == 0x048F) {
      Regs.X.DX = 0;
    }
    return FALSE;
  };
  Display::StartNvidiaLegacy(Bios.Protocol(), FALSE);
  EXPECT_EQ(Bios.CountOf(0x4F14, 0x0695), 1u) << "the start looks at DX alone";
  EXPECT_EQ(Bios.CountOf(0x4F14, 0x0495), 1u) << "the panel is added";

  Bios.Calls.clear();
  Display::NvidiaLidClosed() = FALSE;
  Lid.Set(FALSE);  // closed
  Display::NvidiaLegacyTick(nullptr, nullptr);
  EXPECT_EQ(Bios.CountOf(0x4F14, 0x008F), 1u) << "the lid change is told";
  EXPECT_EQ(Bios.CountOf(0x4F14, 0x0695), 0u) << "a failed switch-allowed call stops the tick";
}

TEST_F(LegacyVideoTest, NvidiaFourthDisplayOfAKindIsLeftOut)
{
  Bios.Answer = [](ZR_LEGACY_REGISTER_SET &Regs) {
    Regs.H.AH = 0;
    if (Regs.X.BX == 0x0895) {
      // Panel 0; four displays of kind 6 (8 to 11); none of the others.
      Regs.H.CL = (Regs.H.CH == 3) ? 0 : (Regs.H.CH == 6) ? static_cast<UINT8>(8 + Regs.H.CL) : 0xFF;
    }
    if (Regs.X.BX == 0x0A95) {
      Regs.H.CL = 0x10;  // not a panel
    }
    if (Regs.X.BX == 0x0795) {
      Regs.X.DI = 1u << 11;  // only the fourth is attached
    }
    return FALSE;
  };
  Display::StartNvidiaLegacy(Bios.Protocol(), TRUE);
  EXPECT_EQ(Bios.CountOf(0x4F14, 0x0695), 1u) << "begin set";
  EXPECT_EQ(Bios.CountOf(0x4F14, 0x0495), 0u) << "the fourth display has no slot to be chosen from";
}

}  // namespace
