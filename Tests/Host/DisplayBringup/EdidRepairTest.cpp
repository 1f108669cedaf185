/** @file
  EDID repairs: the shifted LGD EDID, extension counts behind discrete GPUs,
  timings the panels cannot drive, the 4K flag and the copy size. Repaired
  EDIDs are checked by edid-decode where it is installed.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "DisplayRules.h"
#include "EdidFixture.h"

namespace {

using namespace DisplayTest;
using Zr::Host::FirmwareTest;

class EdidRepairTest : public FirmwareTest {};

UINT8 (&Raw(Edid &E))[256]
{
  return *reinterpret_cast<UINT8(*)[256]>(E.data());
}

/// edid-decode's verdict on the checksums of the first Size bytes; empty when fine.
std::string ChecksumComplaints(const Edid &E, size_t Size)
{
  if (access("/usr/bin/edid-decode", X_OK) != 0) {
    return "";
  }
  char Path[] = "/tmp/zr-edid-XXXXXX";
  int Fd = mkstemp(Path);
  EXPECT_EQ(write(Fd, E.data(), Size), static_cast<ssize_t>(Size));
  close(Fd);
  std::string Output;
  FILE *Pipe = popen((std::string("/usr/bin/edid-decode -c ") + Path + " 2>&1").c_str(), "r");
  char Line[512];
  while (fgets(Line, sizeof(Line), Pipe) != nullptr) {
    std::string Text(Line);
    if ((Text.find("Checksum") != std::string::npos) && (Text.find("should be") != std::string::npos)) {
      Output += Text;
    }
    if (Text.find("nvalid checksum") != std::string::npos) {
      Output += Text;
    }
  }
  pclose(Pipe);
  unlink(Path);
  return Output;
}

void ExpectValidChecksums(const Edid &E, size_t Size)
{
  EXPECT_TRUE(BlockSumsToZero(E, 0));
  if (Size > 128) {
    EXPECT_TRUE(BlockSumsToZero(E, 1));
  }
  EXPECT_EQ(ChecksumComplaints(E, Size), "");
}

TEST_F(EdidRepairTest, ShiftedLgdEdidIsRepairedWithoutAnIntelController)
{
  Edid Original = MakeEdid(Display::kManufacturerLgd, 0x0661);
  PutTiming(Original, 54, 14850, 1920, 280, 1080, 45);
  Original[126] = 1;
  Checksum(Original, 0);
  // The read lost the first byte: everything moved one down.
  Edid Shifted = {};
  for (size_t i = 1; i < 128; i++) {
    Shifted[i - 1] = Original[i];
  }
  UINT8 Override[256] = {};

  Edid WithIntel = Shifted;
  UINT32 Size = 128;
  Display::EdidFixupResult Result =
    Display::ApplyPanelEdidFixups(Raw(WithIntel), &Size, {TRUE, Display::DiscreteGpu::None}, Override);
  EXPECT_FALSE(Result.Repaired) << "an Intel controller on bus 0 needs no repair";
  EXPECT_EQ(WithIntel, Shifted);

  Result = Display::ApplyPanelEdidFixups(Raw(Shifted), &Size, {FALSE, Display::DiscreteGpu::Nvidia}, Override);
  ASSERT_TRUE(Result.Repaired);
  EXPECT_EQ(Size, 256u);
  EXPECT_EQ(Display::EdidPanelId(Zr::ByteView(Raw(Shifted))), Display::kPanelLgd0661);
  for (size_t i = 0; i < 127; i++) {
    ASSERT_EQ(Shifted[i], Original[i]) << i;
  }
  EXPECT_EQ(Shifted[128], 0x02) << "CEA-861 extension";
  EXPECT_EQ(0, memcmp(Override, Shifted.data(), 256)) << "the override serves the same bytes";
  EXPECT_FALSE(Result.ExtensionCountChanged) << "the NVIDIA rule names another LGD panel";
  ExpectValidChecksums(Shifted, 256);
}

TEST_F(EdidRepairTest, ExtensionCountDropsForPanelsBehindDiscreteGpus)
{
  struct Case {
    UINT16 Manufacturer;
    UINT16 Product;
    Display::DiscreteGpu Gpu;
    bool Drops;
  };
  const Case Cases[] = {
    {Display::kManufacturerLgd, 0x0604, Display::DiscreteGpu::Nvidia, true},
    {Display::kManufacturerAuo, 0xCD8C, Display::DiscreteGpu::Nvidia, false},
    {Display::kManufacturerAuo, 0xCD8C, Display::DiscreteGpu::Amd, true},
    {Display::kManufacturerBoe, 0x08DB, Display::DiscreteGpu::Amd, true},
    {Display::kManufacturerLgd, 0x0661, Display::DiscreteGpu::Amd, true},
    {Display::kManufacturerSdc, 0x4145, Display::DiscreteGpu::Amd, false},
    {Display::kManufacturerLgd, 0x0604, Display::DiscreteGpu::None, false},
  };
  for (const Case &C : Cases) {
    Edid E = MakeEdid(C.Manufacturer, C.Product);
    E[126] = 1;
    Checksum(E, 0);
    Checksum(E, 1);
    UINT32 Size = 256;
    UINT8 Override[256] = {};
    Display::EdidFixupResult Result = Display::ApplyPanelEdidFixups(Raw(E), &Size, {FALSE, C.Gpu}, Override);
    EXPECT_EQ(Result.ExtensionCountChanged, C.Drops) << std::hex << C.Manufacturer << " " << C.Product;
    EXPECT_EQ(E[126], C.Drops ? 0 : 1);
    EXPECT_EQ(Size, 256u) << "the size read is kept";
    if (Result.ExtensionCountChanged) {
      Display::FixEdidChecksums(Raw(E));
      ExpectValidChecksums(E, 128);
    }
  }
}

TEST_F(EdidRepairTest, FortyHertzTimingsAreZeroedAndChecksumsHold)
{
  Edid E = MakeEdid(Display::kManufacturerAuo, 0x1234);
  PutTiming(E, 54, 14850, 1920, 280, 1080, 45);  // 60 Hz
  PutTiming(E, 72, 9900, 1920, 280, 1080, 45);   // 40 Hz
  PutTiming(E, 90, 1, 0, 0, 0, 0);               // a clock without totals
  E[126] = 1;
  Checksum(E, 0);
  Checksum(E, 1);
  Edid Before = E;
  EXPECT_TRUE(Display::DropLowRefreshTimings(Raw(E)));
  for (size_t i = 72; i < 90; i++) {
    EXPECT_EQ(E[i], 0) << i;
  }
  EXPECT_EQ(0, memcmp(&E[54], &Before[54], 18)) << "60 Hz stays";
  EXPECT_EQ(0, memcmp(&E[90], &Before[90], 18)) << "no totals, no judgement";
  ExpectValidChecksums(E, 256);
  EXPECT_FALSE(Display::DropLowRefreshTimings(Raw(E))) << "nothing left to drop";
}

TEST_F(EdidRepairTest, FourKFlagFromTheFirstThreeTimings)
{
  Edid None = MakeEdid(Display::kManufacturerAuo, 1);
  EXPECT_EQ(Display::Panel4kFlag(Zr::ByteView(None.data(), 256)), 0xFF);
  Edid Hd = None;
  PutTiming(Hd, 54, 14850, 1920, 280, 1080, 45);
  EXPECT_EQ(Display::Panel4kFlag(Zr::ByteView(Hd.data(), 256)), 0);
  Edid Uhd = Hd;
  PutTiming(Uhd, 90, 53300, 3840, 160, 2160, 62);
  EXPECT_EQ(Display::Panel4kFlag(Zr::ByteView(Uhd.data(), 256)), 1);
}

TEST_F(EdidRepairTest, EdidsAboveTheAreaAreCut)
{
  EXPECT_EQ(Display::EdidCopySize(128), 128u);
  EXPECT_EQ(Display::EdidCopySize(256), 256u);
  EXPECT_EQ(Display::EdidCopySize(384), 256u);
  EXPECT_EQ(Display::EdidPanelId(Zr::ByteView(nullptr, 0)), 0u) << "a short EDID has no id";
}

}  // namespace
