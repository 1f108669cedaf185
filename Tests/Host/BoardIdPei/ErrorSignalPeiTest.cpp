/** @file
  The error signal before memory: on the known boards the EC is told first,
  through bit 3 of register 0xD8, then the POST code and the pattern follow.
**/

#include <FakeFirmware/FakeFirmware.h>
#include <BoardModel/BoardState.h>

#include "BoardIdPei.h"

extern "C" {
#include <Library/ErrorSignalLib.h>
}

namespace {

using Zr::Host::FirmwareTest;
using Zr::Host::Space;

class ErrorSignalPeiTest : public FirmwareTest {
protected:
  UINT8 &Ec(UINT8 Address) { return Fw().Bus().Board()->Ec.Ram[Address]; }

  /// Index in the bus log of the POST-code write; the log size when none.
  UINTN PostCodeAt()
  {
    const auto &Log = Fw().Bus().Log();
    for (UINTN Index = 0; Index < Log.size(); Index++) {
      if (Log[Index].Write && (Log[Index].Kind == Space::Io) && (Log[Index].Address == ZR_POST_CODE_PORT)) {
        EXPECT_EQ(Log[Index].Value, ZR_ERROR_SIGNAL_POST_CODE);
        return Index;
      }
    }
    return Log.size();
  }

  /// EC commands written to port 0x66 before the log index End.
  UINTN EcCommandsBefore(UINTN End)
  {
    UINTN Count = 0;
    const auto &Log = Fw().Bus().Log();
    for (UINTN Index = 0; Index < End; Index++) {
      Count += (Log[Index].Write && (Log[Index].Kind == Space::Io) && (Log[Index].Address == 0x66)) ? 1 : 0;
    }
    return Count;
  }
};

TEST_F(ErrorSignalPeiTest, KnownBoardArmsTheEcBeforeThePostCode)
{
  _gZrHostPcd_PcdPlatformId = 0x7E1A00B6;
  Ec(0xD8) = 0x41;
  Fw().Bus().ClearLog();
  EXPECT_EQ(SignalErrorCodePei(1, 1), EFI_SUCCESS);
  EXPECT_EQ(Ec(0xD8), 0x49) << "bit 3 set, the others kept";
  UINTN PostCode = PostCodeAt();
  ASSERT_LT(PostCode, Fw().Bus().Log().size());
  EXPECT_EQ(EcCommandsBefore(PostCode), 2u) << "the read and the write of 0xD8 come first";
  EXPECT_EQ(Ec(ZR_EC_ERROR_CODE_REGISTER), ZR_EC_ERROR_CODE_DONE) << "the pattern followed";
}

TEST_F(ErrorSignalPeiTest, OtherBoardsLeaveRegisterD8Alone)
{
  for (UINT32 Platform : {0x00000000u, 0x7E1A00B4u, 0x7E1A00B8u}) {
    SCOPED_TRACE(testing::Message() << std::hex << Platform);
    _gZrHostPcd_PcdPlatformId = Platform;
    Ec(0xD8) = 0x41;
    Fw().Bus().ClearLog();
    EXPECT_EQ(SignalErrorCodePei(0, 0), EFI_SUCCESS);
    EXPECT_EQ(Ec(0xD8), 0x41);
    EXPECT_EQ(EcCommandsBefore(PostCodeAt()), 0u);
    EXPECT_EQ(Ec(ZR_EC_ERROR_CODE_REGISTER), 0) << "(0, 0) clears the LED code";
  }
}

}  // namespace
