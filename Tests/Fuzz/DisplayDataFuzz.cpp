/** @file
  Fuzz target of the graphics driver's outside data: option ROMs, PCI
  configuration spaces and panel EDIDs with their brightness descriptors.

  Input layout: the whole input is an option ROM and, cut to 256 bytes, a
  configuration space; its first 256 bytes (zero-filled when shorter) are
  an EDID; the last byte picks the GPU facts and the brightness level.
**/

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DisplayRules.h"
#include "HostLibc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
  std::vector<UINT8> Bytes(Data, Data + Size);
  Zr::ByteView Rom(Bytes.data(), Bytes.size());
  Display::OptionRomImages Images = Display::WalkOptionRom(Rom);
  if ((Images.LegacySize % 512) || (Images.EfiSize % 512)) {
    __builtin_trap();
  }
  UINT8 Capability = Display::FindPciCapability(Rom.Sub(0, (Size < 256) ? Size : 256), 0x10);
  if ((Capability != 0) && (Capability >= Size)) {
    __builtin_trap();
  }
  CHAR16 Text[Display::kVersionTextChars];
  for (UINT16 Vendor : {0x1002, 0x10DE, 0x8086}) {
    Display::BuildLegacyVersionText(Vendor, Rom, Text, Display::kVersionTextChars);
    size_t Length = 0;
    while (Text[Length] != 0) {
      if (++Length >= Display::kVersionTextChars) {
        __builtin_trap();
      }
    }
  }
  Display::PciNodeSummary Nodes = Display::SummarizePciNodes(Rom);
  UINT32 Adr = 0;
  Display::LastAdrOf(Rom, &Adr);
  (void)Nodes;

  UINT8 Edid[Display::kEdidMaxSize] = {};
  memcpy(Edid, Data, (Size < sizeof(Edid)) ? Size : sizeof(Edid));
  UINT8 Pick = (Size != 0) ? Data[Size - 1] : 0;
  UINT8 Override[Display::kEdidMaxSize] = {};
  UINT32 EdidSize = Display::EdidCopySize(Size);
  Display::PanelGpuFacts Facts = {static_cast<BOOLEAN>(Pick & 1), static_cast<Display::DiscreteGpu>((Pick >> 1) % 3)};
  Display::EdidFixupResult Fixups = Display::ApplyPanelEdidFixups(Edid, &EdidSize, Facts, Override);
  if (Fixups.ExtensionCountChanged) {
    Display::FixEdidChecksums(Edid);
  }
  Display::Panel4kFlag(Zr::ByteView(Edid));
  Display::DropLowRefreshTimings(Edid);
  Display::CoarseCurve Curve = {};
  ZR_PANEL_RECORD Record = {};
  Display::BuildPanelRecord(Edid, Curve, Record);
  Display::BacklightMap Map = Display::BuildBacklightMap(Record, Pick);
  (void)Map;
  if (EdidSize > Display::kEdidMaxSize) {
    __builtin_trap();
  }
  return 0;
}
