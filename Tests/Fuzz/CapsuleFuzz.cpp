/** @file
  Fuzz target of the images the update manager hands over: the embedded-
  image table of a system-firmware capsule, the FirmwareUpdate entries and
  their file names, the payload views of the ME and ISH images and the
  entries of a sensor-calibration bundle. Whatever is found must lie inside
  the input.

  Input layout: byte 0 picks the embedded-image limit and whether the
  capsule is taken as system firmware; the rest is the capsule (and, as
  bytes, the FirmwareUpdate variable).
**/

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DeviceImageLayout.h"
#include "UpdateImages.h"

namespace {

constexpr EFI_GUID kEmbedded = {0x1D0A6E2B, 0x3C4D, 0x4E5F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7}};

VOID CheckInside(Zr::ByteView Outer, Zr::ByteView Inner)
{
  if (Inner.Size() == 0) {
    return;
  }
  if ((Inner.Data() < Outer.Data()) || (Inner.Data() + Inner.Size() > Outer.Data() + Outer.Size())) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
  if (Size < 1) {
    return 0;
  }
  UINT8 Pick = Data[0];
  // An aligned copy: the firmware gets images in pool memory.
  std::vector<UINT64> Storage((Size - 1) / sizeof(UINT64) + 1, 0);
  memcpy(Storage.data(), Data + 1, Size - 1);
  Zr::ByteView Capsule(reinterpret_cast<CONST UINT8 *>(Storage.data()), Size - 1);

  DevFw::EmbeddedImageQuery Query = {};
  if (((Pick & 1) != 0) && (Capsule.Size() >= sizeof(EFI_GUID))) {
    memcpy(&Query.SystemFirmwareGuid, Capsule.Data(), sizeof(EFI_GUID));
  }
  Query.EmbeddedGuid = kEmbedded;
  Query.MaxCount = static_cast<UINT16>(Pick >> 1);
  Query.SizeAllowed = (Pick & 0x80) == 0;
  UINTN Offset = 0;
  if (!EFI_ERROR(DevFw::FindEmbeddedImage(Capsule, Query, &Offset)) &&
      ((Offset > Capsule.Size()) || (Capsule.Size() - Offset < sizeof(ZR_UPDATE_IMAGE_HEADER)))) {
    __builtin_trap();
  }

  CONST DevFw::FirmwareUpdateEntry *Entry = DevFw::FindFirmwareUpdateEntry(Capsule, kEmbedded);
  if (Entry != nullptr) {
    CheckInside(Capsule, Zr::ByteView(reinterpret_cast<CONST UINT8 *>(Entry), sizeof *Entry));
    UINTN Length = 0;
    if (DevFw::FileNameLength(*Entry, &Length)) {
      if (Length >= sizeof Entry->FileName) {
        __builtin_trap();
      }
      (void)DevFw::IsPlainFileName(Entry->FileName, Length);
    }
  }

  if (Capsule.Size() >= sizeof(ZR_UPDATE_IMAGE_HEADER)) {
    auto *Image = reinterpret_cast<CONST ZR_UPDATE_IMAGE_HEADER *>(Capsule.Data());
    Zr::ByteView Whole = UpdateImages::ImageBytes(Image);
    if (Whole.Size() > Capsule.Size()) {
      return 0;  // a header that claims more than was handed over is the manager's to refuse
    }
    CheckInside(Whole, UpdateImages::PayloadAfterHeader(Image));
    (void)UpdateImages::IsPdtBundleSound(Whole);
    UINTN At = 0;
    UpdateImages::PdtEntry Pdt;
    for (UINTN Steps = 0;
         (Steps < 4096) && (UpdateImages::NextPdtEntry(Whole, &At, &Pdt) == UpdateImages::WalkStep::Entry); Steps++) {
      CheckInside(Whole, Pdt.Data);
      if (Pdt.Data.Size() < 2) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
