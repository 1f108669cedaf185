/** @file
  A small EDID builder for the graphics driver's tests.
**/

#ifndef DISPLAY_BRINGUP_TEST_EDID_FIXTURE_H_
#define DISPLAY_BRINGUP_TEST_EDID_FIXTURE_H_

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace DisplayTest {

using Edid = std::array<uint8_t, 256>;

/// A 1.4 EDID of the panel with valid checksums and no timings.
inline Edid MakeEdid(uint16_t Manufacturer, uint16_t Product)
{
  Edid E = {};
  const uint8_t Header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  for (int i = 0; i < 8; i++) {
    E[i] = Header[i];
  }
  E[8] = Manufacturer & 0xFF;
  E[9] = Manufacturer >> 8;
  E[10] = Product & 0xFF;
  E[11] = Product >> 8;
  E[18] = 1;
  E[19] = 4;
  E[20] = 0xB5;  // digital, 10 bits per colour
  E[21] = 31;
  E[22] = 17;
  return E;
}

/// A detailed timing at Offset.
inline void PutTiming(Edid &E, size_t Offset, uint16_t ClockTenKhz, uint16_t HActive, uint16_t HBlank, uint16_t VActive,
                      uint16_t VBlank)
{
  E[Offset] = ClockTenKhz & 0xFF;
  E[Offset + 1] = ClockTenKhz >> 8;
  E[Offset + 2] = HActive & 0xFF;
  E[Offset + 3] = HBlank & 0xFF;
  E[Offset + 4] = ((HActive >> 4) & 0xF0) | ((HBlank >> 8) & 0x0F);
  E[Offset + 5] = VActive & 0xFF;
  E[Offset + 6] = VBlank & 0xFF;
  E[Offset + 7] = ((VActive >> 4) & 0xF0) | ((VBlank >> 8) & 0x0F);
}

inline void Checksum(Edid &E, size_t Block)
{
  uint8_t Sum = 0;
  for (size_t i = 0; i < 127; i++) {
    Sum += E[Block * 128 + i];
  }
  E[Block * 128 + 127] = static_cast<uint8_t>(0x100 - Sum);
}

inline bool BlockSumsToZero(const Edid &E, size_t Block)
{
  uint8_t Sum = 0;
  for (size_t i = 0; i < 128; i++) {
    Sum += E[Block * 128 + i];
  }
  return Sum == 0;
}

/// A brightness descriptor at Offset with tag, duty anchors, luminance
/// anchors in cd/m2 (the last one even) and the line values.
inline void PutBrightness(Edid &E, size_t Offset, uint8_t Tag, std::array<uint8_t, 3> Duty,
                          std::array<uint16_t, 3> Luminance, uint8_t A = 0, uint8_t B = 0, uint16_t L2 = 0)
{
  for (size_t i = 0; i < 18; i++) {
    E[Offset + i] = 0;
  }
  E[Offset + 3] = Tag;
  E[Offset + 5] = Duty[0];
  E[Offset + 6] = Duty[1];
  E[Offset + 7] = Duty[2];
  E[Offset + 8] = static_cast<uint8_t>(Luminance[0]);
  E[Offset + 9] = static_cast<uint8_t>(Luminance[1]);
  uint16_t Half = Luminance[2] / 2;
  E[Offset + 10] = Half & 0xFF;
  E[Offset + 15] = Half >> 8;
  E[Offset + 12] = A;
  E[Offset + 13] = B;
  uint16_t HalfL2 = L2 / 2;
  E[Offset + 14] = HalfL2 & 0xFF;
  E[Offset + 16] = HalfL2 >> 8;
}

}  // namespace DisplayTest

#endif
