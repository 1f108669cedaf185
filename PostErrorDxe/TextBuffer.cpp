/** @file
  The 'HWSS' buffer: the English item texts of this boot's reports for the
  OS, as records {UINT8 Length; CHAR8 Text[Length]; UINT8 0x06} after a
  UINT16 count of complete records.
**/

#include "PostError.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/AcpiNamedBuffer.h>
}

namespace PostError {
namespace {

constinit UINT8 *mTextBuffer = nullptr;
constinit ZR_BUFFER_WRITER mWriter = {};
constinit UINT16 mRecordCount = 0;

}  // namespace

VOID AllocatePostErrorTextBuffer()
{
  if (mTextBuffer != nullptr) {
    return;
  }
  ZR_ACPI_NAMED_BUFFER_PROTOCOL *Named = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrAcpiNamedBufferProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Named))) ||
      (Named == nullptr)) {
    return;
  }
  EFI_PHYSICAL_ADDRESS Address = 0xFFFFFFFF;
  if (EFI_ERROR(gBS->AllocatePages(AllocateMaxAddress, EfiACPIMemoryNVS, 1, &Address))) {
    return;
  }
  mTextBuffer = reinterpret_cast<UINT8 *>(static_cast<UINTN>(Address));
  ZeroMem(mTextBuffer, kHwssSize);
  Named->RegisterBuffer(Named, kHwssSignature, static_cast<UINT32>(Address), static_cast<UINT32>(kHwssSize));
}

VOID AppendReportsToTextBuffer(LIST_ENTRY *List)
{
  if ((mTextBuffer == nullptr) || (List == nullptr)) {
    return;
  }
  if (mWriter.Base == nullptr) {
    mWriter = {0, 0, mTextBuffer + sizeof(UINT16), kHwssRecords, 0};
  }
  for (LIST_ENTRY *Link = GetFirstNode(List); !IsNull(List, Link); Link = GetNextNode(List, Link)) {
    UINT32 Value = BASE_CR(Link, ErrorReportNode, Link)->Value;
    Zr::PoolPtr<CHAR16> Item;
    if (HasText(Value)) {
      LookupErrorMessage(Value, "en-US", nullptr, Item.Slot(), nullptr);
    }
    BOOLEAN Room = AppendTextRecord(mWriter, mRecordCount, Item ? Item.Get() : u""_c16);
    CopyMem(mTextBuffer, &mRecordCount, sizeof(mRecordCount));
    if (!Room) {
      return;
    }
  }
}

}  // namespace PostError
