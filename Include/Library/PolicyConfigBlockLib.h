/** @file
  The silicon policy's config-block table: a 36-byte header (UINT16 table
  size at 2, UINT16 block count at 30) and the blocks back to back from 36,
  each with its UINT16 size at 2 and its GUID at 8.
**/

#ifndef ZR_POLICY_CONFIG_BLOCK_LIB_H_
#define ZR_POLICY_CONFIG_BLOCK_LIB_H_

#include <Uefi.h>

#define ZR_CONFIG_TABLE_HEADER_SIZE  36
#define ZR_CONFIG_TABLE_SIZE_OFFSET  2
#define ZR_CONFIG_TABLE_COUNT_OFFSET 30
#define ZR_CONFIG_BLOCK_HEADER_SIZE  36
#define ZR_CONFIG_BLOCK_SIZE_OFFSET  2
#define ZR_CONFIG_BLOCK_GUID_OFFSET  8

#ifdef __cplusplus
extern "C" {
#endif

/// The first block named Guid; EFI_NOT_FOUND when the walk ends without it.
/// The walk never leaves the table's stated size and ends at a block of size 0.
EFI_STATUS EFIAPI FindPolicyConfigBlock(VOID *Table, CONST EFI_GUID *Guid, VOID **Block);

#ifdef __cplusplus
}
#endif

#endif
