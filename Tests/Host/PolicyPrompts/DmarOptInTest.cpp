/** @file
  The DMAR opt-in flag set at ReadyToBoot: the table is replaced by a
  changed copy, and put back when the copy cannot be installed.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <memory>
#include <vector>

#include "DmaProtection.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/AcpiSystemDescriptionTable.h>
#include <Protocol/AcpiTable.h>
}

namespace {

using Zr::Host::FirmwareTest;

constexpr UINT32 kDmar = SIGNATURE_32('D', 'M', 'A', 'R');
constexpr UINT32 kApic = SIGNATURE_32('A', 'P', 'I', 'C');

/// The installed ACPI tables as the table and SDT protocols see them. An
/// uninstalled table's memory goes, as it does in the firmware.
struct AcpiTables {
  struct Entry {
    UINTN Key;
    std::unique_ptr<std::vector<UINT8>> Bytes;
  };
  std::vector<Entry> Installed;
  UINTN NextKey = 1;
  EFI_STATUS InstallFails = EFI_SUCCESS;  ///< for the next install only
  EFI_STATUS UninstallFails = EFI_SUCCESS;
  UINTN Installs = 0;

  static AcpiTables *Current;

  EFI_ACPI_TABLE_PROTOCOL Table = {Install, Uninstall};
  EFI_ACPI_SDT_PROTOCOL Sdt = {};

  AcpiTables()
  {
    Current = this;
    Sdt.GetAcpiTable = Get;
  }
  ~AcpiTables() { Current = nullptr; }

  VOID Add(UINT32 Signature, UINT8 Flags)
  {
    std::vector<UINT8> Bytes(48, 0);
    EFI_ACPI_DESCRIPTION_HEADER Header = {};
    Header.Signature = Signature;
    Header.Length = static_cast<UINT32>(Bytes.size());
    Header.Revision = 1;
    CopyMem(Bytes.data(), &Header, sizeof(Header));
    Bytes[37] = Flags;
    UINTN Key = 0;
    ASSERT_EQ(Install(&Table, Bytes.data(), Bytes.size(), &Key), EFI_SUCCESS);
    Installs = 0;
  }

  const std::vector<UINT8> *Find(UINT32 Signature, UINTN *Count = nullptr) const
  {
    const std::vector<UINT8> *Found = nullptr;
    UINTN Matches = 0;
    for (const Entry &Each : Installed) {
      if (reinterpret_cast<const EFI_ACPI_DESCRIPTION_HEADER *>(Each.Bytes->data())->Signature == Signature) {
        Found = Each.Bytes.get();
        Matches++;
      }
    }
    if (Count != nullptr) {
      *Count = Matches;
    }
    return Found;
  }

  static EFI_STATUS EFIAPI Install(EFI_ACPI_TABLE_PROTOCOL *, VOID *Buffer, UINTN Size, UINTN *Key)
  {
    Current->Installs++;
    if (Current->InstallFails != EFI_SUCCESS) {
      EFI_STATUS Status = Current->InstallFails;
      Current->InstallFails = EFI_SUCCESS;
      return Status;
    }
    auto Bytes =
      std::make_unique<std::vector<UINT8>>(static_cast<UINT8 *>(Buffer), static_cast<UINT8 *>(Buffer) + Size);
    UINT8 Sum = 0;
    (*Bytes)[9] = 0;
    for (UINT8 Byte : *Bytes) {
      Sum = static_cast<UINT8>(Sum + Byte);
    }
    (*Bytes)[9] = static_cast<UINT8>(0 - Sum);
    *Key = Current->NextKey++;
    Current->Installed.push_back({*Key, std::move(Bytes)});
    return EFI_SUCCESS;
  }

  static EFI_STATUS EFIAPI Uninstall(EFI_ACPI_TABLE_PROTOCOL *, UINTN Key)
  {
    if (Current->UninstallFails != EFI_SUCCESS) {
      return Current->UninstallFails;
    }
    for (auto At = Current->Installed.begin(); At != Current->Installed.end(); ++At) {
      if (At->Key == Key) {
        Current->Installed.erase(At);
        return EFI_SUCCESS;
      }
    }
    return EFI_NOT_FOUND;
  }

  static EFI_STATUS EFIAPI Get(UINTN Index, EFI_ACPI_SDT_HEADER **Header, EFI_ACPI_TABLE_VERSION *Version, UINTN *Key)
  {
    if (Index >= Current->Installed.size()) {
      return EFI_NOT_FOUND;
    }
    *Header = reinterpret_cast<EFI_ACPI_SDT_HEADER *>(Current->Installed[Index].Bytes->data());
    *Version = EFI_ACPI_TABLE_VERSION_2_0;
    *Key = Current->Installed[Index].Key;
    return EFI_SUCCESS;
  }
};

AcpiTables *AcpiTables::Current = nullptr;

class DmarOptInTest : public FirmwareTest {
protected:
  DmarOptInTest()
  {
    mTables.Add(kApic, 0x11);
    EFI_HANDLE Handle = nullptr;
    gBS->InstallMultipleProtocolInterfaces(&Handle, &gEfiAcpiTableProtocolGuid, &mTables.Table,
                                           &gEfiAcpiSdtProtocolGuid, &mTables.Sdt, nullptr);
  }

  VOID RunAtReadyToBoot()
  {
    EFI_EVENT Event = nullptr;
    ASSERT_EQ(gBS->CreateEvent(0, 0, nullptr, nullptr, &Event), EFI_SUCCESS);
    Dma::SetDmarPlatformOptIn(Event, nullptr);
  }

  static BOOLEAN ChecksumHolds(const std::vector<UINT8> &Bytes)
  {
    UINT8 Sum = 0;
    for (UINT8 Byte : Bytes) {
      Sum = static_cast<UINT8>(Sum + Byte);
    }
    return Sum == 0;
  }

  AcpiTables mTables;
};

TEST_F(DmarOptInTest, ReplacesTheTableWithTheFlagSet)
{
  mTables.Add(kDmar, 0x01);
  RunAtReadyToBoot();
  UINTN Count = 0;
  const std::vector<UINT8> *Dmar = mTables.Find(kDmar, &Count);
  ASSERT_NE(Dmar, nullptr);
  EXPECT_EQ(Count, 1u);
  EXPECT_EQ((*Dmar)[37], 0x05) << "the opt-in bit joins the flags already there";
  EXPECT_EQ(Dmar->size(), 48u);
  EXPECT_TRUE(ChecksumHolds(*Dmar));
  EXPECT_EQ((*mTables.Find(kApic))[37], 0x11) << "other tables stay as they were";
}

TEST_F(DmarOptInTest, FailedInstallPutsTheOriginalBack)
{
  mTables.Add(kDmar, 0x01);
  mTables.InstallFails = EFI_OUT_OF_RESOURCES;
  RunAtReadyToBoot();
  UINTN Count = 0;
  const std::vector<UINT8> *Dmar = mTables.Find(kDmar, &Count);
  ASSERT_NE(Dmar, nullptr) << "the OS must not lose its DMAR table";
  EXPECT_EQ(Count, 1u);
  EXPECT_EQ((*Dmar)[37], 0x01) << "the original, not the changed copy";
  EXPECT_TRUE(ChecksumHolds(*Dmar));
}

TEST_F(DmarOptInTest, FailedUninstallLeavesTheTableAlone)
{
  mTables.Add(kDmar, 0x00);
  mTables.UninstallFails = EFI_ACCESS_DENIED;
  RunAtReadyToBoot();
  UINTN Count = 0;
  EXPECT_EQ((*mTables.Find(kDmar, &Count))[37], 0x00);
  EXPECT_EQ(Count, 1u);
  EXPECT_EQ(mTables.Installs, 0u) << "no second DMAR beside the first";
}

TEST_F(DmarOptInTest, EveryAllocationRefusedInTurnLeavesOneWholeDmar)
{
  mTables.Add(kDmar, 0x01);
  // The OS finds one DMAR with a valid checksum: the changed one, or short of memory the original.
  const Zr::Host::AllocationFlow Flow = {"opt-in at ready to boot",
                                         [this] {
                                           RunAtReadyToBoot();
                                           return EFI_SUCCESS;
                                         },
                                         [this](EFI_STATUS, BOOLEAN Refused) {
                                           UINTN Count = 0;
                                           const std::vector<UINT8> *Dmar = mTables.Find(kDmar, &Count);
                                           ASSERT_NE(Dmar, nullptr);
                                           EXPECT_EQ(Count, 1u);
                                           EXPECT_TRUE(ChecksumHolds(*Dmar));
                                           EXPECT_TRUE(((*Dmar)[37] == 0x05) || (Refused && ((*Dmar)[37] == 0x01)));
                                         }};
  EXPECT_EQ(SweepAllocationFailuresApart(Flow), 2u);
}

TEST_F(DmarOptInTest, NoDmarNoChange)
{
  RunAtReadyToBoot();
  EXPECT_EQ(mTables.Find(kDmar), nullptr);
  EXPECT_EQ(mTables.Installs, 0u);
}

}  // namespace
