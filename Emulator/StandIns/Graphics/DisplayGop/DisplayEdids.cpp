/** @file
  The EDIDs of the board's two displays, written out in pieces (everything
  else zero) and closed with their checksum.
**/

#include "DisplayEdids.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
}

namespace {

struct EdidBytes {
  UINTN Offset;
  UINT8 Bytes[18];
  UINTN Count;
};

constexpr UINT8 kHeader[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

/// EDID 1.4: id "ZRP" 0x1234, a digital 8-bit input, 31 x 17 cm, 1920 x 1080
/// at 60 Hz, two dummy descriptors and the manufacturer's brightness
/// descriptor (tag 3: duty 12, 110, 255 at 10, 60 and 200 cd/m2; line A 2,
/// B 3, L2 300 cd/m2).
constexpr EdidBytes kPanel[] = {
  {8, {0x6A, 0x50, 0x34, 0x12}, 4},
  {18, {0x01, 0x04, 0xA5, 31, 17}, 5},
  {54,
   {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x36, 0xAE, 0x10, 0x00, 0x00, 0x1E},
   18},
  {72, {0x00, 0x00, 0x00, 0x10}, 4},
  {90, {0x00, 0x00, 0x00, 0x10}, 4},
  {108, {0x00, 0x00, 0x00, 0x03, 0x00, 12, 110, 255, 10, 60, 100, 0x00, 2, 3, 150, 0x00, 0x00}, 17},
};

/// EDID 1.3: id "ZRM" 0x5678, a digital input, 53 x 30 cm, 1024 x 768 at
/// 60 Hz, a monitor-name descriptor "ZR MONITOR" and two dummies.
constexpr EdidBytes kMonitor[] = {
  {8, {0x6A, 0x4D, 0x78, 0x56}, 4},
  {18, {0x01, 0x03, 0x80, 53, 30}, 5},
  {54,
   {0x64, 0x19, 0x00, 0x40, 0x41, 0x00, 0x26, 0x30, 0x18, 0x88, 0x36, 0x00, 0x10, 0x2C, 0x21, 0x00, 0x00, 0x18},
   18},
  {72, {0x00, 0x00, 0x00, 0xFC, 0x00, 'Z', 'R', ' ', 'M', 'O', 'N', 'I', 'T', 'O', 'R', 0x0A, 0x20, 0x20}, 18},
  {90, {0x00, 0x00, 0x00, 0x10}, 4},
  {108, {0x00, 0x00, 0x00, 0x10}, 4},
};

template <UINTN N>
VOID Build(UINT8 (&Edid)[kEdidBlockSize], const EdidBytes (&Pieces)[N])
{
  ZeroMem(Edid, sizeof(Edid));
  CopyMem(Edid, kHeader, sizeof(kHeader));
  for (const EdidBytes &Piece : Pieces) {
    CopyMem(&Edid[Piece.Offset], Piece.Bytes, Piece.Count);
  }
  UINT8 Sum = 0;
  for (UINTN Index = 0; Index + 1 < kEdidBlockSize; Index++) {
    Sum = static_cast<UINT8>(Sum + Edid[Index]);
  }
  Edid[kEdidBlockSize - 1] = static_cast<UINT8>(0x100 - Sum);
}

}  // namespace

VOID BuildPanelEdid(UINT8 (&Edid)[kEdidBlockSize])
{
  Build(Edid, kPanel);
}

VOID BuildMonitorEdid(UINT8 (&Edid)[kEdidBlockSize])
{
  Build(Edid, kMonitor);
}
