/** @file
  The SMM call client: communication buffers borrowed from the firmware's
  PI SMM communication region table, and the function-code request.
**/

#include <Zr/Scopes.h>

extern "C" {
#include <Guid/PiSmmCommunicationRegionTable.h>
#include <Library/BaseMemoryLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
}

namespace {

constexpr UINT32 kFreeType = EfiConventionalMemory;   // 7
constexpr UINT32 kTakenType = EfiReservedMemoryType;  // 0
constexpr UINT64 kBorrowedMark = 1;                   // low dword of Attribute
constexpr UINTN kDescriptorStride = sizeof(EFI_MEMORY_DESCRIPTOR);

static_assert(sizeof(EFI_MEMORY_DESCRIPTOR) == 40, "descriptors are stepped by 40 bytes");

constinit EFI_SMM_COMMUNICATION_PROTOCOL *gCommunication = nullptr;

EDKII_PI_SMM_COMMUNICATION_REGION_TABLE *RegionTable()
{
  VOID *Table = nullptr;
  return EFI_ERROR(EfiGetSystemConfigurationTable(&gEdkiiPiSmmCommunicationRegionTableGuid, &Table))
           ? nullptr
           : static_cast<EDKII_PI_SMM_COMMUNICATION_REGION_TABLE *>(Table);
}

EFI_MEMORY_DESCRIPTOR *Descriptor(EDKII_PI_SMM_COMMUNICATION_REGION_TABLE *Table, UINTN Index)
{
  auto *First = reinterpret_cast<UINT8 *>(Table + 1);
  return reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(First + Index * kDescriptorStride);
}

/// Every descriptor from index 1 on becomes available again; the borrow
/// marks stay until ReleaseCommBuffers.
VOID RecycleDescriptors()
{
  if (EDKII_PI_SMM_COMMUNICATION_REGION_TABLE *Table = RegionTable()) {
    for (UINTN Index = 1; Index < Table->NumberOfEntries; Index++) {
      Descriptor(Table, Index)->Type = kFreeType;
    }
  }
}

}  // namespace

extern "C" EFI_STATUS EFIAPI GetSmmCommunication(EFI_SMM_COMMUNICATION_PROTOCOL **Communication)
{
  if (gCommunication == nullptr) {
    VOID *Interface = nullptr;
    if (EFI_ERROR(gBS->LocateProtocol(&gEfiSmmCommunicationProtocolGuid, nullptr, &Interface))) {
      return EFI_NOT_FOUND;
    }
    gCommunication = static_cast<EFI_SMM_COMMUNICATION_PROTOCOL *>(Interface);
  }
  *Communication = gCommunication;
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI AcquireCommBuffer(VOID **Buffer, UINTN Size)
{
  if ((Buffer == nullptr) || (Size == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  EDKII_PI_SMM_COMMUNICATION_REGION_TABLE *Table = RegionTable();
  if (Table == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  // Descriptor 0 is never lent.
  for (UINTN Index = 1; Index < Table->NumberOfEntries; Index++) {
    EFI_MEMORY_DESCRIPTOR *Entry = Descriptor(Table, Index);
    if ((Entry->Type != kFreeType) || (Entry->NumberOfPages < EFI_SIZE_TO_PAGES(Size))) {
      continue;
    }
    Entry->Type = kTakenType;
    Entry->Attribute = (static_cast<UINT64>(Size) << 32) | kBorrowedMark;
    auto *Start = reinterpret_cast<VOID *>(static_cast<UINTN>(Entry->PhysicalStart));
    ZeroMem(Start, Size);
    *Buffer = Start;
    return EFI_SUCCESS;
  }
  return EFI_OUT_OF_RESOURCES;
}

extern "C" EFI_STATUS EFIAPI AcquireCommBufferCopy(VOID **Buffer, UINTN Size, CONST VOID *Data)
{
  EFI_STATUS Status = AcquireCommBuffer(Buffer, Size);
  if (!EFI_ERROR(Status) && (Data != nullptr)) {
    CopyMem(*Buffer, Data, Size);
  }
  return Status;
}

extern "C" EFI_STATUS EFIAPI SmmCommunicateAndRecycle(VOID *Buffer, UINTN *Size)
{
  if (Size == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_SMM_COMMUNICATION_PROTOCOL *Communication = nullptr;
  EFI_STATUS Status = GetSmmCommunication(&Communication);
  if (!EFI_ERROR(Status)) {
    // The handler's answer is in the message; Communicate's own status is not.
    Communication->Communicate(Communication, Buffer, Size);
  }
  RecycleDescriptors();
  return Status;
}

extern "C" VOID EFIAPI ReleaseCommBuffers(VOID)
{
  EDKII_PI_SMM_COMMUNICATION_REGION_TABLE *Table = RegionTable();
  if (Table == nullptr) {
    return;
  }
  for (UINTN Index = 1; Index < Table->NumberOfEntries; Index++) {
    EFI_MEMORY_DESCRIPTOR *Entry = Descriptor(Table, Index);
    if ((Entry->Attribute & MAX_UINT32) != kBorrowedMark) {
      continue;
    }
    // Requests and answers must not linger in the shared region.
    UINTN Size = static_cast<UINTN>(Entry->Attribute >> 32);
    if (Size != 0) {
      ZeroMem(reinterpret_cast<VOID *>(static_cast<UINTN>(Entry->PhysicalStart)), Size);
    }
    Entry->Attribute = 0;
  }
}

extern "C" EFI_STATUS EFIAPI SmmCall(UINT8 Function, VOID *Payload, UINT32 *PayloadSize)
{
  BOOLEAN HasPayload = (Payload != nullptr);
  if (HasPayload ? ((PayloadSize == nullptr) || (*PayloadSize == 0)) : (PayloadSize != nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  Zr::CommBufferScope Borrowed;
  ZR_SMM_CALL_MESSAGE *Message = nullptr;
  EFI_STATUS Status = AcquireCommBuffer(reinterpret_cast<VOID **>(&Message), sizeof(*Message));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  VOID *Shared = nullptr;
  if (HasPayload) {
    Status = AcquireCommBufferCopy(&Shared, *PayloadSize, Payload);
    if (EFI_ERROR(Status)) {
      // The message buffer is taken but nothing is sent: hand it back.
      RecycleDescriptors();
      return Status;
    }
  }

  CopyGuid(&Message->HeaderGuid, static_cast<CONST EFI_GUID *>(PcdGetPtr(PcdSmmCallHandlerGuid)));
  Message->MessageLength = ZR_SMM_CALL_BODY_SIZE;
  Message->PayloadAddress = reinterpret_cast<UINTN>(Shared);
  Message->PayloadSize = HasPayload ? *PayloadSize : 0;
  Message->Function = Function;
  Message->Status = EFI_NOT_FOUND;

  UINTN Size = sizeof(*Message);
  SmmCommunicateAndRecycle(Message, &Size);

  Status = Message->Status;
  if (PayloadSize == nullptr) {
    return Status;
  }
  if (Status == EFI_SUCCESS) {
    CopyMemBounded(Payload, *PayloadSize, Shared, Message->PayloadSize);
    *PayloadSize = Message->PayloadSize;
  } else if (Status == EFI_BUFFER_TOO_SMALL) {
    *PayloadSize = Message->PayloadSize;
  }
  return Status;
}
