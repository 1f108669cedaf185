/** @file
  The legacy boot handler against a Legacy BIOS stand-in: BBS priorities from
  the boot policy and BootOrder, an optical drive holding an El Torito image
  made by xorriso, and the chosen option handed to LegacyBoot.
**/

#include "BlockDevice.h"
#include "BootVariables.h"

#include <unistd.h>

#include <memory>

extern "C" {
#include <Protocol/CsmLegacyBios.h>
}

#include "ElToritoImage.h"
#include "LegacyBoot.h"

namespace {

using namespace BootTest;

constexpr UINT16 kHddIndex = 1;
constexpr UINT16 kCdIndex = 5;
constexpr UINT16 kBbsHdd = 2;
constexpr UINT8 kSataDevice = 0x1F;
constexpr UINT8 kSataFunction = 2;
constexpr UINT16 kCdPort = 1;

/// The CSM's BBS table and the boots it was asked for.
struct LegacyBiosStandIn {
  ZR_LEGACY_BIOS_PROTOCOL Protocol = {};
  std::vector<ZR_BBS_TABLE_ENTRY> Table = std::vector<ZR_BBS_TABLE_ENTRY>(24);
  std::vector<Bytes> Booted;

  static LegacyBiosStandIn *From(ZR_LEGACY_BIOS_PROTOCOL *This) { return reinterpret_cast<LegacyBiosStandIn *>(This); }
  static EFI_STATUS EFIAPI GetBbsInfo(ZR_LEGACY_BIOS_PROTOCOL *This, UINT16 *HddCount, VOID **HddInfo, UINT16 *BbsCount,
                                      ZR_BBS_TABLE_ENTRY **BbsTable)
  {
    LegacyBiosStandIn *Self = From(This);
    *HddCount = 0;
    *HddInfo = nullptr;
    *BbsCount = static_cast<UINT16>(Self->Table.size());
    *BbsTable = Self->Table.data();
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI LegacyBoot(ZR_LEGACY_BIOS_PROTOCOL *This, EFI_DEVICE_PATH_PROTOCOL *Path, UINT32, VOID *)
  {
    const auto *Bytes = reinterpret_cast<const uint8_t *>(Path);
    From(This)->Booted.emplace_back(Bytes, Bytes + (Bytes[2] | (Bytes[3] << 8)));
    return EFI_DEVICE_ERROR;  // returning means the legacy boot failed
  }

  LegacyBiosStandIn()
  {
    static_assert(offsetof(LegacyBiosStandIn, Protocol) == 0, "the interface comes first");
    Protocol.GetBbsInfo = GetBbsInfo;
    Protocol.LegacyBoot = LegacyBoot;
    for (ZR_BBS_TABLE_ENTRY &Entry : Table) {
      Entry.BootPriority = ZR_BBS_IGNORE_ENTRY;
    }
    Table[kHddIndex].BootPriority = ZR_BBS_UNPRIORITIZED_ENTRY;
    Table[kHddIndex].DeviceType = kBbsHdd;
    Table[kCdIndex].BootPriority = ZR_BBS_UNPRIORITIZED_ENTRY;
    Table[kCdIndex].DeviceType = ZR_BBS_TYPE_CDROM;
    Table[kCdIndex].Device = kSataDevice;
    Table[kCdIndex].Function = kSataFunction;
    Table[kCdIndex].IBV1 = ZR_BBS_IBV1_SATA_PORT | kCdPort;
  }
};

class LegacyBoot : public BootVariablesTest {
protected:
  LegacyBiosStandIn Csm;

  void InstallCsm() { Fw().Install(gZrLegacyBiosProtocolGuid, &Csm.Protocol); }
  /// BootOrder {HDD, CD}, both legacy options, and the setup policy.
  void PutOptionsAndPolicy(UINT8 OpticalBoot, UINT16 CdIndex = kCdIndex)
  {
    Bytes HddIndex;
    PutLe(HddIndex, kHddIndex, 2);
    Bytes CdBbsIndex;
    PutLe(CdBbsIndex, CdIndex, 2);
    Put(u"Boot0002", LoadOptionVariable(LOAD_OPTION_ACTIVE, u"Legacy disk", Join({Bbs(kBbsHdd), End()}), HddIndex));
    Put(u"Boot0001",
        LoadOptionVariable(LOAD_OPTION_ACTIVE, u"Legacy CD", Join({Bbs(ZR_BBS_TYPE_CDROM), End()}), CdBbsIndex));
    Put(u"BootOrder", {2, 0, 1, 0});
    ZR_BOOT_ORDER_RECORD Record = {};
    Record.ListEnabled = 1;
    BootVariablesTest::PutPolicy(Record, {0, 0, 0, 0, OpticalBoot, 1});
  }
  /// A disc in the optical drive, the CSM and the options with the policy.
  void SetUpDisc(bool Bootable, UINT8 OpticalBoot)
  {
    std::vector<uint8_t> Image = MakeIsoImage(Bootable);
    ASSERT_FALSE(Image.empty()) << "xorriso is needed to make the El Torito image";
    // A removable drive with 2048-byte blocks.
    Drive = std::make_unique<BlockDevice>(std::move(Image), 2048, TRUE,
                                          Join({Pci(kSataDevice, kSataFunction), Sata(kCdPort), End()}));
    Drive->Install(Fw());
    InstallCsm();
    PutOptionsAndPolicy(OpticalBoot);
  }
  /// Boots the legacy CD option; its status, or why it could not be read.
  static EFI_STATUS BootCd()
  {
    ZR_LOAD_OPTION_RECORD Option;
    EFI_STATUS Status = ReadBootOptionByNumber(1, &Option);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    LegacyBootHandler(&Option);
    Status = Option.Status;
    FreeLoadOption(&Option);
    return Status;
  }

  std::unique_ptr<BlockDevice> Drive;
};

TEST_F(LegacyBoot, BootsTheChosenDiscFirstThenBootOrder)
{
  ASSERT_NO_FATAL_FAILURE(SetUpDisc(true, 1));

  EXPECT_EQ(BootCd(), EFI_DEVICE_ERROR);            // what the CSM answered
  EXPECT_EQ(+Csm.Table[kCdIndex].BootPriority, 0);  // packed: compare copies
  EXPECT_EQ(+Csm.Table[kHddIndex].BootPriority, 1);
  EXPECT_EQ(+Csm.Table[0].BootPriority, ZR_BBS_IGNORE_ENTRY);
  ASSERT_EQ(Csm.Booted.size(), 1u);
  EXPECT_EQ(Csm.Booted[0], Bbs(ZR_BBS_TYPE_CDROM));
}

TEST_F(LegacyBoot, EveryAllocationOfABootRefusedInTurn)
{
  ASSERT_NO_FATAL_FAILURE(SetUpDisc(true, 1));
  // Only the CSM ends a whole run (with its own answer); a disc handed to it comes first.
  const Zr::Host::AllocationFlow Flow = {"legacy boot of the disc", BootCd, [this](EFI_STATUS Status, BOOLEAN Refused) {
                                           EXPECT_TRUE(EFI_ERROR(Status));
                                           EXPECT_TRUE(Refused || (Csm.Booted.size() == 1));
                                           if (!Csm.Booted.empty()) {
                                             EXPECT_EQ(+Csm.Table[kCdIndex].BootPriority, 0);
                                           }
                                         }};
  EXPECT_GT(SweepAllocationFailuresApart(Flow), 0u);
}

TEST_F(LegacyBoot, DiscWithoutBootRecordIsNotBooted)
{
  ASSERT_NO_FATAL_FAILURE(SetUpDisc(false, 1));
  EXPECT_EQ(BootCd(), EFI_NOT_FOUND);
  EXPECT_EQ(+Csm.Table[kCdIndex].BootPriority, ZR_BBS_DO_NOT_BOOT_FROM);
  EXPECT_TRUE(Csm.Booted.empty());
}

TEST_F(LegacyBoot, OpticalBootOffRefusesABootableDisc)
{
  ASSERT_NO_FATAL_FAILURE(SetUpDisc(true, 0));
  EXPECT_EQ(BootCd(), EFI_NOT_FOUND);
  EXPECT_EQ(+Csm.Table[kCdIndex].BootPriority, ZR_BBS_DO_NOT_BOOT_FROM);
  EXPECT_EQ(+Csm.Table[kHddIndex].BootPriority, ZR_BBS_UNPRIORITIZED_ENTRY);
  EXPECT_TRUE(Csm.Booted.empty());
}

TEST_F(LegacyBoot, IndexOutsideTheTableIsRefused)
{
  InstallCsm();
  PutOptionsAndPolicy(1, 300);  // the CSM's table has 24 entries
  EXPECT_EQ(BootCd(), EFI_NOT_FOUND);
  EXPECT_TRUE(Csm.Booted.empty());
}

TEST_F(LegacyBoot, WithoutTheCsmNothingBoots)
{
  PutOptionsAndPolicy(1);
  EXPECT_EQ(BootCd(), EFI_UNSUPPORTED);
}

}  // namespace
