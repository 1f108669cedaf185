/** @file
  UEFI memory stays mapped in the SMM page table when legacy boot support is
  on. The answer is read once, from the SMM variable service: the test runs
  inside SMM, where the runtime variable service cannot be called.
**/

#include "LegacySupportRule.h"

#include <Zr/Pool.h>

extern "C" {
#include "PiSmmCpuDxeSmm.h"
#include <Guid/ZrSetupVariables.h>
#include <Protocol/SmmVariable.h>
}

namespace {

static_assert(OFFSET_OF(ZR_SECURITY_OPTIONS, LegacySupport) == SmmMapping::LegacySupportByte);

enum class Answer : UINT8 { Unread, Off, On };
constinit Answer gLegacySupport = Answer::Unread;

BOOLEAN ReadLegacySupport()
{
  EFI_SMM_VARIABLE_PROTOCOL *Variables = nullptr;
  if (EFI_ERROR(
        gSmst->SmmLocateProtocol(&gEfiSmmVariableProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Variables)))) {
    return FALSE;
  }
  CHAR16 *Name = MutableText(u"ZR_SecurityOptions"_c16);
  UINTN Size = 0;
  if (Variables->SmmGetVariable(Name, &gZrSetupVariableGuid, nullptr, &Size, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return FALSE;
  }
  Zr::PoolPtr<UINT8> Data(static_cast<UINT8 *>(AllocatePool(Size)));
  return Data && !EFI_ERROR(Variables->SmmGetVariable(Name, &gZrSetupVariableGuid, nullptr, &Size, Data.Get())) &&
         SmmMapping::LegacySupportOn(Zr::ByteView(Data.Get(), Size));
}

}  // namespace

extern "C" BOOLEAN IsUefiPageNotPresent(EFI_MEMORY_DESCRIPTOR *MemoryMap)
{
  if (gLegacySupport == Answer::Unread) {
    gLegacySupport = ReadLegacySupport() ? Answer::On : Answer::Off;
  }
  return (gLegacySupport == Answer::On) ? FALSE : StockIsUefiPageNotPresent(MemoryMap);
}
