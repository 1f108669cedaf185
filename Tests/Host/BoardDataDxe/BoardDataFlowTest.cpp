/** @file
  The board data driver whole: its entry and the notifications that do its
  work, on the first board with a listed discrete GPU, with every
  allocation refused in turn.
**/

#include <FakeFirmware/FakeFirmware.h>
#include <BoardModel/BoardState.h>

#include <vector>

#include "BoardData.h"

extern "C" {
#include <Guid/BoardInfoHobs.h>
#include <Guid/GraphicsInfoBuffer.h>
#include <Library/PcdLib.h>
#include <Protocol/CpuThermalData.h>
#include <Protocol/IgdOpRegion.h>
#include <Protocol/SmbiosUpdate.h>
#include <Protocol/ThermalVendorInfo.h>
}

// The driver's string package; only the language names, HII is not under test.
extern "C" {
UINT8 BoardDataDxeStrings[] = {4, 0, 0, 0};
}

extern "C" EFI_STATUS EFIAPI BoardDataEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

namespace {

using Zr::Host::FirmwareTest;

class BoardDataFlowTest : public FirmwareTest {
protected:
  BoardDataFlowTest()
  {
    Current = this;
    std::vector<UINT8> PlatformInfo = {0xB5, 0x00, 0x1A, 0x7E};
    Zr::Host::AddGuidHob(gZrPlatformInfoHobGuid, PlatformInfo);
    std::vector<UINT8> BoardConfig(ZR_BOARD_CONFIG_HOB_MIN_SIZE, 0);
    BoardConfig[ZR_BOARD_CONFIG_HOB_DGPU_ID_OFFSET] = 0xB9;
    BoardConfig[ZR_BOARD_CONFIG_HOB_DGPU_ID_OFFSET + 1] = 0x1F;
    Zr::Host::AddGuidHob(gZrBoardConfigHobGuid, BoardConfig);
    _gZrHostPcd_PcdPlatformId = 0x7E1A00B5;
    Ec(0xBC) = 200;
    Ec(0xD8) = 0x01;
    Zr::Host::SetMsr(0x1A2, 100u << 16);

    Smbios.AddSmbiosRecord = [](UINT8 Type, VOID *) {
      Current->Added.push_back(Type);
      return EFI_SUCCESS;
    };
    Smbios.UpdateSmbiosField = [](UINT8, UINTN, VOID *) {
      Current->Updates++;
      return EFI_SUCCESS;
    };
    Graphics.PanelRecord.PanelId = 0x069DE430;
    Region.assign(0x400, 0x11);
    OpRegion.OpRegion = Region.data();
  }
  ~BoardDataFlowTest() override { Current = nullptr; }

  void TearDown() override
  {
    // The vendor block lives as long as boot services; the test lets it go.
    if (ZR_THERMAL_VENDOR_INFO *Info = VendorInfo()) {
      gBS->FreePool(Info);
    }
    FirmwareTest::TearDown();
  }

  UINT8 &Ec(UINT8 Address) { return Fw().Bus().Board()->Ec.Ram[Address]; }

  static ZR_THERMAL_VENDOR_INFO *VendorInfo()
  {
    VOID *Info = nullptr;
    return EFI_ERROR(gBS->LocateProtocol(&gZrThermalVendorInfoProtocolGuid, nullptr, &Info))
             ? nullptr
             : static_cast<ZR_THERMAL_VENDOR_INFO *>(Info);
  }

  /// The entry, then what the platform installs and signals later in DXE.
  EFI_STATUS Boot()
  {
    EFI_STATUS Status = BoardDataEntry(gImageHandle, gST);
    Fw().Install(gZrSmbiosUpdateProtocolGuid, &Smbios);
    Fw().Install(gZrCpuThermalDataProtocolGuid, Area);
    Fw().Install(gZrPlatformDataAreaProtocolGuid, &Marker);
    Fw().Install(gZrGraphicsInfoProtocolGuid, &Graphics);
    Fw().Install(gZrIgdOpRegionProtocolGuid, &OpRegion);
    Fw().Install(gZrPreBootTasksReadySignalGuid, &Marker);
    Fw().SignalGroup(gEfiEndOfDxeEventGroupGuid);
    return Status;
  }

  static BoardDataFlowTest *Current;
  ZR_SMBIOS_UPDATE_PROTOCOL Smbios = {};
  std::vector<UINT8> Added;
  UINTN Updates = 0;
  UINT8 Area[16] = {};
  UINT8 Marker = 0;
  ZR_GRAPHICS_INFO_BUFFER Graphics = {};
  std::vector<UINT8> Region;
  ZR_IGD_OPREGION_PROTOCOL OpRegion = {};
};

BoardDataFlowTest *BoardDataFlowTest::Current = nullptr;

TEST_F(BoardDataFlowTest, EveryAllocationOfTheBootRefusedInTurn)
{
  // Short of memory only the vendor block may be missing; the board's registers, records and fixes never are.
  const Zr::Host::AllocationFlow Flow = {
    "entry and notifications", [this] { return Boot(); },
    [this](EFI_STATUS Status, BOOLEAN Refused) {
      EXPECT_EQ(Status, EFI_SUCCESS);
      EXPECT_TRUE(PcdGetBool(PcdBoardDataReady));
      EXPECT_EQ(Ec(0x17), 0x20);
      EXPECT_EQ(Ec(0x18), 2);
      EXPECT_EQ(Ec(0xBC), 150) << "the listed discrete GPU";
      EXPECT_EQ(Ec(0xD8), 0x09);
      EXPECT_EQ(Ec(0xEC) & 0x84, 0x84);
      EXPECT_EQ(Area[ZR_CPU_THERMAL_DATA_TJMAX_OFFSET], 100);
      EXPECT_EQ(Added.size(), 15u + 6u + 1u) << "ports, slots and the on-board graphics";
      EXPECT_EQ(Region[ZR_OPREGION_BCLM_OFFSET], 0);
      EXPECT_EQ(Region[ZR_OPREGION_BCLM_OFFSET + 2 * ZR_OPREGION_BCLM_ENTRIES - 1], 0);
      EXPECT_EQ(Region[ZR_OPREGION_BCLM_OFFSET + 2 * ZR_OPREGION_BCLM_ENTRIES], 0x11);
      ZR_THERMAL_VENDOR_INFO *Info = VendorInfo();
      if (Refused && (Info == nullptr)) {
        return;
      }
      ASSERT_NE(Info, nullptr);
      EXPECT_EQ(Info->VendorId, 0x8086);
      EXPECT_EQ(Info->Family, 0xFF);
      EXPECT_EQ(Info->Reserved, 0);
    },
    [] {
      std::vector<const void *> Kept;
      if (ZR_THERMAL_VENDOR_INFO *Info = VendorInfo()) {
        Kept.push_back(Info);
      }
      return Kept;
    }};
  EXPECT_GT(SweepAllocationFailuresApart(Flow), 0u);
}

}  // namespace
