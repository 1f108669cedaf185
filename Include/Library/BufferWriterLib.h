/** @file
  A byte writer bounded by its buffer: what does not fit is counted, not
  written, so one pass with no room measures the size a result needs.
**/

#ifndef ZR_BUFFER_WRITER_LIB_H_
#define ZR_BUFFER_WRITER_LIB_H_

#include <Uefi.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
typedef struct {
  UINT64 Reserved;  ///< 0; not used by the writer.
  UINT64 Used;      ///< Bytes appended so far, including those that did not fit.
  UINT8 *Base;
  UINT64 Capacity;
  UINT64 Overflow;  ///< 1 when the last append did not fit.
} ZR_BUFFER_WRITER;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_BUFFER_WRITER) == 32 + sizeof(VOID *), "buffer writer");

/// Appends Length bytes when they fit; returns the Overflow flag.
UINT64 EFIAPI AppendToBuffer(ZR_BUFFER_WRITER *Writer, CONST VOID *Data, UINT64 Length);

#ifdef __cplusplus
}
#endif

#endif
