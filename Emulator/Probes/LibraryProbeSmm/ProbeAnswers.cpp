/** @file
  The answers of the library probe's SMI handler.
**/

#include "ProbeAnswers.h"

namespace Zr::Probe {

EFI_STATUS Answer(UINT8 Function, ByteView Payload, MutableByteView Answer, UINTN *Produced)
{
  *Produced = 0;
  if (Payload.Empty()) {
    return EFI_INVALID_PARAMETER;
  }
  switch (Function) {
  case kFunctionReverse:
    if (Answer.Size() < Payload.Size()) {
      *Produced = Payload.Size();
      return EFI_BUFFER_TOO_SMALL;
    }
    for (UINTN Index = 0; Index < Payload.Size(); Index++) {
      Answer[Index] = Payload[Payload.Size() - 1 - Index];
    }
    *Produced = Payload.Size();
    return EFI_SUCCESS;
  case kFunctionExpand: {
    UINTN Needed = Payload[0];
    *Produced = Needed;
    if (Answer.Size() < Needed) {
      return EFI_BUFFER_TOO_SMALL;
    }
    for (UINTN Index = 0; Index < Needed; Index++) {
      Answer[Index] = static_cast<UINT8>(Needed);
    }
    return EFI_SUCCESS;
  }
  default: return EFI_UNSUPPORTED;
  }
}

}  // namespace Zr::Probe
