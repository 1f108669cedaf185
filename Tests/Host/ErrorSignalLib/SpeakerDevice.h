/** @file
  The PIT and the speaker gate as a test device: it keeps the gate latch
  and records, in virtual time, every tone that starts and stops, with the
  divisor programmed and the LED code the EC showed at that moment.
**/

#ifndef ZR_TEST_SPEAKER_DEVICE_H_
#define ZR_TEST_SPEAKER_DEVICE_H_

#include <FakeFirmware/FakeFirmware.h>
#include <BoardModel/BoardState.h>

#include <vector>

namespace ZrTest {

struct Tone {
  UINT64 StartNs;
  UINT64 StopNs;
  UINT16 Divisor;
  UINT8 LedCode;
};

class SpeakerDevice : public Zr::Host::BusDevice {
public:
  BOOLEAN Read(Zr::Host::Space Kind, UINT64 Address, UINT32 Width, UINT64 *Value) override
  {
    if (!Owns(Kind, Address)) {
      return FALSE;
    }
    *Value = (Address == 0x61) ? mGate : 0;
    return TRUE;
  }

  BOOLEAN Write(Zr::Host::Space Kind, UINT64 Address, UINT32 Width, UINT64 Value) override
  {
    if (!Owns(Kind, Address)) {
      return FALSE;
    }
    Touched = TRUE;
    UINT8 Byte = static_cast<UINT8>(Value);
    if (Address == 0x43) {
      mLowNext = (Byte == 0xB6);
    } else if (Address == 0x42) {
      mDivisor = mLowNext ? static_cast<UINT16>((mDivisor & 0xFF00) | Byte)
                          : static_cast<UINT16>((mDivisor & 0x00FF) | (Byte << 8));
      mLowNext = !mLowNext;
    } else if (Address == 0x61) {
      BOOLEAN WasOn = (mGate & 3) == 3;
      mGate = Byte;
      BOOLEAN On = (mGate & 3) == 3;
      UINT64 Now = Zr::Host::Firmware::Current().NowNs();
      if (On && !WasOn) {
        auto *Board = Zr::Host::Firmware::Current().Bus().Board();
        Tones.push_back({Now, 0, mDivisor, Board ? Board->Ec.Ram[0xF0] : UINT8(0)});
      } else if (!On && WasOn) {
        Tones.back().StopNs = Now;
      }
    }
    return TRUE;
  }

  std::vector<Tone> Tones;
  BOOLEAN Touched = FALSE;

private:
  static BOOLEAN Owns(Zr::Host::Space Kind, UINT64 Address)
  {
    return (Kind == Zr::Host::Space::Io) && (((Address >= 0x40) && (Address <= 0x43)) || (Address == 0x61));
  }

  UINT8 mGate = 0;
  UINT16 mDivisor = 0;
  BOOLEAN mLowNext = TRUE;
};

}  // namespace ZrTest

#endif
