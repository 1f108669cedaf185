/** @file
  What the TCG2 SMM driver calls of our additions: whether the platform
  state keeps the memory-overwrite request unwritten.
**/

#ifndef TCG2_SMM_EXTENSIONS_H_
#define TCG2_SMM_EXTENSIONS_H_

#ifdef __cplusplus
extern "C" {
#endif

/// After the driver's entry work has succeeded: asks the platform once.
VOID InitializeMorWriteSuppression(VOID);

/// TRUE when the memory-clear request leaves MemoryOverwriteRequestControl as it is.
BOOLEAN
SuppressMorWrite(VOID);

#ifdef __cplusplus
}
#endif

#endif
