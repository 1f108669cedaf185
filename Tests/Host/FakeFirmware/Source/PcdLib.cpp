/** @file
  The by-token PcdLib calls over the generated PCD table. The PcdGet and
  PcdSet macros of product code reach the same storage directly.
**/

#include "Services.h"

#include <cstring>

extern "C" {
#include <HostAutoGen.h>
#include <HostPcdTable.h>
}

namespace {

/// The entry of Token, in Guid's space when given; the test fails when the
/// PCD is unknown, as the build would.
const ZR_HOST_PCD_ENTRY *Find(const GUID *Guid, UINTN Token)
{
  for (const ZR_HOST_PCD_ENTRY *Entry = gZrHostPcdTable; Entry->TokenSpace != nullptr; Entry++) {
    if ((Entry->Token == Token) && ((Guid == nullptr) || Zr::Host::SameGuid(*Entry->TokenSpace, *Guid))) {
      return Entry;
    }
  }
  ZR_FAKE_FAULT("no PCD with token " << Token);
  return nullptr;
}

template <typename T>
T Get(const GUID *Guid, UINTN Token)
{
  const ZR_HOST_PCD_ENTRY *Entry = Find(Guid, Token);
  T Value = 0;
  if ((Entry != nullptr) && (Entry->Width == sizeof(T))) {
    memcpy(&Value, Entry->Storage, sizeof(T));
  }
  return Value;
}

template <typename T>
RETURN_STATUS Set(const GUID *Guid, UINTN Token, T Value)
{
  const ZR_HOST_PCD_ENTRY *Entry = Find(Guid, Token);
  if ((Entry == nullptr) || (Entry->Width != sizeof(T))) {
    return RETURN_INVALID_PARAMETER;
  }
  memcpy(Entry->Storage, &Value, sizeof(T));
  return RETURN_SUCCESS;
}

VOID *GetPtr(const GUID *Guid, UINTN Token)
{
  const ZR_HOST_PCD_ENTRY *Entry = Find(Guid, Token);
  return ((Entry == nullptr) || (Entry->Width != 0)) ? nullptr : Entry->Storage;
}

UINTN GetSize(const GUID *Guid, UINTN Token)
{
  const ZR_HOST_PCD_ENTRY *Entry = Find(Guid, Token);
  return (Entry == nullptr) ? 0 : (Entry->Width != 0) ? Entry->Width : *Entry->Size;
}

RETURN_STATUS SetPtr(const GUID *Guid, UINTN Token, UINTN *SizeOfBuffer, const VOID *Buffer)
{
  const ZR_HOST_PCD_ENTRY *Entry = Find(Guid, Token);
  if ((Entry == nullptr) || (Entry->Width != 0)) {
    return RETURN_INVALID_PARAMETER;
  }
  return ZrHostPcdSetPtr(Entry->Storage, Entry->Capacity, Entry->Size, SizeOfBuffer, Buffer);
}

}  // namespace

extern "C" {

RETURN_STATUS ZrHostPcdSetPtr(VOID *Storage, UINTN Capacity, UINTN *Size, UINTN *SizeOfBuffer, CONST VOID *Buffer)
{
  if ((SizeOfBuffer == nullptr) || ((*SizeOfBuffer != 0) && (Buffer == nullptr))) {
    return RETURN_INVALID_PARAMETER;
  }
  if (*SizeOfBuffer > Capacity) {
    *SizeOfBuffer = Capacity;
    return RETURN_INVALID_PARAMETER;
  }
  memset(Storage, 0, Capacity);
  memcpy(Storage, Buffer, *SizeOfBuffer);
  *Size = *SizeOfBuffer;
  return RETURN_SUCCESS;
}

UINTN EFIAPI LibPcdSetSku(UINTN SkuId)
{
  return SkuId;
}
UINTN EFIAPI LibPcdGetSku(VOID)
{
  return 0;
}

UINT8 EFIAPI LibPcdGet8(UINTN Token)
{
  return Get<UINT8>(nullptr, Token);
}
UINT16 EFIAPI LibPcdGet16(UINTN Token)
{
  return Get<UINT16>(nullptr, Token);
}
UINT32 EFIAPI LibPcdGet32(UINTN Token)
{
  return Get<UINT32>(nullptr, Token);
}
UINT64 EFIAPI LibPcdGet64(UINTN Token)
{
  return Get<UINT64>(nullptr, Token);
}
VOID *EFIAPI LibPcdGetPtr(UINTN Token)
{
  return GetPtr(nullptr, Token);
}
BOOLEAN EFIAPI LibPcdGetBool(UINTN Token)
{
  return Get<BOOLEAN>(nullptr, Token);
}
UINTN EFIAPI LibPcdGetSize(UINTN Token)
{
  return GetSize(nullptr, Token);
}

UINT8 EFIAPI LibPcdGetEx8(CONST GUID *Guid, UINTN Token)
{
  return Get<UINT8>(Guid, Token);
}
UINT16 EFIAPI LibPcdGetEx16(CONST GUID *Guid, UINTN Token)
{
  return Get<UINT16>(Guid, Token);
}
UINT32 EFIAPI LibPcdGetEx32(CONST GUID *Guid, UINTN Token)
{
  return Get<UINT32>(Guid, Token);
}
UINT64 EFIAPI LibPcdGetEx64(CONST GUID *Guid, UINTN Token)
{
  return Get<UINT64>(Guid, Token);
}
VOID *EFIAPI LibPcdGetExPtr(CONST GUID *Guid, UINTN Token)
{
  return GetPtr(Guid, Token);
}
BOOLEAN EFIAPI LibPcdGetExBool(CONST GUID *Guid, UINTN Token)
{
  return Get<BOOLEAN>(Guid, Token);
}
UINTN EFIAPI LibPcdGetExSize(CONST GUID *Guid, UINTN Token)
{
  return GetSize(Guid, Token);
}

RETURN_STATUS EFIAPI LibPcdSet8S(UINTN Token, UINT8 Value)
{
  return Set(nullptr, Token, Value);
}
RETURN_STATUS EFIAPI LibPcdSet16S(UINTN Token, UINT16 Value)
{
  return Set(nullptr, Token, Value);
}
RETURN_STATUS EFIAPI LibPcdSet32S(UINTN Token, UINT32 Value)
{
  return Set(nullptr, Token, Value);
}
RETURN_STATUS EFIAPI LibPcdSet64S(UINTN Token, UINT64 Value)
{
  return Set(nullptr, Token, Value);
}
RETURN_STATUS EFIAPI LibPcdSetPtrS(UINTN Token, UINTN *SizeOfBuffer, CONST VOID *Buffer)
{
  return SetPtr(nullptr, Token, SizeOfBuffer, Buffer);
}
RETURN_STATUS EFIAPI LibPcdSetBoolS(UINTN Token, BOOLEAN Value)
{
  return Set(nullptr, Token, Value);
}

RETURN_STATUS EFIAPI LibPcdSetEx8S(CONST GUID *Guid, UINTN Token, UINT8 Value)
{
  return Set(Guid, Token, Value);
}
RETURN_STATUS EFIAPI LibPcdSetEx16S(CONST GUID *Guid, UINTN Token, UINT16 Value)
{
  return Set(Guid, Token, Value);
}
RETURN_STATUS EFIAPI LibPcdSetEx32S(CONST GUID *Guid, UINTN Token, UINT32 Value)
{
  return Set(Guid, Token, Value);
}
RETURN_STATUS EFIAPI LibPcdSetEx64S(CONST GUID *Guid, UINTN Token, UINT64 Value)
{
  return Set(Guid, Token, Value);
}
RETURN_STATUS EFIAPI LibPcdSetExPtrS(CONST GUID *Guid, UINTN Token, UINTN *SizeOfBuffer, VOID *Buffer)
{
  return SetPtr(Guid, Token, SizeOfBuffer, Buffer);
}
RETURN_STATUS EFIAPI LibPcdSetExBoolS(CONST GUID *Guid, UINTN Token, BOOLEAN Value)
{
  return Set(Guid, Token, Value);
}
}
