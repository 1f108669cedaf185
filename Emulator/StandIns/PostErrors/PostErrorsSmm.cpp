/** @file
  The platform's SMM keeper of error reports, answering the POST-error
  request. Its reports come from fw_cfg opt/zr/post-errors/smm, read once
  at load through the fw_cfg I/O ports (SMM has no fw_cfg library).

  Function 0: EFI_SUCCESS when it holds reports. Function 1 with no buffer:
  EFI_BUFFER_TOO_SMALL and the size it needs; with a buffer outside SMRAM
  of that size: the entries, EFI_SUCCESS.
**/

#include "ReportSpec.h"

extern "C" {
#include <Guid/PostErrorSmmMessage.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/SmmMemLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Pi/PiStatusCode.h>
}

namespace {

constexpr UINT16 kFwCfgSelector = 0x510;
constexpr UINT16 kFwCfgData = 0x511;
constexpr UINT16 kFwCfgFileDir = 0x19;
constexpr UINTN kAttachedBytes = 4;
constexpr UINTN kStatusDataHeader = sizeof(EFI_STATUS_CODE_DATA);

constinit PostErrors::ReportSpec mReports[PostErrors::kMaxReports] = {};
constinit UINTN mReportCount = 0;

UINT32 ReadBe32()
{
  UINT32 Value = 0;
  for (UINT32 Index = 0; Index < 4; Index++) {
    Value = (Value << 8) | IoRead8(kFwCfgData);
  }
  return Value;
}

UINT16 ReadBe16()
{
  UINT16 High = IoRead8(kFwCfgData);
  return static_cast<UINT16>((High << 8) | IoRead8(kFwCfgData));
}

VOID LoadReports()
{
  IoWrite16(kFwCfgSelector, kFwCfgFileDir);
  UINT32 Files = ReadBe32();
  for (UINT32 File = 0; File < Files; File++) {
    UINT32 Size = ReadBe32();
    UINT16 Select = ReadBe16();
    ReadBe16();
    CHAR8 Name[56];
    for (CHAR8 &Character : Name) {
      Character = static_cast<CHAR8>(IoRead8(kFwCfgData));
    }
    if ((AsciiStrnCmp(Name, "opt/zr/post-errors/smm", sizeof(Name)) != 0) || (Size == 0) || (Size > 1024)) {
      continue;
    }
    CHAR8 Text[1024];
    IoWrite16(kFwCfgSelector, Select);
    for (UINT32 Index = 0; Index < Size; Index++) {
      Text[Index] = static_cast<CHAR8>(IoRead8(kFwCfgData));
    }
    mReportCount = PostErrors::ParseReports(Text, Size, mReports);
    return;
  }
}

UINTN AnswerSize()
{
  UINTN Size = 0;
  for (UINTN Index = 0; Index < mReportCount; Index++) {
    Size += sizeof(ZR_POST_ERROR_SMM_ENTRY) + (mReports[Index].WithData ? kStatusDataHeader + kAttachedBytes : 0);
  }
  return Size;
}

VOID WriteAnswer(UINT8 *Data)
{
  for (UINTN Index = 0; Index < mReportCount; Index++) {
    ZR_POST_ERROR_SMM_ENTRY Entry = {};
    Entry.Type = mReports[Index].Type;
    Entry.Value = mReports[Index].Value;
    Entry.DataPointer = mReports[Index].WithData ? 1 : 0;
    CopyMem(Data, &Entry, sizeof(Entry));
    Data += sizeof(Entry);
    if (mReports[Index].WithData) {
      EFI_STATUS_CODE_DATA Header = {static_cast<UINT16>(kStatusDataHeader), static_cast<UINT16>(kAttachedBytes), {}};
      CopyMem(Data, &Header, sizeof(Header));
      SetMem(Data + sizeof(Header), kAttachedBytes, 0x5A);
      Data += sizeof(Header) + kAttachedBytes;
    }
  }
}

EFI_STATUS EFIAPI OnPostErrorRequest(EFI_HANDLE, CONST VOID *, VOID *CommBuffer, UINTN *CommBufferSize)
{
  if ((CommBuffer == nullptr) || (CommBufferSize == nullptr) || (*CommBufferSize < sizeof(ZR_POST_ERROR_SMM_REQUEST)) ||
      !SmmIsBufferOutsideSmmValid(reinterpret_cast<UINTN>(CommBuffer), *CommBufferSize)) {
    return EFI_SUCCESS;
  }
  ZR_POST_ERROR_SMM_REQUEST Request;
  CopyMem(&Request, CommBuffer, sizeof(Request));
  UINTN Needed = AnswerSize();
  if (Request.Function == ZR_POST_ERROR_SMM_PROBE) {
    Request.Status = (mReportCount != 0) ? EFI_SUCCESS : EFI_NOT_FOUND;
  } else if (Request.Function != ZR_POST_ERROR_SMM_FETCH) {
    Request.Status = EFI_UNSUPPORTED;
  } else if ((Request.DataAddress == 0) || (Request.DataSize < Needed)) {
    Request.DataSize = Needed;
    Request.Status = (Needed == 0) ? EFI_SUCCESS : EFI_BUFFER_TOO_SMALL;
  } else if (!SmmIsBufferOutsideSmmValid(static_cast<UINTN>(Request.DataAddress), Needed)) {
    Request.Status = EFI_ACCESS_DENIED;
  } else {
    WriteAnswer(reinterpret_cast<UINT8 *>(static_cast<UINTN>(Request.DataAddress)));
    Request.DataSize = Needed;
    Request.Status = EFI_SUCCESS;
  }
  CopyMem(CommBuffer, &Request, sizeof(Request));
  DEBUG((DEBUG_INFO, "ZR-POSTERR smm function=%u size=%lu: %r\n", Request.Function, Request.DataSize, Request.Status));
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI PostErrorsSmmEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  LoadReports();
  EFI_HANDLE Handle = nullptr;
  return gSmst->SmiHandlerRegister(OnPostErrorRequest, &gZrPostErrorSmmMessageGuid, &Handle);
}
