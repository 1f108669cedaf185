/** @file
  The host ReportStatusCodeLib: every status code is kept for the test.
**/

#include "Services.h"

extern "C" {
#include <Library/ReportStatusCodeLib.h>
}

using Zr::Host::Fw;
using Zr::Host::StatusCodeRecord;

namespace {

// Turns each report made through the library into a StatusCodeRecord at the end of the list in
// Fw(), in the order of the calls. The reporting functions differ only in the GUID and data they
// pass on to Keep, which asks Enter first and records nothing when that returns an error. The data
// bytes are copied into the record, so it stays valid after the caller's buffer is gone.
EFI_STATUS Keep(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value, const EFI_GUID *DataGuid, const VOID *Data,
                UINTN Size)
{
  EFI_STATUS Status = Fw().Enter("ReportStatusCode");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  StatusCodeRecord Record = {Type, Value, std::nullopt, {}};
  if (DataGuid != nullptr) {
    Record.DataGuid = *DataGuid;
  }
  if ((Data != nullptr) && (Size != 0)) {
    const auto *Bytes = static_cast<const UINT8 *>(Data);
    Record.Data.assign(Bytes, Bytes + Size);
  }
  Fw().StatusCodes().push_back(std::move(Record));
  return EFI_SUCCESS;
}

}  // namespace

extern "C" {

// Nothing is translated: FALSE tells the caller that the output was not written.
BOOLEAN EFIAPI CodeTypeToPostCode(EFI_STATUS_CODE_TYPE, EFI_STATUS_CODE_VALUE, UINT8 *)
{
  return FALSE;
}

BOOLEAN EFIAPI ReportStatusCodeExtractAssertInfo(EFI_STATUS_CODE_TYPE, EFI_STATUS_CODE_VALUE,
                                                 CONST EFI_STATUS_CODE_DATA *, CHAR8 **, CHAR8 **, UINT32 *)
{
  return FALSE;
}

BOOLEAN EFIAPI ReportStatusCodeExtractDebugInfo(CONST EFI_STATUS_CODE_DATA *, UINT32 *, BASE_LIST *, CHAR8 **)
{
  return FALSE;
}

EFI_STATUS EFIAPI ReportStatusCode(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value)
{
  return Keep(Type, Value, nullptr, nullptr, 0);
}

EFI_STATUS EFIAPI ReportStatusCodeWithDevicePath(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value,
                                                 CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath)
{
  UINTN Size = 0;
  if (DevicePath != nullptr) {
    for (const auto *Node = reinterpret_cast<const UINT8 *>(DevicePath);;) {
      // Bytes 2 and 3 of a node hold its length, low byte first, header included. A 12-byte node
      // followed by the 4-byte end node gives a Size of 16.
      UINT16 Length = static_cast<UINT16>(Node[2] | (Node[3] << 8));
      Size += Length;
      // The end node is already in Size here. A length below the 4-byte node header also stops the
      // walk, since a length of 0 would never move Node on.
      if ((Length < 4) || ((Node[0] == END_DEVICE_PATH_TYPE) && (Node[1] == END_ENTIRE_DEVICE_PATH_SUBTYPE))) {
        break;
      }
      Node += Length;
    }
  }
  return Keep(Type, Value, &gEfiStatusCodeSpecificDataGuid, DevicePath, Size);
}

EFI_STATUS EFIAPI ReportStatusCodeWithExtendedData(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value,
                                                   CONST VOID *ExtendedData, UINTN ExtendedDataSize)
{
  return Keep(Type, Value, &gEfiStatusCodeSpecificDataGuid, ExtendedData, ExtendedDataSize);
}

EFI_STATUS EFIAPI ReportStatusCodeEx(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value, UINT32 Instance,
                                     CONST EFI_GUID *CallerId, CONST EFI_GUID *ExtendedDataGuid,
                                     CONST VOID *ExtendedData, UINTN ExtendedDataSize)
{
  (VOID) Instance;
  (VOID) CallerId;
  // Without a GUID of its own the report is recorded like one from
  // ReportStatusCodeWithExtendedData.
  return Keep(Type, Value, (ExtendedDataGuid != nullptr) ? ExtendedDataGuid : &gEfiStatusCodeSpecificDataGuid,
              ExtendedData, ExtendedDataSize);
}

// Callers that ask before reporting must hear TRUE, or their codes would not reach the list.
BOOLEAN EFIAPI ReportProgressCodeEnabled(VOID)
{
  return TRUE;
}
BOOLEAN EFIAPI ReportErrorCodeEnabled(VOID)
{
  return TRUE;
}
BOOLEAN EFIAPI ReportDebugCodeEnabled(VOID)
{
  return TRUE;
}
}
