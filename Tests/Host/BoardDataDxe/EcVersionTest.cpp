/** @file
  The EC version through the keyboard controller, against the board's model
  of that exchange with an idle real controller behind it: the model answers
  the version query and nothing else, and the real controller sees every
  other access in order.
**/

#include <FakeFirmware/FakeFirmware.h>
#include <BoardModel/BoardState.h>

#include <cstring>
#include <vector>

#include "BoardData.h"

extern "C" {
#include <Library/IoLib.h>
}

namespace {

using Zr::Host::BusDevice;
using Zr::Host::FirmwareTest;
using Zr::Host::Space;

constexpr UINT16 kData = 0x60;
constexpr UINT16 kStatus = 0x64;

/// The board's filter in front of a quiet real controller: accesses the
/// model declines, and the writes it releases, land here.
class FilteredController : public BusDevice {
public:
  struct Access {
    BOOLEAN Write;
    UINT16 Port;
    UINT8 Value;
    bool operator==(const Access &) const = default;
  };

  explicit FilteredController(Zr::Board::BoardState &Board) : mBoard(Board) {}

  BOOLEAN Read(Space Kind, UINT64 Address, UINT32 Width, UINT64 *Value) override
  {
    if (!IsController(Kind, Address)) {
      return FALSE;
    }
    BOOLEAN Served = Zr::Board::Read(mBoard, Kind, Address, Width, Value);
    Replay();
    if (!Served) {
      *Value = (Address == kStatus) ? kIdleStatus : 0;
      mSeen.push_back({FALSE, static_cast<UINT16>(Address), static_cast<UINT8>(*Value)});
    }
    return TRUE;
  }

  BOOLEAN Write(Space Kind, UINT64 Address, UINT32 Width, UINT64 Value) override
  {
    if (!IsController(Kind, Address)) {
      return FALSE;
    }
    BOOLEAN Served = Zr::Board::Write(mBoard, Kind, Address, Width, Value);
    Replay();
    if (!Served) {
      mSeen.push_back({TRUE, static_cast<UINT16>(Address), static_cast<UINT8>(Value)});
    }
    return TRUE;
  }

  /// What the real controller got; reads of it only where Reads is set.
  std::vector<Access> Seen(bool Reads) const
  {
    std::vector<Access> Out;
    for (const Access &A : mSeen) {
      if (A.Write || Reads) {
        Out.push_back(A);
      }
    }
    return Out;
  }

private:
  static constexpr UINT8 kIdleStatus = 0x1C;  // nothing pending either way

  static BOOLEAN IsController(Space Kind, UINT64 Address)
  {
    return (Kind == Space::Io) && ((Address == kData) || (Address == kStatus));
  }

  VOID Replay()
  {
    UINT16 Port = 0;
    UINT8 Value = 0;
    if (Zr::Board::TakeReleasedWrite(mBoard, &Port, &Value)) {
      mSeen.push_back({TRUE, Port, Value});
    }
  }

  Zr::Board::BoardState &mBoard;
  std::vector<Access> mSeen;
};

class EcVersionTest : public FirmwareTest {
protected:
  void SetUp() override
  {
    FirmwareTest::SetUp();
    ASSERT_NE(Fw().Bus().Board(), nullptr);
    Fw().Bus().Attach(Controller);
  }
  void TearDown() override
  {
    Fw().Bus().Detach(Controller);
    FirmwareTest::TearDown();
  }

  Zr::Board::KbcState &Kbc() { return Fw().Bus().Board()->Kbc; }

  FilteredController Controller{*Fw().Bus().Board()};
};

TEST_F(EcVersionTest, TheModelAnswersTheQueryAndTheControllerSeesNoCommand)
{
  const CHAR8 Answer[] = "0012AB";
  std::memcpy(Kbc().Version, Answer, 6);
  BoardData::ReadEcVersion();
  const CHAR8(&Text)[6] = BoardData::EcVersionText();
  EXPECT_EQ(std::string(Text, 6), std::string(Answer, 6));
  EXPECT_EQ(BoardData::EcReleaseValue(Text), 0x12ABu);
  EXPECT_EQ(Kbc().VersionQueries, 1u);
  EXPECT_EQ(Kbc().Phase, Zr::Board::KbcIdle);
  EXPECT_TRUE(Controller.Seen(false).empty()) << "the real controller is left expecting nothing";
}

TEST_F(EcVersionTest, ASilentAnswerEndsTheRead)
{
  Kbc().AnswerLength = 2;
  BoardData::ReadEcVersion();
  const CHAR8(&Text)[6] = BoardData::EcVersionText();
  EXPECT_EQ(BoardData::EcReleaseValue(Text), 0u);
  EXPECT_EQ(Text[0], '0');
  EXPECT_EQ(Text[2], 0) << "nothing after the silent byte";
  EXPECT_EQ(Kbc().Phase, Zr::Board::KbcIdle);
}

TEST_F(EcVersionTest, KeyboardTrafficReachesTheControllerInOrder)
{
  using A = FilteredController::Access;
  // Writing the command byte, a status poll between, a keyboard command.
  IoWrite8(kStatus, 0x60);
  IoRead8(kStatus);
  IoWrite8(kData, 0x47);
  IoWrite8(kData, 0xF4);
  // Two commands in a row, then one the model never takes.
  IoWrite8(kStatus, 0x60);
  IoWrite8(kStatus, 0xAA);
  IoRead8(kData);
  const std::vector<A> Expected = {
    {FALSE, kStatus, 0x1C}, {TRUE, kStatus, 0x60}, {TRUE, kData, 0x47},  {TRUE, kData, 0xF4},
    {TRUE, kStatus, 0x60},  {TRUE, kStatus, 0xAA}, {FALSE, kData, 0x00},
  };
  EXPECT_EQ(Controller.Seen(true), Expected);
  EXPECT_EQ(Kbc().VersionQueries, 0u);
}

}  // namespace
