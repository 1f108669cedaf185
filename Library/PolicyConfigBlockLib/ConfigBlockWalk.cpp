/** @file
  The config-block walk over the table's own stated size.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/PolicyConfigBlockLib.h>
}

extern "C" EFI_STATUS EFIAPI FindPolicyConfigBlock(VOID *Table, CONST EFI_GUID *Guid, VOID **Block)
{
  if ((Table == nullptr) || (Guid == nullptr) || (Block == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  // The header states the size; the view never reaches beyond it.
  UINT16 TableSize = 0;
  UINT16 BlockCount = 0;
  Zr::ByteView Header(static_cast<CONST UINT8 *>(Table), ZR_CONFIG_TABLE_HEADER_SIZE);
  Zr::ReadLe(Header, ZR_CONFIG_TABLE_SIZE_OFFSET, &TableSize);
  Zr::ReadLe(Header, ZR_CONFIG_TABLE_COUNT_OFFSET, &BlockCount);
  Zr::ByteView Bytes(static_cast<CONST UINT8 *>(Table), TableSize);

  UINTN Offset = ZR_CONFIG_TABLE_HEADER_SIZE;
  for (UINT32 Index = 0; Index < BlockCount; Index++) {
    if (!Bytes.Holds(Offset, ZR_CONFIG_BLOCK_HEADER_SIZE)) {
      break;
    }
    // Blocks need not be aligned: the name is copied out before it is compared.
    EFI_GUID Name;
    CopyMem(&Name, &Bytes[Offset + ZR_CONFIG_BLOCK_GUID_OFFSET], sizeof(Name));
    if (CompareGuid(&Name, Guid)) {
      *Block = static_cast<UINT8 *>(Table) + Offset;
      return EFI_SUCCESS;
    }
    UINT16 BlockSize = 0;
    Zr::ReadLe(Bytes, Offset + ZR_CONFIG_BLOCK_SIZE_OFFSET, &BlockSize);
    if (BlockSize == 0) {
      break;  // a block of size 0 would be met again and again
    }
    Offset += BlockSize;
  }
  return EFI_NOT_FOUND;
}
