/** @file
  What the graphics driver reads from a Video BIOS Table.
**/

#include "DisplayRules.h"

namespace Display {
namespace {

constexpr UINTN kVbtLidSwitchOffset = 311;
constexpr UINT8 kVbtLidSwitchBit = BIT7;

}  // namespace

BOOLEAN VbtLidSwitchMode(Zr::ByteView Vbt)
{
  // A VBT too short to hold the byte asks for nothing.
  return Vbt.Holds(kVbtLidSwitchOffset, 1) && ((Vbt[kVbtLidSwitchOffset] & kVbtLidSwitchBit) != 0);
}

}  // namespace Display
