/** @file
  The answers of the library probe's SMI handler, as pure functions over the
  payload that the handler has copied into SMRAM.
**/

#ifndef ZR_PROBE_SMM_ANSWERS_H_
#define ZR_PROBE_SMM_ANSWERS_H_

#include <Zr/Cxx.h>

namespace Zr::Probe {

/// Function codes the handler answers (the DXE probe sends the same ones).
enum ProbeFunction : UINT8 {
  kFunctionReverse = 1,  ///< the payload, byte order reversed
  kFunctionExpand = 2,   ///< N bytes of value N, N being the first payload byte
};

/// Largest payload the handler takes.
constexpr UINTN kMaxPayload = 4096;

/// Writes the answer to Function for Payload into Answer (Capacity bytes, the
/// caller's payload buffer size). Produced receives the answer's size, or the
/// size needed with EFI_BUFFER_TOO_SMALL.
EFI_STATUS Answer(UINT8 Function, ByteView Payload, MutableByteView Answer, UINTN *Produced);

}  // namespace Zr::Probe

#endif
