/** @file
  The bounded byte writer.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/BufferWriterLib.h>
}

extern "C" UINT64 EFIAPI AppendToBuffer(ZR_BUFFER_WRITER *Writer, CONST VOID *Data, UINT64 Length)
{
  // Used may already lie beyond Capacity; compare without letting the sum wrap.
  BOOLEAN Fits = (Writer->Used <= Writer->Capacity) && (Length <= Writer->Capacity - Writer->Used);
  if (!Fits) {
    Writer->Overflow = 1;
  } else {
    UINT8 *Target = Writer->Base + Writer->Used;
    if ((Length != 0) && (Data != Target)) {
      CopyMem(Target, Data, static_cast<UINTN>(Length));
    }
    Writer->Overflow = 0;
  }
  Writer->Used += Length;
  return Writer->Overflow;
}
