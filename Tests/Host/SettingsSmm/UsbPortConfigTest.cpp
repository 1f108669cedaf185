/** @file
  The "UCFG" handler: what it refuses, what it copies into SMRAM, and the
  port enables it computes from the copies alone.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <vector>

#include "UsbPortConfig.h"

namespace {

using Zr::Host::FirmwareTest;
using namespace UsbConfig;

// A stand-in SMRAM range: anything touching it is inside.
alignas(8) UINT8 gSmram[4096];
// Counts calls of CountApply. It is a global because the environment takes a plain function, which
// cannot carry a fixture pointer.
UINTN gApplied = 0;

// A range that ends exactly at the start of gSmram counts as outside. The sum may wrap:
// 0xFFFFFFFFFFFFFF00 + 0x200 gives 0x100, which also looks outside. The handler therefore has to
// refuse wrapping ranges itself, and one load case relies on that.
BOOLEAN OutsideFakeSmram(UINT64 Address, UINT64 Size)
{
  UINT64 Base = reinterpret_cast<UINTN>(gSmram);
  return (Address + Size <= Base) || (Address >= Base + sizeof(gSmram));
}

VOID CountApply()
{
  gApplied++;
}

// Each test builds a message with Message(), sends it through HandleMessage with Send(), and then
// looks at the status and at the copies in S. Table plays the caller's memory, which the handler
// may read only while it serves a message.
class UsbPortConfigTest : public FirmwareTest {
protected:
  void SetUp() override
  {
    FirmwareTest::SetUp();
    gApplied = 0;
    // Apply mode 0 is the default; the test that expects CountApply to run sets it to 1.
    Env = {PchLpLayout, 0, OutsideFakeSmram, CountApply};
    Table.resize(18);
    for (UINTN Index = 0; Index < Table.size(); Index++) {
      Table[Index] = {};
      Table[Index].WordIndex = static_cast<INT32>(Index);
      Table[Index].Usable = 1;
    }
  }
  void TearDown() override
  {
    // The copies in S come from the fake firmware's pool, so they are released before the base
    // class takes it down. Some tests have already released or never loaded S, so Release must
    // accept an empty state.
    Release(S);
    FirmwareTest::TearDown();
  }
  USB_PORT_CONFIG_MESSAGE Message(UINT32 Command)
  {
    USB_PORT_CONFIG_MESSAGE M = {};
    M.Signature = USB_PORT_CONFIG_SIGNATURE;
    M.Command = Command;
    // The message holds the address of Table, not its content, so a test can change records
    // between two messages.
    M.TablePtr = reinterpret_cast<UINTN>(Table.data());
    M.TableSize = Table.size() * sizeof(USB_PORT_RECORD);
    M.Status = EFI_ALREADY_STARTED;  // marks "not written"
    return M;
  }
  EFI_STATUS Send(USB_PORT_CONFIG_MESSAGE &M, UINTN Size = sizeof(USB_PORT_CONFIG_MESSAGE))
  {
    HandleMessage(S, Env, &M, Size);
    return M.Status;
  }
  State S = {};
  Environment Env;
  std::vector<USB_PORT_RECORD> Table;
};

TEST_F(UsbPortConfigTest, MalformedMessagesAreIgnoredOrRefused)
{
  USB_PORT_CONFIG_MESSAGE M = Message(UsbPortConfigLoad);
  // The size must match exactly: one byte less or more and the message is ignored, with its status
  // left unwritten.
  EXPECT_EQ(Send(M, 159), EFI_ALREADY_STARTED);
  EXPECT_EQ(Send(M, 161), EFI_ALREADY_STARTED);
  HandleMessage(S, Env, nullptr, sizeof(M));

  // A message that lies in SMRAM is not served at all.
  auto *InSmram = reinterpret_cast<USB_PORT_CONFIG_MESSAGE *>(gSmram);
  *InSmram = Message(UsbPortConfigLoad);
  // The table this message points to is valid, so only the place of the message itself can be the
  // reason for ignoring it.
  HandleMessage(S, Env, InSmram, sizeof(*InSmram));
  EXPECT_EQ(InSmram->Status, EFI_ALREADY_STARTED);
  EXPECT_FALSE(IsLoaded(S));

  // A message of the right size outside SMRAM is answered: a wrong signature or an unknown command
  // gets an error status instead of silence.
  M.Signature = SIGNATURE_32('U', 'C', 'F', 'H');
  EXPECT_EQ(Send(M), EFI_INVALID_PARAMETER);
  M = Message(19);
  EXPECT_EQ(Send(M), EFI_INVALID_PARAMETER);
  M = Message(UsbPortConfigRefreshUsable);
  EXPECT_EQ(Send(M), EFI_INVALID_PARAMETER) << "refresh before load";
}

TEST_F(UsbPortConfigTest, LoadRefusesTablesInSmramShortOrWrapping)
{
  struct Case {
    const char *What;
    UINT64 Ptr;
    UINT64 Size;
  } const Cases[] = {
    {"inside SMRAM", reinterpret_cast<UINTN>(gSmram), 432},
    {"straddling into SMRAM", reinterpret_cast<UINTN>(gSmram) - 16, 432},
    {"431 bytes on PCH-LP", reinterpret_cast<UINTN>(Table.data()), 431},
    {"end wraps past zero", 0xFFFFFFFFFFFFFF00ull, 0x200},
    {"NULL", 0, 432},
  };
  for (const Case &C : Cases) {
    // Only the table's address and size differ from a load that would succeed, so each refusal is
    // due to them.
    USB_PORT_CONFIG_MESSAGE M = Message(UsbPortConfigLoad);
    M.TablePtr = C.Ptr;
    M.TableSize = C.Size;
    EXPECT_EQ(Send(M), EFI_INVALID_PARAMETER) << C.What;
    EXPECT_FALSE(IsLoaded(S)) << C.What;
  }
}

TEST_F(UsbPortConfigTest, LoadCopiesOnceAndAppliesByMode)
{
  USB_PORT_CONFIG_MESSAGE M = Message(UsbPortConfigLoad);
  M.ConfigWords[3] = 0x0002;
  // With this mode a successful load runs the apply callback once, and the repeated load below
  // must not run it again.
  Env.ApplyMode = 1;
  ASSERT_EQ(Send(M), EFI_SUCCESS);
  ASSERT_TRUE(IsLoaded(S));
  EXPECT_EQ(gApplied, 1u);
  EXPECT_EQ(S.Words[3], 0x0002);

  // Later changes of the caller's memory do not reach the copies.
  Table[2].Usable = 0;
  M.ConfigWords[3] = 0;
  EXPECT_EQ(Send(M), EFI_SUCCESS) << "a second load changes nothing";
  EXPECT_EQ(S.Table[2].Usable, 1);
  EXPECT_EQ(S.Words[3], 0x0002);
  EXPECT_EQ(gApplied, 1u);
}

TEST_F(UsbPortConfigTest, ChangeWordTakesOnlyTheEnableBits)
{
  USB_PORT_CONFIG_MESSAGE M = Message(UsbPortConfigLoad);
  // Bits 1 to 11 are replaced and the rest kept: 0xF7F9 without 0x0FFE is 0xF001, and adding
  // 0x0006 gives 0xF007.
  M.ConfigWords[25] = 0xF7F9;
  ASSERT_EQ(Send(M), EFI_SUCCESS);

  M = Message(UsbPortConfigChangeWord);
  // Valid indexes run from 0 to 25, so 26 is the first one past the end; the index is signed, so
  // -1 needs its own check.
  M.PortIndex = 26;
  EXPECT_EQ(Send(M), EFI_INVALID_PARAMETER);
  M.PortIndex = -1;
  EXPECT_EQ(Send(M), EFI_INVALID_PARAMETER);
  M.PortIndex = 25;
  // The new value travels in ConfigWords[0], whatever word PortIndex names.
  M.ConfigWords[0] = 0x0006;
  EXPECT_EQ(Send(M), EFI_SUCCESS);
  EXPECT_EQ(S.Words[25], 0xF007) << "bits 1-2 set, 3-11 cleared, bit 0 and 12-15 kept";
}

TEST_F(UsbPortConfigTest, RefreshCopiesTheUsableFlags)
{
  USB_PORT_CONFIG_MESSAGE M = Message(UsbPortConfigLoad);
  ASSERT_EQ(Send(M), EFI_SUCCESS);
  // The first and the last record are changed, so a refresh that stops early would be noticed.
  Table[0].Usable = 0;
  Table[17].Usable = 0;
  Table[5].BitPosition = 9;
  M = Message(UsbPortConfigRefreshUsable);
  EXPECT_EQ(Send(M), EFI_SUCCESS);
  EXPECT_EQ(S.Table[0].Usable, 0);
  EXPECT_EQ(S.Table[17].Usable, 0);
  EXPECT_EQ(S.Table[5].BitPosition, 0) << "only the usable byte is taken";
}

TEST_F(UsbPortConfigTest, AfterReleaseNothingIsUsed)
{
  USB_PORT_CONFIG_MESSAGE M = Message(UsbPortConfigLoad);
  ASSERT_EQ(Send(M), EFI_SUCCESS);
  Release(S);
  EXPECT_FALSE(IsLoaded(S));
  M = Message(UsbPortConfigChangeWord);
  M.PortIndex = 24;
  // After a release a word change succeeds without effect, whereas a refresh is refused because
  // there is no table to refresh.
  EXPECT_EQ(Send(M), EFI_SUCCESS) << "no words: nothing to change";
  M = Message(UsbPortConfigRefreshUsable);
  EXPECT_EQ(Send(M), EFI_INVALID_PARAMETER);
}

TEST_F(UsbPortConfigTest, NoMemoryForACopyLeavesItAbsent)
{
  USB_PORT_CONFIG_MESSAGE M = Message(UsbPortConfigLoad);
  // Refuses the first allocation of the load, which is the one for the words; the table's
  // allocation follows and still succeeds.
  Fw().FailAllocation(1);
  EXPECT_EQ(Send(M), EFI_SUCCESS);
  EXPECT_EQ(S.Words, nullptr);
  ASSERT_NE(S.Table, nullptr);

  M = Message(UsbPortConfigChangeWord);
  M.PortIndex = 24;
  EXPECT_EQ(Send(M), EFI_SUCCESS) << "a change of absent words changes nothing";
  ComputeEnables(S.Table, 18, S.Words);
  EXPECT_EQ(S.Table[0].Enabled, 0) << "without words every port is disabled";
}

TEST_F(UsbPortConfigTest, EveryAllocationOfALoadRefusedInTurn)
{
  // A copy without memory stays absent and the load still succeeds; both copies live as long as the handler.
  const Zr::Host::AllocationFlow Flow = {"load",
                                         [this] {
                                           USB_PORT_CONFIG_MESSAGE M = Message(UsbPortConfigLoad);
                                           return Send(M);
                                         },
                                         [this](EFI_STATUS Status, BOOLEAN Refused) {
                                           EXPECT_EQ(Status, EFI_SUCCESS);
                                           if (!Refused) {
                                             EXPECT_NE(S.Words, nullptr);
                                             EXPECT_NE(S.Table, nullptr);
                                           }
                                         },
                                         [this] {
                                           // Names the two copies that are meant to stay allocated
                                           // after the load.
                                           return std::vector<const void *>{S.Words, S.Table};
                                         }};
  EXPECT_EQ(SweepAllocationFailuresApart(Flow), 2u);
}

TEST_F(UsbPortConfigTest, PortEnablesFromTheWords)
{
  UINT16 Words[USB_PORT_CONFIG_WORDS] = {};
  Words[0] = 0x0002;             // shared enable
  Words[1] = 0x0000;             // shared disable
  // Bit 2 selects per-port enables, and a port's own bit is its position plus 2: position 3 uses
  // bit 5, which is set, and position 4 uses bit 6, which is clear. Position 10 would reach bit
  // 12, outside the enable bits.
  Words[2] = 0x0004 | (1 << 5);  // per port: position 3 enabled
  struct Case {
    INT32 WordIndex;
    UINT8 Position;
    UINT8 Before;
    UINT8 Enabled;
  } const Cases[] = {
    {0, 0, 0, 1},
    {1, 0, 1, 0},
    {2, 3, 0, 1},
    {2, 4, 1, 0},
    {2, 10, 1, 1},  // position 10 or more keeps its byte
    {60, 0, 1, 0},  // beyond the words: disabled
    {-1, 0, 1, 0},  // negative: disabled, never read before the words
    {INT32(0x80000000), 0, 1, 0},
  };
  for (const Case &C : Cases) {
    // Apart from the position 10 case, Before is the opposite of the expected result, so a byte
    // that was never written fails the check.
    USB_PORT_RECORD R = {};
    R.WordIndex = C.WordIndex;
    R.BitPosition = C.Position;
    R.Enabled = C.Before;
    ComputeEnables(&R, 1, Words);
    EXPECT_EQ(R.Enabled, C.Enabled) << C.WordIndex << "/" << int(C.Position);
  }
}

TEST_F(UsbPortConfigTest, OverrideBits)
{
  USB_PORT_RECORD R[3] = {};
  R[0].Enabled = 1, R[0].Usable = 1;
  R[1].Enabled = 1, R[1].Usable = 0;
  R[2].Enabled = 0, R[2].Usable = 1;
  // A bit is set when its port is disabled or not usable: port 0 gives 0, ports 1 and 2 give 1,
  // hence binary 110 = 6. Bits above the three ports keep their 0xFF00.
  EXPECT_EQ(OverrideValue(0x0000FF01, R, 3, 0), 0x0000FF06u);
  EXPECT_EQ(OverrideValue(0x0000FF00, R, 3, 1), 0x0000FF07u) << "the factory byte disables every port";
}

}  // namespace
