/** @file
  The generated table of every package PCD, for the by-token PcdLib calls.
**/

#ifndef ZR_HOST_PCD_TABLE_H_
#define ZR_HOST_PCD_TABLE_H_

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  CONST EFI_GUID *TokenSpace;  ///< NULL ends the table.
  UINTN Token;
  CONST CHAR8 *Name;
  UINTN Width;     ///< 1, 2, 4 or 8 for numbers; 0 for pointers.
  UINTN Capacity;  ///< Bytes of pointer storage.
  VOID *Storage;
  UINTN *Size;  ///< Current size of a pointer PCD.
} ZR_HOST_PCD_ENTRY;

extern CONST ZR_HOST_PCD_ENTRY gZrHostPcdTable[];

#ifdef __cplusplus
}
#endif

#endif
