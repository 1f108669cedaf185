/** @file
  The platform's PEI error reports: one PeiErrorReportHob per report of
  fw_cfg opt/zr/post-errors/pei.
**/

#include "ReportSpec.h"

extern "C" {
#include <PiPei.h>
#include <Guid/ErrorReportRecord.h>
#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/QemuFwCfgLib.h>
}

extern "C" EFI_STATUS EFIAPI PostErrorsPeiEntry(EFI_PEI_FILE_HANDLE, CONST EFI_PEI_SERVICES **)
{
  FIRMWARE_CONFIG_ITEM Item = {};
  UINTN Size = 0;
  CHAR8 Text[512];
  if (RETURN_ERROR(QemuFwCfgFindFile("opt/zr/post-errors/pei", &Item, &Size)) || (Size == 0) || (Size > sizeof(Text))) {
    return EFI_SUCCESS;
  }
  QemuFwCfgSelectItem(Item);
  QemuFwCfgReadBytes(Size, Text);
  PostErrors::ReportSpec Reports[PostErrors::kMaxReports];
  UINTN Count = PostErrors::ParseReports(Text, Size, Reports);
  for (UINTN Index = 0; Index < Count; Index++) {
    ZR_ERROR_REPORT_RECORD Record = {Reports[Index].Type, Reports[Index].Value};
    BuildGuidDataHob(&gZrPeiErrorReportHobGuid, &Record, sizeof(Record));
    DEBUG((DEBUG_INFO, "ZR-POSTERR pei type=0x%08x value=0x%08x\n", Record.Type, Record.Value));
  }
  return EFI_SUCCESS;
}
