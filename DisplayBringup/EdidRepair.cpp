/** @file
  EDID repairs: checksums, detailed timings the panels cannot drive, the 4K
  flag, and the quirks of particular panels.
**/

#include "DisplayRules.h"

namespace Display {
namespace {

constexpr UINTN kEdidIdOffset = 8;
constexpr UINTN kEdidProductOffset = 10;
constexpr UINTN kChecksumOffset = kEdidBlockSize - 1;
constexpr UINT16 kShiftedLgdManufacturer = 0x61E4;  // bytes 9 and 10 of an LGD 0x0661 EDID
constexpr UINT16 kShiftedLgdProduct = 0x0006;

struct DetailedTiming {
  UINT16 PixelClock;  ///< 10 kHz units
  UINT32 HorizontalActive;
  UINT32 HorizontalTotal;
  UINT32 VerticalActive;
  UINT32 VerticalTotal;
};

DetailedTiming TimingAt(Zr::ByteView Edid, UINTN Offset)
{
  DetailedTiming Timing = {};
  Zr::ByteView D = Edid.Sub(Offset, kEdidDescriptorSize);
  if (D.Empty()) {
    return Timing;
  }
  Zr::ReadLe(D, 0, &Timing.PixelClock);
  Timing.HorizontalActive = D[2] | ((D[4] & 0xF0u) << 4);
  Timing.HorizontalTotal = Timing.HorizontalActive + (D[3] | ((D[4] & 0x0Fu) << 8));
  Timing.VerticalActive = D[5] | ((D[7] & 0xF0u) << 4);
  Timing.VerticalTotal = Timing.VerticalActive + (D[6] | ((D[7] & 0x0Fu) << 8));
  return Timing;
}

UINT8 ChecksumOf(const UINT8 *Block)
{
  UINT8 Sum = 0;
  for (UINTN Index = 0; Index < kChecksumOffset; Index++) {
    Sum = static_cast<UINT8>(Sum + Block[Index]);
  }
  return static_cast<UINT8>(0x100 - Sum);
}

BOOLEAN DropsExtensionCount(DiscreteGpu Gpu, UINT32 PanelId)
{
  if (Gpu == DiscreteGpu::Nvidia) {
    return PanelId == kPanelLgd0604;
  }
  if (Gpu == DiscreteGpu::Amd) {
    return (PanelId == kPanelLgd0604) || (PanelId == kPanelAuoCd8c) || (PanelId == kPanelBoe08db) ||
           (PanelId == kPanelLgd0661);
  }
  return FALSE;
}

}  // namespace

// A CEA-861 extension with a colorimetry block and an HDR static metadata block.
const UINT8 kRepairExtension[kEdidBlockSize] = {
  0x02, 0x03, 0x0F, 0x00, 0xE3, 0x05, 0x80, 0x00, 0xE6, 0x06, 0x05, 0x01, 0x73, 0x73, 0x21, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x8B,
};

UINT32 EdidPanelId(Zr::ByteView Edid)
{
  UINT32 Id = 0;
  Zr::ReadLe(Edid, kEdidIdOffset, &Id);
  return Id;
}

VOID FixEdidChecksums(UINT8 (&Edid)[kEdidMaxSize])
{
  Edid[kChecksumOffset] = ChecksumOf(Edid);
  if (Edid[kEdidExtensionCount] != 0) {
    Edid[kEdidBlockSize + kChecksumOffset] = ChecksumOf(Edid + kEdidBlockSize);
  }
}

BOOLEAN DropLowRefreshTimings(UINT8 (&Edid)[kEdidMaxSize])
{
  Zr::ByteView View(Edid);
  BOOLEAN Dropped = FALSE;
  for (UINTN Offset : kEdidDescriptorOffsets) {
    DetailedTiming Timing = TimingAt(View, Offset);
    UINT32 Pixels = Timing.HorizontalTotal * Timing.VerticalTotal;
    // A timing without totals has no refresh rate to judge.
    if ((Timing.PixelClock == 0) || (Pixels == 0)) {
      continue;
    }
    UINT32 Refresh = static_cast<UINT32>(Timing.PixelClock) * 10000u / Pixels;
    if ((Refresh >= 39) && (Refresh <= 41)) {
      for (UINTN Index = 0; Index < kEdidDescriptorSize; Index++) {
        Edid[Offset + Index] = 0;
      }
      Dropped = TRUE;
    }
  }
  if (Dropped) {
    FixEdidChecksums(Edid);
  }
  return Dropped;
}

UINT8 Panel4kFlag(Zr::ByteView Edid)
{
  UINT8 Flag = 0xFF;
  for (UINTN Offset : kEdidDescriptorOffsets) {
    DetailedTiming Timing = TimingAt(Edid, Offset);
    if (Timing.PixelClock == 0) {
      continue;
    }
    if ((Timing.HorizontalActive >= 3840) && (Timing.VerticalActive >= 2160)) {
      return 1;
    }
    Flag = 0;
  }
  return Flag;
}

EdidFixupResult ApplyPanelEdidFixups(UINT8 (&Edid)[kEdidMaxSize], UINT32 *EdidSize, const PanelGpuFacts &Facts,
                                     UINT8 (&Override)[kEdidMaxSize])
{
  EdidFixupResult Result = {};
  if (Facts.IntelOnBus0) {
    return Result;
  }
  Zr::ByteView View(Edid);
  UINT16 Manufacturer = 0;
  UINT16 Product = 0;
  Zr::ReadLe(View, kEdidIdOffset, &Manufacturer);
  Zr::ReadLe(View, kEdidProductOffset, &Product);
  if ((Edid[0] != 0) && (Manufacturer == kShiftedLgdManufacturer) && (Product == kShiftedLgdProduct)) {
    Override[0] = 0;
    for (UINTN Index = 1; Index < kEdidBlockSize; Index++) {
      Override[Index] = Edid[Index - 1];
    }
    for (UINTN Index = 0; Index < kEdidBlockSize; Index++) {
      Override[kEdidBlockSize + Index] = kRepairExtension[Index];
    }
    for (UINTN Index = 0; Index < kEdidMaxSize; Index++) {
      Edid[Index] = Override[Index];
    }
    *EdidSize = kEdidMaxSize;
    Result.Repaired = TRUE;
  }
  if (DropsExtensionCount(Facts.Discrete, EdidPanelId(View)) && (Edid[kEdidExtensionCount] == 1)) {
    Edid[kEdidExtensionCount] = 0;
    Result.ExtensionCountChanged = TRUE;
  }
  return Result;
}

}  // namespace Display
