/** @file
  The host C library routines the fuzz targets call. EDK II's X64 headers
  make every later declaration hidden, which cannot bind to the shared C
  library, so these are declared with default visibility.
**/

#ifndef ZR_FUZZ_HOST_LIBC_H_
#define ZR_FUZZ_HOST_LIBC_H_

#pragma GCC visibility push(default)
extern "C" {
void abort(void);
void *malloc(decltype(sizeof 0) Size);
void *calloc(decltype(sizeof 0) Count, decltype(sizeof 0) Size);
void free(void *Pointer);
void *memmove(void *Dest, const void *Src, decltype(sizeof 0) Size);
int memcmp(const void *A, const void *B, decltype(sizeof 0) Size);
void *memset(void *Dest, int Value, decltype(sizeof 0) Size);
}
#pragma GCC visibility pop

#endif
