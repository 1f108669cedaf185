/** @file
  The version texts of video firmware: the option-ROM search of a legacy
  boot and the cut copies into fixed fields.
**/

#include "DisplayRules.h"

namespace Display {
namespace {

struct VersionMarker {
  const char *Marker;
  UINTN Skip;   ///< bytes between the marker's start and the text
  UINTN Taken;  ///< bytes of the text
};

struct VendorRule {
  UINT16 VendorId;
  const CHAR16 *Prefix;
  VersionMarker Markers[4];
  UINTN MarkerCount;
};

constexpr VendorRule kVendorRules[] = {
  {ZR_PCI_VENDOR_AMD, u"AMD "_c16, {{"SWBRT", 0, 14}, {"BR", 0, 11}, {"ATI VER", 0, 29}, {"AMD VER", 0, 29}}, 4},
  {ZR_PCI_VENDOR_NVIDIA, u"nVidia "_c16, {{"Version", 8, 15}}, 1},
  {ZR_PCI_VENDOR_INTEL, u"INTEL(R) VBIOS "_c16, {{"VBIOS", 6, 10}}, 1},
};

UINTN MarkerLength(const char *Marker)
{
  UINTN Length = 0;
  while (Marker[Length] != '\0') {
    Length++;
  }
  return Length;
}

/// Offset of the first Marker in Rom, or MAX_UINTN.
UINTN FindMarker(Zr::ByteView Rom, const char *Marker)
{
  UINTN Length = MarkerLength(Marker);
  for (UINTN Offset = 0; Rom.Holds(Offset, Length); Offset++) {
    UINTN Matched = 0;
    while ((Matched < Length) && (Rom[Offset + Matched] == static_cast<UINT8>(Marker[Matched]))) {
      Matched++;
    }
    if (Matched == Length) {
      return Offset;
    }
  }
  return MAX_UINTN;
}

UINTN TextLength(const CHAR16 *Text, UINTN Capacity)
{
  UINTN Length = 0;
  while ((Length < Capacity) && (Text[Length] != 0)) {
    Length++;
  }
  return Length;
}

}  // namespace

VOID AppendCut(CHAR16 *Text, UINTN Capacity, CONST CHAR16 *Source)
{
  if ((Text == nullptr) || (Capacity == 0) || (Source == nullptr)) {
    return;
  }
  UINTN Length = TextLength(Text, Capacity - 1);
  for (UINTN Index = 0; (Source[Index] != 0) && (Length < Capacity - 1); Index++) {
    Text[Length++] = Source[Index];
  }
  Text[Length] = 0;
}

VOID BuildLegacyVersionText(UINT16 VendorId, Zr::ByteView Rom, CHAR16 *Text, UINTN Capacity)
{
  if ((Text == nullptr) || (Capacity == 0)) {
    return;
  }
  Text[0] = 0;
  Zr::ByteView Searched = Rom.Sub(0, (Rom.Size() < kVersionSearchLimit) ? Rom.Size() : kVersionSearchLimit);
  for (const VendorRule &Rule : kVendorRules) {
    if (Rule.VendorId != VendorId) {
      continue;
    }
    AppendCut(Text, Capacity, Rule.Prefix);
    for (UINTN Index = 0; Index < Rule.MarkerCount; Index++) {
      UINTN Offset = FindMarker(Searched, Rule.Markers[Index].Marker);
      if (Offset == MAX_UINTN) {
        continue;
      }
      // Only bytes inside the searched ROM are taken.
      UINTN Length = TextLength(Text, Capacity - 1);
      for (UINTN Byte = 0; Byte < Rule.Markers[Index].Taken; Byte++) {
        UINTN At = Offset + Rule.Markers[Index].Skip + Byte;
        if ((At >= Searched.Size()) || (Length >= Capacity - 1)) {
          break;
        }
        Text[Length++] = Searched[At];
      }
      Text[Length] = 0;
      return;
    }
    return;
  }
}

VOID CopyVersionText(CHAR16 *Field, UINTN Capacity, CONST CHAR16 *Version)
{
  if ((Field == nullptr) || (Capacity == 0)) {
    return;
  }
  Field[0] = 0;
  AppendCut(Field, Capacity, Version);
}

}  // namespace Display
