/** @file
  Progress checkpoints of the setting providers: a step's begin and end as
  progress codes, with the caller id the provider names.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/ReportStatusCodeLib.h>
#include <Library/SettingProviderLib.h>
}

extern "C" VOID EFIAPI ReportSettingCheckpoint(UINT32 Step, BOOLEAN End, CONST EFI_GUID *CallerId)
{
  EFI_STATUS_CODE_VALUE Value = (End ? ZR_SETTING_CHECKPOINT_END : ZR_SETTING_CHECKPOINT_BEGIN) | (Step & 0xFFF);
  ReportStatusCodeEx(EFI_PROGRESS_CODE, Value, 0, CallerId, nullptr, nullptr, 0);
}
