/** @file
  Progress checkpoints of the board data driver's steps.
**/

#include "BoardData.h"

extern "C" {
#include <Library/ReportStatusCodeLib.h>
}

namespace BoardData {
namespace {

constexpr UINT32 kCheckpointBegin = 0xF0F08000;
constexpr UINT32 kCheckpointEnd = 0xF0F09000;

}  // namespace

VOID ReportCheckpoint(UINT32 Step, BOOLEAN End)
{
  ReportStatusCodeEx(EFI_PROGRESS_CODE, (End ? kCheckpointEnd : kCheckpointBegin) | Step, 0, &gEfiCallerIdGuid, nullptr,
                     nullptr, 0);
}

}  // namespace BoardData
