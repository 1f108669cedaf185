/** @file
  The contract every SMM setting provider follows: a provider is its data
  (variable, field map, descriptors, value lists) and its rules; this library
  runs the handler slots, registers records and descriptors and builds the
  companion variable names.
**/

#ifndef ZR_SETTING_PROVIDER_LIB_H_
#define ZR_SETTING_PROVIDER_LIB_H_

#include <Uefi.h>
#include <Library/BufferWriterLib.h>
#include <Protocol/SettingRegistry.h>
#include <Protocol/VariableFieldAccess.h>
#include <Protocol/VariableRecordOps.h>
#include <Protocol/VariableRegistry.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZR_REPSET_NAME_LIMIT 1000000

#define ZR_SETTING_CHECKPOINT_BEGIN 0xF0F08000
#define ZR_SETTING_CHECKPOINT_END   0xF0F09000

#pragma pack(push, 1)
/// One setting's byte in the provider's variable.
typedef struct {
  UINT32 Key;
  UINT32 Kind;  ///< 2 in every entry: one plain byte.
  UINT64 Offset;
  UINT64 Size;  ///< 1 in every entry.
} ZR_FIELD_MAP_ENTRY;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_FIELD_MAP_ENTRY) == 24, "field map entry");

#define ZR_FIELD_KIND_BYTE 2

/// The handler slots of ZR_SETTING_HANDLER_PROTOCOL.
typedef enum {
  ZrSettingSlotGet = 0,
  ZrSettingSlotSet = 1,
  ZrSettingSlotReserved = 2,
  ZrSettingSlotGetRepset = 3,
  ZrSettingSlotSetRepset = 4
} ZR_SETTING_SLOT;

/// A provider's handler data: its variable, its map and the code its Set slots fail with.
typedef struct {
  CONST CHAR16 *VariableName;
  EFI_GUID *VendorGuid;
  CONST ZR_FIELD_MAP_ENTRY *Map;
  UINTN MapCount;
  EFI_STATUS SetFailure;
} ZR_SETTING_PROVIDER;

/// The entry for Key, or NULL.
CONST ZR_FIELD_MAP_ENTRY *EFIAPI FindFieldMapEntry(CONST ZR_FIELD_MAP_ENTRY *Map, UINTN Count, UINT64 Key);

/// Name + "F10Repset" in new pool, or NULL for a NULL or over-long name or no memory.
CHAR16 *EFIAPI BuildRepsetName(CONST CHAR16 *Name);

/**
  Runs one handler slot of Provider through FieldAccess (NULL when it is not
  installed). Get slots fail with EFI_NOT_FOUND, Set slots with the
  provider's code; the reserved slot is EFI_UNSUPPORTED. Nothing is written
  to Obj unless GetField writes it.
**/
EFI_STATUS EFIAPI RunSettingSlot(CONST ZR_SETTING_PROVIDER *Provider, ZR_VARIABLE_FIELD_ACCESS_PROTOCOL *FieldAccess,
                                 ZR_SETTING_SLOT Slot, UINT64 Key, ZR_BUFFER_WRITER *Obj,
                                 ZR_VARIABLE_ACCESS_CONTEXT *Context);

/**
  Registers every descriptor whose Present byte is set, one call each (or,
  with AsOneCall, the whole array in one call when all are present).
  EFI_SUCCESS when no registration failed; the first failure otherwise.
**/
EFI_STATUS EFIAPI RegisterPresentSettings(ZR_SETTING_REGISTRY_PROTOCOL *Registry, ZR_SETTING_DESCRIPTOR *Descriptors,
                                          ZR_SETTING_VALUE_LIST *Lists, UINTN Count, BOOLEAN AsOneCall);

/// Marks a descriptor hidden (not Present) and/or ReadOnly; clear flags keep their byte.
VOID EFIAPI HideSetting(ZR_SETTING_DESCRIPTOR *Descriptor, BOOLEAN Hide, BOOLEAN ReadOnly);

/**
  Adds Delta to the last byte appended to Writer, the value a Get slot just
  produced or the one a Set slot carries. Nothing happens unless that byte
  lies inside the buffer: an empty, overflowed or base-less writer is left
  alone. TRUE when the byte was changed.
**/
BOOLEAN EFIAPI AdjustLastWrittenByte(ZR_BUFFER_WRITER *Writer, INT8 Delta);

/**
  Runs record operation Slot (0, 1, 2 or 4) of the registry on Record alone.
  EFI_INVALID_PARAMETER when the registry was never located; slot 3 and
  unknown slots are EFI_UNSUPPORTED.
**/
EFI_STATUS EFIAPI RunVariableRecordOp(ZR_VARIABLE_REGISTRY_PROTOCOL *Registry, ZR_VARIABLE_RECORD *Record, UINTN Slot,
                                      UINT16 *Arg);

/**
  Registers Record alone with Registry, then installs on a new handle, with
  Install (the SMM services' protocol install), a pool copy of Slots as its
  record-ops table. EFI_NOT_FOUND without a registry; the registry's or the
  install's failure otherwise. The table stays installed for the life of SMM.
**/
EFI_STATUS EFIAPI RegisterVariableRecord(ZR_VARIABLE_REGISTRY_PROTOCOL *Registry, ZR_VARIABLE_RECORD *Record,
                                         CONST ZR_VARIABLE_RECORD_OPS_PROTOCOL *Slots,
                                         EFI_INSTALL_PROTOCOL_INTERFACE Install);

/**
  Reads variable Name into new pool that the caller frees (*Data must be
  NULL on entry). A variable shorter than MinimumSize is refused with
  EFI_BAD_BUFFER_SIZE, as if it could not be read. On failure *Data stays NULL.
  GetVariable is the runtime service or the SMM variable service.
**/
EFI_STATUS EFIAPI ReadVariableAlloc(EFI_GET_VARIABLE GetVariable, CONST CHAR16 *Name, EFI_GUID *Guid, UINTN MinimumSize,
                                    VOID **Data, UINTN *Size OPTIONAL);

/// Reports the begin (0xF0F08nnn) or end (0xF0F09nnn) of step nnn with CallerId.
VOID EFIAPI ReportSettingCheckpoint(UINT32 Step, BOOLEAN End, CONST EFI_GUID *CallerId);

/// The first N CHAR16 of Code equal Prefix (Code may be shorter: then FALSE).
BOOLEAN EFIAPI FeatureCodeStartsWith(CONST CHAR16 *Code, CONST CHAR16 *Prefix);

#ifdef __cplusplus
}

// Callers include this header inside their extern "C" blocks.
extern "C++" {
#include <Zr/Pool.h>

namespace Zr {

/// A whole variable in pool, owned; empty when it could not be read or is shorter than asked for.
struct VariableCopy {
  PoolPtr<UINT8> Data;
  UINTN Size = 0;
  ByteView View() const { return ByteView(Data.Get(), Size); }
};

/// ReadVariableAlloc into a VariableCopy; empty without a GetVariable service.
inline VariableCopy ReadVariableCopy(EFI_GET_VARIABLE GetVariable, CONST CHAR16 *Name, EFI_GUID *Guid,
                                     UINTN MinimumSize)
{
  VariableCopy Result;
  if (GetVariable != nullptr) {
    ReadVariableAlloc(GetVariable, Name, Guid, MinimumSize, Result.Data.VoidSlot(), &Result.Size);
  }
  return Result;
}

/// The protocol Guid found with Locate (the SMM services' locate), or NULL.
template <typename T>
T *LocateInterface(EFI_GUID *Guid, EFI_LOCATE_PROTOCOL Locate)
{
  VOID *Interface = nullptr;
  return ((Locate == nullptr) || EFI_ERROR(Locate(Guid, nullptr, &Interface))) ? nullptr : static_cast<T *>(Interface);
}

/**
  Cache, or the protocol Guid located now and kept in Cache. A protocol that
  is not installed yet is looked for again on the next use; one found is
  never looked up again.
**/
template <typename T>
T *LocateCached(T *&Cache, EFI_GUID *Guid, EFI_LOCATE_PROTOCOL Locate)
{
  if (Cache == nullptr) {
    Cache = LocateInterface<T>(Guid, Locate);
  }
  return Cache;
}

/// A step's checkpoint pair around a scope.
class SettingCheckpoint {
public:
  SettingCheckpoint(UINT32 Step, CONST EFI_GUID *CallerId) : mStep(Step), mCallerId(CallerId)
  {
    ReportSettingCheckpoint(mStep, FALSE, mCallerId);
  }
  ~SettingCheckpoint() { ReportSettingCheckpoint(mStep, TRUE, mCallerId); }
  SettingCheckpoint(const SettingCheckpoint &) = delete;
  SettingCheckpoint &operator=(const SettingCheckpoint &) = delete;

private:
  UINT32 mStep;
  CONST EFI_GUID *mCallerId;
};

}  // namespace Zr
}
#endif

#endif
