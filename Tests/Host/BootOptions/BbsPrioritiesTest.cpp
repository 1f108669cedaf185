/** @file
  BBS priorities of a legacy boot and the El Torito checks, the latter on
  images made by xorriso.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <unistd.h>

#include <set>

#include "BbsPriorities.h"
#include "ElToritoImage.h"

namespace {

/// Pool comes from the fake firmware.
class BbsPriorities : public Zr::Host::FirmwareTest {};

constexpr UINT16 kHdd = 2;
constexpr UINT16 kCdrom = ZR_BBS_TYPE_CDROM;
constexpr UINT16 kUsb = 5;

/// What the environment answers, per BBS index.
struct Devices {
  std::set<UINT16> BootableDiscs;
  std::set<UINT16> DisabledOptions;
  std::vector<std::pair<UINT16, BOOLEAN>> DiscQueries;
};

BOOLEAN DiscBootable(VOID *Context, const ZR_BBS_TABLE_ENTRY &Entry, BOOLEAN UsbMode)
{
  auto *State = static_cast<Devices *>(Context);
  // The tests put the entry's index into its Bus field.
  State->DiscQueries.emplace_back(static_cast<UINT16>(Entry.Bus), UsbMode);
  return State->BootableDiscs.count(static_cast<UINT16>(Entry.Bus)) != 0;
}

BOOLEAN OptionEnabled(VOID *Context, UINT16 Index)
{
  return static_cast<Devices *>(Context)->DisabledOptions.count(Index) == 0;
}

struct Machine {
  std::vector<ZR_BBS_TABLE_ENTRY> Table = std::vector<ZR_BBS_TABLE_ENTRY>(21);
  Devices State;
  Zr::BbsEnvironment Environment;

  Machine()
  {
    for (UINT32 Index = 0; Index < Table.size(); Index++) {
      Table[Index].BootPriority = ZR_BBS_IGNORE_ENTRY;
      Table[Index].Bus = Index;
    }
    Environment.PolicyRead = TRUE;
    Environment.UsbBootAllowed = TRUE;
    Environment.OpticalBootAllowed = TRUE;
    Environment.ElToritoBootable = DiscBootable;
    Environment.OptionEnabled = OptionEnabled;
    Environment.Context = &State;
  }
  void Device(UINT16 Index, UINT16 Type)
  {
    Table[Index].BootPriority = ZR_BBS_UNPRIORITIZED_ENTRY;
    Table[Index].DeviceType = Type;
  }
  EFI_STATUS Assign(const Zr::LegacyOptionFacts &Chosen, const std::vector<Zr::LegacyOptionFacts> &Options)
  {
    return Zr::AssignBbsPriorities(Zr::Span<ZR_BBS_TABLE_ENTRY>(Table.data(), Table.size()), Chosen,
                                   Zr::Span<const Zr::LegacyOptionFacts>(Options.data(), Options.size()), Environment);
  }
  UINT16 Priority(UINT16 Index) const { return Table[Index].BootPriority; }
};

Zr::LegacyOptionFacts Option(UINT16 Index, UINT16 Type, UINT32 Flags = 0)
{
  Zr::LegacyOptionFacts Facts;
  Facts.IsBbs = TRUE;
  Facts.DeviceType = Type;
  Facts.HasIndex = TRUE;
  Facts.BbsIndex = Index;
  Facts.Flags = Flags;
  return Facts;
}

TEST_F(BbsPriorities, ChosenFirstThenBootOrderWithGroupsTogether)
{
  Machine Board;
  for (UINT16 Index : {1, 2, 3, 4}) {
    Board.Device(Index, kHdd);
  }
  constexpr UINT32 kGroupA = ZR_BOOT_FLAG_GROUP_MEMBER | (1u << 11);
  // BootOrder: 1 (group A), 2, 3 (group A), 4; the user picks 2.
  std::vector<Zr::LegacyOptionFacts> Order = {Option(1, kHdd, kGroupA), Option(2, kHdd), Option(3, kHdd, kGroupA),
                                              Option(4, kHdd)};
  ASSERT_EQ(Board.Assign(Order[1], Order), EFI_SUCCESS);
  EXPECT_EQ(Board.Priority(2), 0);
  EXPECT_EQ(Board.Priority(1), 1);
  EXPECT_EQ(Board.Priority(3), 2);  // right after its group's first option
  EXPECT_EQ(Board.Priority(4), 3);
  EXPECT_EQ(Board.Priority(0), ZR_BBS_IGNORE_ENTRY);  // absent devices are left alone
}

TEST_F(BbsPriorities, PolicyMarksForbiddenDevices)
{
  Machine Board;
  Board.Device(1, kHdd);
  Board.Device(5, kCdrom);
  Board.Device(6, kCdrom);
  Board.Device(18, kUsb);
  Board.Device(19, kUsb);
  Board.Device(20, kUsb);
  Board.State.BootableDiscs = {6, 18};
  std::vector<Zr::LegacyOptionFacts> Order = {Option(1, kHdd)};

  ASSERT_EQ(Board.Assign(Order[0], Order), EFI_SUCCESS);
  EXPECT_EQ(Board.Priority(5), ZR_BBS_DO_NOT_BOOT_FROM);  // no bootable disc
  EXPECT_EQ(Board.Priority(6), ZR_BBS_UNPRIORITIZED_ENTRY);
  EXPECT_EQ(Board.Priority(18), ZR_BBS_UNPRIORITIZED_ENTRY);
  // Entry 18 is the USB optical one: asked in USB mode; the CD entries not.
  EXPECT_NE(std::find(Board.State.DiscQueries.begin(), Board.State.DiscQueries.end(),
                      std::make_pair<UINT16, BOOLEAN>(18, TRUE)),
            Board.State.DiscQueries.end());
  EXPECT_NE(std::find(Board.State.DiscQueries.begin(), Board.State.DiscQueries.end(),
                      std::make_pair<UINT16, BOOLEAN>(6, FALSE)),
            Board.State.DiscQueries.end());

  Machine NoUsb;
  for (UINT16 Index : {1, 18, 19, 20}) {
    NoUsb.Device(Index, Index == 1 ? kHdd : kUsb);
  }
  NoUsb.Environment.UsbBootAllowed = FALSE;
  NoUsb.State.BootableDiscs = {18};
  ASSERT_EQ(NoUsb.Assign(Order[0], Order), EFI_SUCCESS);
  for (UINT16 Index : {18, 19, 20}) {
    EXPECT_EQ(NoUsb.Priority(Index), ZR_BBS_DO_NOT_BOOT_FROM) << Index;
  }

  Machine NoOptical;
  NoOptical.Device(6, kCdrom);
  NoOptical.Environment.OpticalBootAllowed = FALSE;
  NoOptical.State.BootableDiscs = {6};
  std::vector<Zr::LegacyOptionFacts> Cd = {Option(6, kCdrom)};
  EXPECT_EQ(NoOptical.Assign(Cd[0], Cd), EFI_NOT_FOUND);
  EXPECT_EQ(NoOptical.Priority(6), ZR_BBS_DO_NOT_BOOT_FROM);
}

TEST_F(BbsPriorities, ChosenOptionMustHaveABootableEntry)
{
  Machine Board;
  Board.Device(1, kHdd);
  Board.Device(2, kHdd);
  Board.State.DisabledOptions = {2};
  std::vector<Zr::LegacyOptionFacts> Order = {Option(1, kHdd), Option(2, kHdd)};
  EXPECT_EQ(Board.Assign(Order[1], Order), EFI_NOT_FOUND);
  EXPECT_EQ(Board.Priority(2), ZR_BBS_DO_NOT_BOOT_FROM);

  // A BBS index beyond the table, or optional data too short to hold one,
  // names no entry.
  Zr::LegacyOptionFacts Outside = Option(400, kHdd);
  Zr::LegacyOptionFacts NoIndex = Option(1, kHdd);
  NoIndex.HasIndex = FALSE;
  Zr::LegacyOptionFacts WrongType = Option(1, kCdrom);
  for (const Zr::LegacyOptionFacts &Chosen : {Outside, NoIndex, WrongType}) {
    Machine Fresh;
    Fresh.Device(1, kHdd);
    std::vector<Zr::LegacyOptionFacts> List = {Chosen, Option(1, kHdd)};
    EXPECT_EQ(Fresh.Assign(Chosen, List), EFI_NOT_FOUND);
  }
}

/// One block of an image, BlockSize bytes at Lba.
Zr::ByteView Block(const std::vector<uint8_t> &Image, size_t BlockSize, size_t Lba)
{
  return (Image.size() >= (Lba + 1) * BlockSize) ? Zr::ByteView(Image.data() + Lba * BlockSize, BlockSize)
                                                 : Zr::ByteView();
}

TEST(ElTorito, BootRecordAndCatalogOfXorrisoImages)
{
  std::vector<uint8_t> Bootable = BootTest::MakeIsoImage(true);
  std::vector<uint8_t> Plain = BootTest::MakeIsoImage(false);
  ASSERT_FALSE(Bootable.empty()) << "xorriso is needed to make the El Torito image";
  ASSERT_FALSE(Plain.empty());

  UINT32 Catalog = 0;
  ASSERT_TRUE(Zr::ReadElToritoDescriptor(Block(Bootable, 2048, 17), &Catalog));
  EXPECT_TRUE(Zr::IsBootableCatalog(Block(Bootable, 2048, Catalog)));

  // A corrupted validation entry or a non-bootable default entry fails.
  std::vector<uint8_t> Broken = Bootable;
  Broken[Catalog * 2048 + 30] = 0;
  EXPECT_FALSE(Zr::IsBootableCatalog(Block(Broken, 2048, Catalog)));
  std::vector<uint8_t> NotBootable = Bootable;
  NotBootable[Catalog * 2048 + 32] = 0x00;
  EXPECT_FALSE(Zr::IsBootableCatalog(Block(NotBootable, 2048, Catalog)));

  // Without a boot record block 17 is no El Torito descriptor; with
  // 512-byte blocks block 17 is not the descriptor at all.
  UINT32 Ignored = 0;
  EXPECT_FALSE(Zr::ReadElToritoDescriptor(Block(Plain, 2048, 17), &Ignored));
  EXPECT_FALSE(Zr::ReadElToritoDescriptor(Block(Bootable, 512, 17), &Ignored));
}

}  // namespace
