/** @file
  Walks over outside data: option-ROM images, the capability list, device
  path nodes, and the version texts taken from option ROMs.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <string>
#include <vector>

#include "DisplayRules.h"

namespace {

using Zr::Host::FirmwareTest;

class OptionRomTest : public FirmwareTest {};

/// Appends an image of Units x 512 bytes with its PCI data structure.
void AddImage(std::vector<UINT8> &Rom, UINT8 CodeType, UINT16 Units, bool Last)
{
  size_t Start = Rom.size();
  Rom.resize(Start + (Units ? Units * 512u : 64u), 0);
  Rom[Start] = 0x55;
  Rom[Start + 1] = 0xAA;
  Rom[Start + 0x18] = 0x20;
  Rom[Start + 0x20 + 0x10] = Units & 0xFF;
  Rom[Start + 0x20 + 0x11] = Units >> 8;
  Rom[Start + 0x20 + 0x14] = CodeType;
  Rom[Start + 0x20 + 0x15] = Last ? 0x80 : 0;
}

TEST_F(OptionRomTest, ImagesByCodeType)
{
  std::vector<UINT8> Rom;
  AddImage(Rom, 0, 2, false);
  AddImage(Rom, 3, 4, true);
  Display::OptionRomImages Images = Display::WalkOptionRom(Zr::ByteView(Rom.data(), Rom.size()));
  EXPECT_TRUE(Images.HasLegacy);
  EXPECT_EQ(Images.LegacySize, 1024u);
  EXPECT_TRUE(Images.HasEfi);
  EXPECT_EQ(Images.EfiSize, 2048u);
  EXPECT_FALSE(Display::WalkOptionRom(Zr::ByteView(nullptr, 0)).HasLegacy) << "no ROM, no walk";
}

TEST_F(OptionRomTest, WalkStaysInsideTheRom)
{
  // A zero-length image that never says it is the last.
  std::vector<UINT8> Zero;
  AddImage(Zero, 3, 0, false);
  Display::OptionRomImages Images = Display::WalkOptionRom(Zr::ByteView(Zero.data(), Zero.size()));
  EXPECT_TRUE(Images.HasEfi);
  EXPECT_EQ(Images.EfiSize, 0u);

  // A data-structure pointer and an image length beyond the ROM.
  std::vector<UINT8> Wild;
  AddImage(Wild, 0, 1, false);
  Wild[0x20 + 0x10] = 0xFF;
  Wild[0x20 + 0x11] = 0xFF;
  EXPECT_TRUE(Display::WalkOptionRom(Zr::ByteView(Wild.data(), Wild.size())).HasLegacy);
  Wild[0x18] = 0xF0;
  Wild[0x19] = 0xFF;
  EXPECT_FALSE(Display::WalkOptionRom(Zr::ByteView(Wild.data(), Wild.size())).HasLegacy);
  EXPECT_FALSE(Display::WalkOptionRom(Zr::ByteView(Wild.data(), 0x19)).HasLegacy) << "header cut short";
}

TEST_F(OptionRomTest, CapabilityWalkEndsOnACycle)
{
  UINT8 Config[256] = {};
  Config[0x06] = 0x10;  // capability list
  Config[0x34] = 0x40;
  Config[0x40] = 0x01;
  Config[0x41] = 0x50;
  Config[0x50] = 0x10;
  Config[0x51] = 0x00;
  EXPECT_EQ(Display::FindPciCapability(Zr::ByteView(Config), 0x10), 0x50);
  Config[0x50] = 0x05;
  Config[0x51] = 0x40;  // back to the first entry
  EXPECT_EQ(Display::FindPciCapability(Zr::ByteView(Config), 0x10), 0);
  Config[0x34] = 0xFF;
  EXPECT_EQ(Display::FindPciCapability(Zr::ByteView(Config), 0x01), 0);
  Config[0x34] = 0x40;
  Config[0x06] = 0;
  EXPECT_EQ(Display::FindPciCapability(Zr::ByteView(Config), 0x01), 0) << "no list without the status bit";
  Config[0x06] = 0x10;
  Config[0x34] = 0xFF - 0;  // pointer at the very end
  EXPECT_EQ(Display::FindPciCapability(Zr::ByteView(Config, 0x40), 0x01), 0) << "short view";
}

TEST_F(OptionRomTest, DevicePathNodes)
{
  // PciRoot(0)/Pci(1,0)/Pci(0,0)/AcpiAdr(0x80010100)/End
  const UINT8 Path[] = {2, 1, 12, 0, 0x41, 0xD0, 0x0A, 0x03, 0, 0, 0,    0,    1,    1,    6,    0,    0, 1,
                        1, 1, 6,  0, 0,    0,    2,    3,    8, 0, 0x00, 0x01, 0x01, 0x80, 0x7F, 0xFF, 4, 0};
  Display::PciNodeSummary Summary = Display::SummarizePciNodes(Zr::ByteView(Path));
  EXPECT_EQ(Summary.Count, 2u);
  EXPECT_EQ(Summary.FirstDevice, 1);
  EXPECT_EQ(Summary.FirstFunction, 0);
  UINT32 Adr = 0;
  ASSERT_TRUE(Display::LastAdrOf(Zr::ByteView(Path), &Adr));
  EXPECT_EQ(Adr, 0x80010100u);
  EXPECT_FALSE(Display::LastAdrOf(Zr::ByteView(Path, 24), &Adr)) << "a cut path ends the walk";
  const UINT8 Broken[] = {1, 1, 2, 0};  // length below the header
  EXPECT_EQ(Display::SummarizePciNodes(Zr::ByteView(Broken)).Count, 0u);
  EXPECT_TRUE(Display::HasDevicePathNode(Zr::ByteView(Path), 2, 3)) << "the _ADR node";
  EXPECT_FALSE(Display::HasDevicePathNode(Zr::ByteView(Path), 1, 5)) << "no hardware Controller node";
  EXPECT_FALSE(Display::HasDevicePathNode(Zr::ByteView(Path, 30), 2, 3)) << "a node cut short is not read";
}

std::u16string VersionOf(UINT16 Vendor, const std::string &Rom, UINTN Capacity = Display::kVersionTextChars)
{
  std::vector<CHAR16> Text(Capacity, 0xAF);
  Display::BuildLegacyVersionText(Vendor, Zr::ByteView(reinterpret_cast<const UINT8 *>(Rom.data()), Rom.size()),
                                  Text.data(), Capacity);
  return Zr::Host::Text(Text.data());
}

TEST_F(OptionRomTest, VersionTextsByVendor)
{
  EXPECT_EQ(VersionOf(0x1002, "xxATI VER 1.2 ... SWBRT5555.001.000.000.0000xx"), u"AMD SWBRT5555.001.")
    << "SWBRT wins over ATI VER";
  EXPECT_EQ(VersionOf(0x8086, "....VBIOS 1234 5678 rest"), u"INTEL(R) VBIOS 1234 5678 ")
    << "the separator after the marker is not taken";
  EXPECT_EQ(VersionOf(0x10DE, "Version 86.04.5D.00.0A etc"), u"nVidia 86.04.5D.00.0A ");
  EXPECT_EQ(VersionOf(0x10DE, "no marker here"), u"nVidia ");
  EXPECT_EQ(VersionOf(0x1234, "VBIOS 1234567890"), u"");
}

TEST_F(OptionRomTest, VersionTextStaysInsideRomAndField)
{
  EXPECT_EQ(VersionOf(0x8086, "VBIOS 12"), u"INTEL(R) VBIOS 12") << "bytes behind the ROM are not taken";
  EXPECT_EQ(VersionOf(0x10DE, "Version"), u"nVidia ");
  EXPECT_EQ(VersionOf(0x8086, "VBIOS 1234567890", 18), u"INTEL(R) VBIOS 12") << "cut to the field";
  std::string Far(5000, '.');
  Far.replace(4094, 5, "VBIOS");
  EXPECT_EQ(VersionOf(0x8086, Far), u"INTEL(R) VBIOS ") << "the search ends at 4096 bytes";
}

TEST_F(OptionRomTest, GopVersionIsCutToItsField)
{
  CHAR16 Field[16];
  Display::CopyVersionText(Field, 16, u"12.34.56.789 long tail"_c16);
  EXPECT_EQ(Zr::Host::Text(Field), u"12.34.56.789 lo");
  const UINT8 Short[300] = {};
  EXPECT_FALSE(Display::VbtLidSwitchMode(Zr::ByteView(Short))) << "a short VBT is not read past";
  UINT8 Vbt[400] = {};
  Vbt[311] = 0x80;
  EXPECT_TRUE(Display::VbtLidSwitchMode(Zr::ByteView(Vbt)));
}

}  // namespace
