/** @file
  Backlight data of panels that carry it in manufacturer descriptors: the
  coarse luminance and duty curve, the panel record's tables and the
  OpRegion brightness map.
**/

#include "DisplayRules.h"

namespace Display {
namespace {

constexpr UINT32 kDefaultLuminance[ZR_PANEL_COARSE_POINTS] = {1000, 1431, 2048,  2930,  4193, 6000,
                                                              7634, 9712, 12346, 15720, 20000};
constexpr UINT32 kDefaultAnchorCdm2[3] = {10, 60, 200};
constexpr UINTN kAnchorPoints[3] = {0, 5, 10};

// Descriptor bytes.
constexpr UINTN kTag = 3;
constexpr UINTN kDuty0 = 5;
constexpr UINTN kLuminance0 = 8;
constexpr UINTN kLuminance5 = 9;
constexpr UINTN kLuminance10Low = 10;
constexpr UINTN kLineA = 12;
constexpr UINTN kLineB = 13;
constexpr UINTN kLineL2Low = 14;
constexpr UINTN kLuminance10High = 15;
constexpr UINTN kLineL2High = 16;
constexpr UINT8 kTagPlain = 2;
constexpr UINT8 kTagBrightness = 3;
constexpr UINT8 kTag2Filler = 0x20;
constexpr UINTN kTag2FillerBytes[] = {kLuminance10High, kLineL2High};

constexpr UINT8 kAlternativeForm[] = {0xF0, 0xF2};
constexpr UINTN kAlternativeDuty = 109;

constexpr UINTN kRatioStart = 1400;
constexpr UINTN kRatioRounds = 11;

constexpr UINTN kEdidVersion = 18;
constexpr UINTN kEdidRevision = 19;
constexpr UINTN kEdidInput = 20;
constexpr UINTN kEdidWidthCm = 21;
constexpr UINTN kEdidHeightCm = 22;

constexpr UINT8 kFinePointsWithGaps = 25;
constexpr UINT8 kMapIndexWide[kBacklightMapEntries] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                       10, 11, 12, 13, 14, 16, 18, 21, 23, 24};
constexpr UINT8 kMapIndexNormal[kBacklightMapEntries] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                         10, 11, 12, 13, 14, 15, 16, 18, 19, 20};

/// The inner points of one segment from its anchors.
VOID FillSegment(CoarseCurve &Curve, UINTN Start, UINTN End, UINT32 StartCdm2, UINT32 EndCdm2, BOOLEAN Defaults)
{
  // A start anchor of 0 gives no ratio: its inner points stay as they are.
  if (!Defaults && (StartCdm2 != 0)) {
    UINT64 X = static_cast<UINT64>(EndCdm2) * 1000000000000000ull / StartCdm2;
    UINT64 Ratio = FifthRootRatio(X, nullptr);
    for (UINTN Index = Start + 1; Index < End; Index++) {
      Curve.Luminance[Index] =
        static_cast<UINT32>((static_cast<UINT64>(Curve.Luminance[Index - 1]) * Ratio + 500) / 1000);
    }
  }
  UINT32 DutyStart = (Curve.Duty[Start] * 10000u + 127) / 255;
  UINT32 DutyEnd = (Curve.Duty[End] * 10000u + 127) / 255;
  UINT32 Span = Curve.Luminance[End] - Curve.Luminance[Start];
  for (UINTN Index = Start + 1; Index < End; Index++) {
    // Equal end luminances leave the inner duty at the start's.
    UINT32 Offset =
      (Span == 0) ? 0 : ((Curve.Luminance[Index] - Curve.Luminance[Start]) * (DutyEnd - DutyStart) + 5000) / Span;
    Curve.Duty[Index] = static_cast<UINT8>(((Offset + DutyStart) * 255 + 5000) / 10000);
  }
}

UINT32 RoundedCdm2(UINT32 Luminance)
{
  return (Luminance + 50) / 100;
}

BOOLEAN IsAlternativeForm(UINT8 Byte)
{
  for (UINT8 Form : kAlternativeForm) {
    if (Form == Byte) {
      return TRUE;
    }
  }
  return FALSE;
}

VOID BuildPanelLine(const CoarseCurve &Curve, ZR_PANEL_RECORD &Record)
{
  Record.CurveSlope = 0;
  Record.CurveIntercept = 0;
  // Without L2 there is no line.
  if (Curve.LineL2 == 0) {
    return;
  }
  UINT32 Va = static_cast<UINT32>(Curve.LineB) * 800000u / Curve.LineL2;
  UINT32 Vb = static_cast<UINT32>(Curve.LineA) * 400000u / 60;
  INT16 Slope = 0;
  INT32 Divisor = static_cast<INT32>(static_cast<INT16>(Curve.LineL2)) - 60;
  if (Divisor != 0) {
    INT32 Difference = static_cast<INT16>(static_cast<UINT16>(Va) - static_cast<UINT16>(Vb));
    Slope = static_cast<INT16>(Difference / Divisor);
  }
  INT32 Intercept = static_cast<INT32>(Va - static_cast<UINT32>(static_cast<INT32>(Slope) * Curve.LineL2));
  Record.CurveIntercept = static_cast<UINT16>(Intercept / 1000);
  Record.CurveSlope = (Slope < 0) ? static_cast<UINT16>(BIT15 | static_cast<UINT16>(-static_cast<INT32>(Slope)))
                                  : static_cast<UINT16>(Slope);
}

}  // namespace

UINT64 FifthRootRatio(UINT64 X, UINTN *Rounds)
{
  UINT64 Ratio = kRatioStart;
  UINTN Changed = 0;  // rounds run, the confirming one included
  for (UINTN Round = 0; Round < kRatioRounds; Round++) {
    UINT64 Divisor = 5 * Ratio * Ratio * Ratio * Ratio;
    if (Divisor == 0) {
      break;
    }
    UINT64 Next = ((10 * X + 5) / Divisor + (40 * Ratio + 5) / 5) / 10;
    Changed++;
    if (Next == Ratio) {
      break;
    }
    Ratio = Next;
  }
  if (Rounds != nullptr) {
    *Rounds = Changed;
  }
  return Ratio;
}

VOID ComputeCurve(Zr::ByteView Edid, UINTN Offset, CoarseCurve &Curve)
{
  Zr::ByteView D = Edid.Sub(Offset, kEdidDescriptorSize);
  if (D.Empty()) {
    return;
  }
  for (UINTN Index = 0; Index < ZR_PANEL_COARSE_POINTS; Index++) {
    Curve.Luminance[Index] = kDefaultLuminance[Index];
  }
  UINT32 Anchors[3] = {D[kLuminance0], D[kLuminance5],
                       static_cast<UINT16>(((D[kLuminance10High] << 8) | D[kLuminance10Low]) * 2)};
  BOOLEAN IsDefault[3];
  for (UINTN Index = 0; Index < 3; Index++) {
    IsDefault[Index] = (Anchors[Index] == kDefaultAnchorCdm2[Index]);
    Curve.Luminance[kAnchorPoints[Index]] = Anchors[Index] * 100;
    Curve.Duty[kAnchorPoints[Index]] = D[kDuty0 + Index];
  }
  Curve.LineL2 = static_cast<UINT16>(((D[kLineL2High] << 8) | D[kLineL2Low]) * 2);
  Curve.LineA = D[kLineA];
  Curve.LineB = D[kLineB];
  FillSegment(Curve, 0, 5, Anchors[0], Anchors[1], IsDefault[0] && IsDefault[1]);
  FillSegment(Curve, 5, 10, Anchors[1], Anchors[2], IsDefault[1] && IsDefault[2]);
}

VOID BuildPanelRecord(UINT8 (&Edid)[kEdidMaxSize], CoarseCurve &Curve, ZR_PANEL_RECORD &Record)
{
  Record.InputFlags = 0;
  if ((Edid[kEdidVersion] == 1) && (Edid[kEdidRevision] == 4)) {
    Record.InputFlags = static_cast<UINT8>(((Edid[kEdidInput] & BIT7) ? ZR_PANEL_INPUT_DIGITAL : 0) |
                                           (((Edid[kEdidInput] & 0x70) > 0x2F) ? ZR_PANEL_INPUT_DEEP_COLOR : 0));
  }
  if (IsAlternativeForm(Edid[kDescriptor4Offset])) {
    for (UINTN Index = 0; Index < ZR_PANEL_COARSE_POINTS; Index++) {
      Curve.Duty[Index] = Edid[kAlternativeDuty + Index];
    }
  } else {
    UINT8 Tag4 = Edid[kDescriptor4Offset + kTag];
    if ((Tag4 == kTagPlain) || (Tag4 == kTagBrightness)) {
      if (Tag4 == kTagPlain) {
        BOOLEAN Changed = FALSE;
        for (UINTN Byte : kTag2FillerBytes) {
          if (Edid[kDescriptor4Offset + Byte] == kTag2Filler) {
            Edid[kDescriptor4Offset + Byte] = 0;
            Changed = TRUE;
          }
        }
        if (Changed) {
          FixEdidChecksums(Edid);
        }
      }
      ComputeCurve(Zr::ByteView(Edid), kDescriptor4Offset, Curve);
    }
    if (Edid[kDescriptor3Offset + kTag] == kTagBrightness) {
      CoarseCurve Secondary = {};
      ComputeCurve(Zr::ByteView(Edid), kDescriptor3Offset, Secondary);
      for (UINTN Index = 0; Index < ZR_PANEL_COARSE_POINTS; Index++) {
        UINT32 Scaled = Secondary.Duty[Index] * 1000u;
        Record.SecondaryDutyPermille[Index] = static_cast<UINT16>(Scaled / 255 + (((Scaled % 255) * 10 > 254) ? 1 : 0));
      }
    } else {
      for (UINTN Index = 0; Index < ZR_PANEL_COARSE_POINTS; Index++) {
        Record.SecondaryDutyPermille[Index] = 0x00FF;
      }
    }
  }
  Record.HorizontalSizeCm = Edid[kEdidWidthCm];
  Record.VerticalSizeCm = Edid[kEdidHeightCm];
  Record.CoarsePointCount = ZR_PANEL_COARSE_POINTS;
  Record.FinePointCount = ZR_PANEL_FINE_POINTS;
  Record.FixedValue100 = 100;
  Record.FixedValue50 = 50;
  for (UINTN Index = 0; Index < ZR_PANEL_COARSE_POINTS; Index++) {
    Record.LevelIndex[Index] = static_cast<UINT8>(2 * Index);
  }
  for (UINTN Index = 0; Index < ZR_PANEL_FINE_POINTS; Index++) {
    Record.PercentTable[Index] = static_cast<UINT8>(5 * Index);
  }
  for (UINT8 &Byte : Record.Reserved42) {
    Byte = 0;
  }
  for (UINTN Point = 0; Point < ZR_PANEL_COARSE_POINTS; Point++) {
    Record.DutyTable[2 * Point] = Curve.Duty[Point];
    Record.LuminanceTable[2 * Point] = static_cast<UINT16>(RoundedCdm2(Curve.Luminance[Point]));
    Record.PanelDutyCurve[Point] = Curve.Duty[Point];
    if (Point + 1 < ZR_PANEL_COARSE_POINTS) {
      Record.DutyTable[2 * Point + 1] = static_cast<UINT8>((Curve.Duty[Point] + Curve.Duty[Point + 1]) >> 1);
      Record.LuminanceTable[2 * Point + 1] =
        static_cast<UINT16>((RoundedCdm2(Curve.Luminance[Point]) + RoundedCdm2(Curve.Luminance[Point + 1])) >> 1);
    }
  }
  BuildPanelLine(Curve, Record);
}

BacklightMap BuildBacklightMap(const ZR_PANEL_RECORD &Record, UINT8 BrightnessLevelIndex)
{
  BacklightMap Map = {};
  UINTN Count = (Record.FinePointCount < kBacklightMapEntries) ? Record.FinePointCount : kBacklightMapEntries;
  const UINT8 *Indices = (Record.FinePointCount == kFinePointsWithGaps) ? kMapIndexWide : kMapIndexNormal;
  for (UINTN Entry = 0; Entry < Count; Entry++) {
    // The tables hold 21 fine points; a wider count finds no more.
    UINT8 Fine = Indices[Entry];
    if (Fine < ZR_PANEL_FINE_POINTS) {
      Map.Bclm[Entry] = static_cast<UINT16>(0x8000 | (Record.PercentTable[Fine] << 8) | Record.DutyTable[Fine]);
    }
  }
  Map.Bclp = 0x800000FF;
  // The level index lives in memory that ACPI code may write.
  UINT8 Level = (BrightnessLevelIndex < ZR_PANEL_COARSE_POINTS) ? Record.LevelIndex[BrightnessLevelIndex] : 0;
  Map.Cblv = 0x80000000u | ((Level < ZR_PANEL_FINE_POINTS) ? Record.PercentTable[Level] : 0u);
  return Map;
}

}  // namespace Display
