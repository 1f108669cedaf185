/** @file
  The module's boot in PEI: the entry, then the platform's three events,
  with every allocation refused in turn.
**/

#include "StrapPads.h"

#include <FakeFirmware/PeiServices.h>

#include <cstring>
#include <vector>

extern "C" {
#include <Guid/BoardInfoHobs.h>
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HobLib.h>
#include <Library/PcdLib.h>
#include <Library/PeiServicesLib.h>
#include <Library/PolicyConfigBlockLib.h>
#include <Ppi/BoardConfigReady.h>
#include <Ppi/DgpuInfo.h>
#include <Ppi/ErrorSignal.h>
#include <Ppi/ReadOnlyVariable2.h>
#include <Ppi/SiliconPolicy.h>
#include <Ppi/ThermalTable.h>
}

extern "C" EFI_STATUS EFIAPI BoardIdPeiEntry(EFI_PEI_FILE_HANDLE FileHandle, CONST EFI_PEI_SERVICES **PeiServices);

namespace {

using Zr::Host::FirmwareTest;
using Zr::Host::InstalledPpi;

/// Another block of an odd size comes first: the graphics block is not aligned.
constexpr UINTN kFirstBlockSize = ZR_CONFIG_BLOCK_HEADER_SIZE + 1;
constexpr UINTN kGfxBlockOffset = ZR_CONFIG_TABLE_HEADER_SIZE + kFirstBlockSize;
constexpr UINTN kGfxBlockSize = 0x40;
constexpr UINT32 kHybridWord = 0x00001001;

/// The platform's side: the straps of the third board, its HOB, the
/// setup variable, the silicon policy and the discrete GPU.
class PeiFlowTest : public FirmwareTest {
protected:
  PeiFlowTest()
  {
    Current = this;
    Zr::Host::SetStraps(1, 1, 1, 1);
    std::vector<UINT8> BoardConfig(ZR_BOARD_CONFIG_HOB_MIN_SIZE, 0);
    BoardConfig[ZR_BOARD_CONFIG_HOB_PANEL_MODE_OFFSET] = 3;
    Zr::Host::AddGuidHob(gZrBoardConfigHobGuid, BoardConfig);

    Hybrid.DiscreteDeviceId = 0x7347;
    Hybrid.DiscreteOnly = 1;

    Policy.assign(kGfxBlockOffset + kGfxBlockSize, 0);
    UINT16 TableSize = static_cast<UINT16>(Policy.size());
    UINT16 Count = 2;
    UINT16 BlockSize = kGfxBlockSize;
    std::memcpy(&Policy[ZR_CONFIG_TABLE_SIZE_OFFSET], &TableSize, 2);
    std::memcpy(&Policy[ZR_CONFIG_TABLE_COUNT_OFFSET], &Count, 2);
    UINT16 FirstSize = kFirstBlockSize;
    std::memcpy(&Policy[ZR_CONFIG_TABLE_HEADER_SIZE + ZR_CONFIG_BLOCK_SIZE_OFFSET], &FirstSize, 2);
    std::memcpy(&Policy[kGfxBlockOffset + ZR_CONFIG_BLOCK_SIZE_OFFSET], &BlockSize, 2);
    std::memcpy(&Policy[kGfxBlockOffset + ZR_CONFIG_BLOCK_GUID_OFFSET], &gZrSiliconPolicyGfxBlockGuid, 16);
    std::memcpy(&Policy[kGfxBlockOffset + ZR_GFX_BLOCK_HYBRID_OFFSET], &kHybridWord, 4);

    Variables.GetVariable = GetVariable;
    Gpu = {1, {}, 0x1F14};
    Zr::Host::SetMsr(0x1A2, 100u << 16);
    _gZrHostPcd_PcdHybridGraphicsByte = 1;
  }
  ~PeiFlowTest() override { Current = nullptr; }

  // PEI pool lives as long as PEI; the test lets the table go before its checks.
  void TearDown() override
  {
    for (const void *Block : ThermalBlock()) {
      gBS->FreePool(const_cast<void *>(Block));
    }
    FirmwareTest::TearDown();
  }

  static EFI_STATUS EFIAPI GetVariable(CONST EFI_PEI_READ_ONLY_VARIABLE2_PPI *, CONST CHAR16 *Name,
                                       CONST EFI_GUID *Guid, UINT32 *, UINTN *Size, VOID *Data)
  {
    if ((Zr::Host::Text(Name) != u"HybridGraphicsSetup") || !CompareGuid(Guid, &gZrSetupVariableGuid)) {
      return EFI_NOT_FOUND;
    }
    if (*Size < sizeof(Current->Hybrid)) {
      *Size = sizeof(Current->Hybrid);
      return EFI_BUFFER_TOO_SMALL;
    }
    *Size = sizeof(Current->Hybrid);
    CopyMem(Data, &Current->Hybrid, sizeof(Current->Hybrid));
    return EFI_SUCCESS;
  }

  /// The entry, then what the platform installs later in PEI.
  EFI_STATUS Boot()
  {
    EFI_STATUS Status = BoardIdPeiEntry(nullptr, nullptr);
    PeiServicesInstallPpi(&VariablesDescriptor);
    PeiServicesInstallPpi(&PolicyDescriptor);
    PeiServicesInstallPpi(&PolicyReadyDescriptor);
    PeiServicesInstallPpi(&BoardConfigReadyDescriptor);
    PeiServicesInstallPpi(&GpuDescriptor);
    return Status;
  }

  UINT8 PanelMode() const
  {
    auto *Hob = static_cast<EFI_HOB_GUID_TYPE *>(GetFirstGuidHob(&gZrBoardConfigHobGuid));
    return static_cast<UINT8 *>(GET_GUID_HOB_DATA(Hob))[ZR_BOARD_CONFIG_HOB_PANEL_MODE_OFFSET];
  }

  UINT32 HybridWord() const
  {
    UINT32 Word = 0;
    std::memcpy(&Word, &Policy[kGfxBlockOffset + ZR_GFX_BLOCK_HYBRID_OFFSET], 4);
    return Word;
  }

  /// The thermal table's block: PEI pool, kept for the rest of PEI.
  static std::vector<const void *> ThermalBlock()
  {
    EFI_PEI_PPI_DESCRIPTOR *Descriptor = nullptr;
    VOID *Ppi = nullptr;
    if (EFI_ERROR(PeiServicesLocatePpi(&gZrThermalTablePpiGuid, 0, &Descriptor, &Ppi))) {
      return {};
    }
    return {Descriptor};
  }

  static PeiFlowTest *Current;
  ZR_HYBRID_GRAPHICS_SETUP Hybrid = {};
  std::vector<UINT8> Policy;
  EFI_PEI_READ_ONLY_VARIABLE2_PPI Variables = {};
  ZR_DGPU_INFO_PPI Gpu = {};
  UINT8 Marker = 0;
  static constexpr UINTN kOne = EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST;
  EFI_PEI_PPI_DESCRIPTOR VariablesDescriptor = {kOne, &gEfiPeiReadOnlyVariable2PpiGuid, &Variables};
  EFI_PEI_PPI_DESCRIPTOR PolicyDescriptor = {kOne, &gZrSiliconPolicyPpiGuid, nullptr};
  EFI_PEI_PPI_DESCRIPTOR PolicyReadyDescriptor = {kOne, &gZrSiliconPolicyReadyPpiGuid, &Marker};
  EFI_PEI_PPI_DESCRIPTOR BoardConfigReadyDescriptor = {kOne, &gZrBoardConfigReadyPpiGuid, &Marker};
  EFI_PEI_PPI_DESCRIPTOR GpuDescriptor = {kOne, &gZrDgpuInfoPpiGuid, &Gpu};
};

PeiFlowTest *PeiFlowTest::Current = nullptr;

TEST_F(PeiFlowTest, TheThirdBoardBootsThroughPei)
{
  PolicyDescriptor.Ppi = Policy.data();
  EXPECT_EQ(Boot(), EFI_SUCCESS);
  EXPECT_EQ(PcdGet32(PcdPlatformId), 0x7E1A00B7u);
  EXPECT_NE(InstalledPpi(gZrErrorSignalPpiGuid), nullptr);
  EXPECT_EQ(HybridWord(), kHybridWord & ~static_cast<UINT32>(ZR_GFX_BLOCK_HYBRID_BIT)) << "only bit 12 cleared";
  EXPECT_EQ(PcdGet8(PcdHybridGraphicsByte), 0);
  EXPECT_EQ(PanelMode(), 4) << "S3 set on the third board";
  auto *Thermal = static_cast<ZR_THERMAL_TABLE_PPI *>(InstalledPpi(gZrThermalTablePpiGuid));
  ASSERT_NE(Thermal, nullptr);
  const auto *Table = static_cast<const UINT8 *>(Thermal->Table);
  EXPECT_EQ(Table[ZR_THERMAL_ENTRY_SIZE_OFFSET], ZR_THERMAL_ENTRY_SIZE);
  EXPECT_EQ(Table[ZR_THERMAL_BOARD_BYTES_OFFSET], 0x02);
  EXPECT_EQ(Table[ZR_THERMAL_TJMAX_OFFSET], 100) << "from the temperature target MSR";
  EXPECT_EQ(PcdGet32(PcdThermalParamA), 5300u);
}

TEST_F(PeiFlowTest, EveryAllocationRefusedInTurnInstallsAWholeTableOrNone)
{
  PolicyDescriptor.Ppi = Policy.data();
  Fw().Bus().Board()->Ec.Ram[0x2D] = 0x5A;
  const Zr::Host::AllocationFlow Flow = {
    "entry and the platform's events", [this] { return Boot(); },
    [this](EFI_STATUS Status, BOOLEAN Refused) {
      EXPECT_EQ(Status, EFI_SUCCESS);
      EXPECT_EQ(PcdGet32(PcdPlatformId), 0x7E1A00B7u);
      EXPECT_EQ(PanelMode(), 4);
      auto *Thermal = static_cast<ZR_THERMAL_TABLE_PPI *>(InstalledPpi(gZrThermalTablePpiGuid));
      if (Refused) {
        EXPECT_EQ(Thermal, nullptr);
        EXPECT_EQ(Fw().Bus().Board()->Ec.Ram[0x2D], 0x5A) << "nothing begun without its table";
        return;
      }
      ASSERT_NE(Thermal, nullptr);
      EXPECT_EQ(static_cast<const UINT8 *>(Thermal->Table)[ZR_THERMAL_ENTRY_COUNT_OFFSET],
                ZR_THERMAL_ENTRIES_PER_BLOCK);
      EXPECT_EQ(Fw().Bus().Board()->Ec.Ram[0x2D], 0);
    },
    ThermalBlock};
  EXPECT_EQ(SweepAllocationFailuresApart(Flow), 1u);
}

TEST_F(PeiFlowTest, MissingPlatformPartsChangeNothing)
{
  // No silicon policy, another board (S3 alone): the callbacks return without change.
  Zr::Host::SetStraps(0, 0, 0, 1);
  EXPECT_EQ(Boot(), EFI_SUCCESS);
  EXPECT_EQ(HybridWord(), kHybridWord);
  EXPECT_EQ(PcdGet8(PcdHybridGraphicsByte), 1);
  EXPECT_EQ(PanelMode(), 3);
  EXPECT_NE(InstalledPpi(gZrThermalTablePpiGuid), nullptr) << "the table is built on every board";
}

}  // namespace
