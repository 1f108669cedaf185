/** @file
  The EC mailbox bracket, the port fallback, CMOS and the capability walk.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <BoardModel/BoardState.h>

#include "KbcEcAccess.h"

namespace {

using Zr::Host::FirmwareTest;
using namespace Kbc;

/// An EC behind the mailbox: commands complete at once unless Stuck names one.
struct MailboxEc {
  UINT8 Registers[16] = {};
  UINT8 Ram[256] = {};
  BOOLEAN Owned = FALSE;
  UINTN Acquires = 0, Releases = 0, AcquiredCalls = 0, ReleasedCalls = 0;
  UINT8 Stuck = 0;
} gMailbox;

EFI_STATUS EFIAPI Read(UINT8 Index, UINT8 *Value)
{
  *Value = gMailbox.Registers[Index];
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Write(UINT8 Index, UINT8 Value)
{
  MailboxEc &M = gMailbox;
  M.Registers[Index] = Value;
  if (Index != MailboxCommand || Value == M.Stuck) {
    return EFI_SUCCESS;
  }
  switch (Value) {
  case EcAcquire: M.Owned = TRUE, M.Acquires++; break;
  case EcRelease: M.Owned = FALSE, M.Releases++; break;
  case EcReadRam: M.Registers[MailboxData1] = M.Ram[M.Registers[MailboxData1]]; break;
  case EcWriteRam: M.Ram[M.Registers[MailboxData1]] = M.Registers[MailboxData2]; break;
  }
  M.Registers[MailboxCommand] = 0;
  return EFI_SUCCESS;
}

BOOLEAN EFIAPI Owned()
{
  return gMailbox.Owned;
}
VOID EFIAPI Acquired()
{
  gMailbox.AcquiredCalls++;
}
VOID EFIAPI Released()
{
  gMailbox.ReleasedCalls++;
}

ZR_EC_ACCESS_PROTOCOL gProtocol = {nullptr, Read, Write, Owned, Acquired, Released};

class KbcEcAccessTest : public FirmwareTest {
protected:
  void SetUp() override
  {
    FirmwareTest::SetUp();
    gMailbox = {};
    gEc = &gProtocol;
  }
  void TearDown() override
  {
    gEc = nullptr;
    FirmwareTest::TearDown();
  }
};

TEST_F(KbcEcAccessTest, EveryAccessReleasesWhatItAcquired)
{
  gMailbox.Ram[0x82] = 0x40;
  UINT8 Value = 0;
  ASSERT_EQ(EcReadRegister(0x82, &Value), EFI_SUCCESS);
  EXPECT_EQ(Value, 0x40);
  ASSERT_EQ(EcWriteRegister(0x82, 0x44), EFI_SUCCESS);
  EXPECT_EQ(gMailbox.Ram[0x82], 0x44);
  EXPECT_FALSE(gMailbox.Owned) << "other EC users must not stay locked out";
  EXPECT_EQ(gMailbox.Acquires, 2u);
  EXPECT_EQ(gMailbox.Releases, 2u);
  EXPECT_EQ(gMailbox.AcquiredCalls, 2u);
  EXPECT_EQ(gMailbox.ReleasedCalls, 2u);
}

TEST_F(KbcEcAccessTest, AMailboxOwnedBeforeStaysOwned)
{
  gMailbox.Owned = TRUE;
  UINT8 Value = 0;
  ASSERT_EQ(EcReadRegister(0x10, &Value), EFI_SUCCESS);
  EXPECT_TRUE(gMailbox.Owned);
  EXPECT_EQ(gMailbox.Acquires + gMailbox.Releases, 0u);
}

TEST_F(KbcEcAccessTest, AFailedCommandStillReleases)
{
  gMailbox.Stuck = EcEnterS3;
  EXPECT_EQ(EcCommand(EcEnterS3, nullptr, nullptr), EFI_TIMEOUT);
  EXPECT_EQ(gMailbox.Acquires, 1u);
  EXPECT_EQ(gMailbox.Releases, 1u) << "the timed-out command still gives the mailbox back";
  EXPECT_FALSE(gMailbox.Owned);

  gMailbox = {};
  gMailbox.Stuck = EcAcquire;
  EXPECT_EQ(EcCommand(EcEnterS3, nullptr, nullptr), EFI_TIMEOUT);
  EXPECT_EQ(gMailbox.Releases, 0u) << "nothing acquired, nothing released";
}

TEST_F(KbcEcAccessTest, MailboxIndexesAndAbsentProtocol)
{
  UINT8 Value = 0;
  EXPECT_EQ(WriteEcMailbox(16, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ReadEcMailbox(16, &Value), EFI_INVALID_PARAMETER);
  EXPECT_EQ(WriteEcMailbox(15, 0), EFI_SUCCESS);

  gEc = nullptr;
  Fw().Bus().ClearLog();
  EXPECT_EQ(EcCommand(EcEnterS3, nullptr, nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(Fw().Bus().Log().size(), 0u) << "no port access without the mailbox";
  EcReadRegister(0x82, &Value);
  EXPECT_FALSE(Fw().Bus().Accesses(Zr::Board::Space::Io, 0x66, TRUE).empty())
    << "EC RAM falls back to the ACPI EC ports";
}

TEST_F(KbcEcAccessTest, CmosBanks)
{
  Fw().Bus().ClearLog();
  EXPECT_EQ(CmosRead(0x0A), 0xFF);
  EXPECT_EQ(Fw().Bus().Log().size(), 0u);
  CmosRead(0x90);
  EXPECT_EQ(Fw().Bus().Accesses(Zr::Board::Space::Io, 0x72, TRUE).size(), 1u);
  EXPECT_EQ(Fw().Bus().Accesses(Zr::Board::Space::Io, 0x73, FALSE).size(), 1u);
  CmosRead(0x48);
  EXPECT_EQ(Fw().Bus().Accesses(Zr::Board::Space::Io, 0x70, TRUE).size(), 1u);
}

TEST_F(KbcEcAccessTest, CapabilityWalk)
{
  struct Link {
    UINT8 At, Id, Next;
  };
  struct Case {
    const char *What;
    BOOLEAN ListBit;
    UINT8 First;
    std::vector<Link> Links;
    UINT8 Expected;
  } const Cases[] = {
    {"PM second", TRUE, 0x50, {{0x50, 0x10, 0x60}, {0x60, 0x01, 0x00}}, 0x60},
    {"no list bit", FALSE, 0x50, {{0x50, 0x01, 0x00}}, 0},
    {"no PM", TRUE, 0x50, {{0x50, 0x05, 0xFF}}, 0},
    {"cyclic list", TRUE, 0x40, {{0x40, 0x05, 0x48}, {0x48, 0x10, 0x40}}, 0},
    {"self loop", TRUE, 0x40, {{0x40, 0x05, 0x40}}, 0},
    {"pointer into the header", TRUE, 0x08, {}, 0},
  };
  for (const Case &C : Cases) {
    UINT8 Config[256] = {};
    Config[6] = C.ListBit ? 0x10 : 0;
    Config[0x34] = C.First;
    for (const Link &L : C.Links) {
      Config[L.At] = L.Id;
      Config[L.At + 1] = L.Next;
    }
    EXPECT_EQ(FindPciPmCapability(Zr::ByteView(Config, sizeof(Config))), C.Expected) << C.What;
  }
  UINT8 Short[0x30] = {};
  Short[6] = 0x10;
  EXPECT_EQ(FindPciPmCapability(Zr::ByteView(Short, sizeof(Short))), 0) << "a short view is no capability list";
}

/// Group index 2 pad 5 of PCH-LP: community 0x6A, PAD_OWN at 0x20, locks at 0x80/0x84, DW0 at 0x650.
class GpioOutputTest : public FirmwareTest {
protected:
  UINT32 &Pcr(UINT32 Offset)
  {
    return Fw().Bus().Board()->Pch.Pcr[0x6A - ZR_BOARD_PCH_PCR_FIRST_COMMUNITY][Offset / 4];
  }
  static constexpr UINT32 Pad = 0x04020005;
};

TEST_F(GpioOutputTest, OnlyHostOwnedPadsAndOnlyZeroOrOne)
{
  Pcr(0x650) = 0x00000100;
  Pcr(0x84) = 1u << 5;  // PADCFGLOCKTX
  EXPECT_EQ(SetGpioPadOutput(Pad, 1), EFI_SUCCESS);
  EXPECT_EQ(Pcr(0x650), 0x00000101u);
  EXPECT_EQ(Pcr(0x84), 1u << 5) << "the pad ends TX-locked again";

  EXPECT_EQ(SetGpioPadOutput(Pad, 2), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SetGpioPadOutput(0x04020018, 0), EFI_INVALID_PARAMETER) << "past the group's pads";
  Pcr(0x20) = 1u << 20;  // owned by the ACPI side
  EXPECT_EQ(SetGpioPadOutput(Pad, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(Pcr(0x650), 0x00000101u) << "a pad the host does not own keeps its state";
}

}  // namespace
