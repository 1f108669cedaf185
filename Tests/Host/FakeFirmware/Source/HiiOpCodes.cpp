/** @file
  The IFR opcode builders of HiiLib and HiiUpdateForm. Opcode buffers come
  from pool and grow as EDK II's do (a refused growth asserts, as it does
  there); HiiUpdateForm checks its labels and records what it would insert.
**/

#include <Zr/Cxx.h>

#include <FakeFirmware/Firmware.h>
#include <FakeFirmware/Hii.h>

extern "C" {
#include <HostAutoGen.h>
#include <Guid/MdeModuleHii.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
}

namespace {

constexpr UINTN kFirstAllocation = 0x200;

struct OpCodeBuffer {
  UINT8 *Buffer;
  UINTN Size;
  UINTN Position;
};

UINT8 *Grow(VOID *Handle, UINTN Size)
{
  ASSERT(Handle != nullptr);
  auto *Codes = static_cast<OpCodeBuffer *>(Handle);
  if (Codes->Position + Size > Codes->Size) {
    UINTN Wanted = Codes->Size + MAX(Size, kFirstAllocation);
    UINT8 *Larger = static_cast<UINT8 *>(ReallocatePool(Codes->Size, Wanted, Codes->Buffer));
    ASSERT(Larger != nullptr);
    if (Larger == nullptr) {
      return nullptr;
    }
    Codes->Buffer = Larger;
    Codes->Size = Wanted;
  }
  UINT8 *At = Codes->Buffer + Codes->Position;
  Codes->Position += Size;
  return At;
}

UINT8 *Append(VOID *Handle, CONST VOID *OpCode, UINTN Size, UINT8 OpCodeValue, BOOLEAN Scope)
{
  UINT8 *At = Grow(Handle, Size);
  if (At == nullptr) {
    return nullptr;
  }
  CopyMem(At, OpCode, Size);
  auto *Header = reinterpret_cast<EFI_IFR_OP_HEADER *>(At);
  Header->OpCode = OpCodeValue;
  Header->Length = static_cast<UINT8>(Size);
  Header->Scope = Scope ? 1 : 0;
  return At;
}

/// The label number of a GUID label opcode at Bytes, or 0.
UINT16 LabelAt(CONST UINT8 *Bytes, UINTN Size)
{
  if (Size < sizeof(EFI_IFR_GUID_LABEL)) {
    return 0;
  }
  auto *Label = reinterpret_cast<CONST EFI_IFR_GUID_LABEL *>(Bytes);
  if ((Label->Header.OpCode != EFI_IFR_GUID_OP) ||
      (CompareMem(&Label->Guid, &gEfiIfrTianoGuid, sizeof(EFI_GUID)) != 0) ||
      (Label->ExtendOpCode != EFI_IFR_EXTEND_OP_LABEL)) {
    return 0;
  }
  return Label->Number;
}

}  // namespace

extern "C" VOID *EFIAPI HiiAllocateOpCodeHandle(VOID)
{
  auto *Codes = static_cast<OpCodeBuffer *>(AllocatePool(sizeof(OpCodeBuffer)));
  if (Codes == nullptr) {
    return nullptr;
  }
  Codes->Buffer = static_cast<UINT8 *>(AllocatePool(kFirstAllocation));
  if (Codes->Buffer == nullptr) {
    FreePool(Codes);
    return nullptr;
  }
  Codes->Size = kFirstAllocation;
  Codes->Position = 0;
  return Codes;
}

extern "C" VOID EFIAPI HiiFreeOpCodeHandle(VOID *OpCodeHandle)
{
  ASSERT(OpCodeHandle != nullptr);
  auto *Codes = static_cast<OpCodeBuffer *>(OpCodeHandle);
  FreePool(Codes->Buffer);
  FreePool(Codes);
}

extern "C" UINT8 *EFIAPI HiiCreateGuidOpCode(VOID *OpCodeHandle, CONST EFI_GUID *Guid, CONST VOID *GuidOpCode,
                                             UINTN OpCodeSize)
{
  ASSERT((Guid != nullptr) && (OpCodeSize >= sizeof(EFI_IFR_GUID)));
  UINT8 *At = Grow(OpCodeHandle, OpCodeSize);
  if (At == nullptr) {
    return nullptr;
  }
  if (GuidOpCode != nullptr) {
    CopyMem(At, GuidOpCode, OpCodeSize);
  } else {
    ZeroMem(At, OpCodeSize);
  }
  auto *Header = reinterpret_cast<EFI_IFR_GUID *>(At);
  Header->Header.OpCode = EFI_IFR_GUID_OP;
  Header->Header.Length = static_cast<UINT8>(OpCodeSize);
  Header->Header.Scope = 0;
  CopyMem(&Header->Guid, Guid, sizeof(EFI_GUID));  // opcodes are packed: no aligned GUID copy
  return At;
}

extern "C" UINT8 *EFIAPI HiiCreateEndOpCode(VOID *OpCodeHandle)
{
  EFI_IFR_END End = {};
  return Append(OpCodeHandle, &End, sizeof End, EFI_IFR_END_OP, FALSE);
}

extern "C" UINT8 *EFIAPI HiiCreateDefaultOpCode(VOID *OpCodeHandle, UINT16 DefaultId, UINT8 Type, UINT64 Value)
{
  ASSERT(Type <= EFI_IFR_TYPE_NUM_SIZE_64);
  EFI_IFR_DEFAULT Default = {};
  Default.DefaultId = DefaultId;
  Default.Type = Type;
  CopyMem(&Default.Value, &Value, sizeof Value);
  // As EDK II does: the header, the id and type, and the value's own width.
  constexpr UINTN kWidths[] = {1, 2, 4, 8};
  return Append(OpCodeHandle, &Default, OFFSET_OF(EFI_IFR_DEFAULT, Value) + kWidths[Type], EFI_IFR_DEFAULT_OP, FALSE);
}

extern "C" UINT8 *EFIAPI HiiCreateCheckBoxOpCode(VOID *OpCodeHandle, EFI_QUESTION_ID QuestionId,
                                                 EFI_VARSTORE_ID VarStoreId, UINT16 VarOffset, EFI_STRING_ID Prompt,
                                                 EFI_STRING_ID Help, UINT8 QuestionFlags, UINT8 CheckBoxFlags,
                                                 VOID *DefaultsOpCodeHandle)
{
  EFI_IFR_CHECKBOX CheckBox = {};
  CheckBox.Question.QuestionId = QuestionId;
  CheckBox.Question.VarStoreId = VarStoreId;
  CheckBox.Question.VarStoreInfo.VarOffset = VarOffset;
  CheckBox.Question.Header.Prompt = Prompt;
  CheckBox.Question.Header.Help = Help;
  CheckBox.Question.Flags = QuestionFlags;
  CheckBox.Flags = CheckBoxFlags;
  if (DefaultsOpCodeHandle == nullptr) {
    return Append(OpCodeHandle, &CheckBox, sizeof CheckBox, EFI_IFR_CHECKBOX_OP, FALSE);
  }
  auto *Defaults = static_cast<OpCodeBuffer *>(DefaultsOpCodeHandle);
  UINTN Start = static_cast<OpCodeBuffer *>(OpCodeHandle)->Position;
  if ((Append(OpCodeHandle, &CheckBox, sizeof CheckBox, EFI_IFR_CHECKBOX_OP, TRUE) == nullptr)) {
    return nullptr;
  }
  UINT8 *Inner = Grow(OpCodeHandle, Defaults->Position);
  if ((Inner == nullptr) || (HiiCreateEndOpCode(OpCodeHandle) == nullptr)) {
    return nullptr;
  }
  CopyMem(Inner, Defaults->Buffer, Defaults->Position);
  return static_cast<OpCodeBuffer *>(OpCodeHandle)->Buffer + Start;
}

extern "C" EFI_STATUS EFIAPI HiiUpdateForm(EFI_HII_HANDLE HiiHandle, EFI_GUID *FormSetGuid, EFI_FORM_ID FormId,
                                           VOID *StartOpCodeHandle, VOID *EndOpCodeHandle)
{
  (VOID) FormSetGuid;
  EFI_STATUS Status = Zr::Host::Fw().Enter("Hii.UpdateForm");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((HiiHandle == nullptr) || (StartOpCodeHandle == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  auto *Start = static_cast<OpCodeBuffer *>(StartOpCodeHandle);
  auto *End = static_cast<OpCodeBuffer *>(EndOpCodeHandle);
  UINT16 StartLabel = LabelAt(Start->Buffer, Start->Position);
  if (StartLabel == 0) {
    return EFI_INVALID_PARAMETER;
  }
  if (Zr::Host::Fw().Hii().Find(HiiHandle) == nullptr) {
    return EFI_NOT_FOUND;
  }
  // The form's package is rebuilt in pool, which may be refused.
  VOID *Rebuilt = AllocatePool(Start->Position + ((End != nullptr) ? End->Position : 0));
  if (Rebuilt == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  FreePool(Rebuilt);
  Zr::Host::HiiDatabase::FormUpdate Update = {
    HiiHandle, FormId, StartLabel, (End != nullptr) ? LabelAt(End->Buffer, End->Position) : UINT16{0}, {}};
  UINTN Skip = sizeof(EFI_IFR_GUID_LABEL);
  Update.OpCodes.assign(Start->Buffer + Skip, Start->Buffer + Start->Position);
  Zr::Host::Fw().Hii().FormUpdates().push_back(std::move(Update));
  return EFI_SUCCESS;
}
