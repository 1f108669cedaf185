/** @file
  SMM communication: messages to handlers of the test, buffers checked
  against the communication region table.
**/

#include "Services.h"

#include <cstdlib>
#include <cstring>

#include <FakeFirmware/Smm.h>

namespace Zr::Host {
namespace {

// Carries messages sent through the SMM communication protocol to the handlers a test registers by
// header GUID. InstallRegionTable allocates the memory that messages may lie in and publishes the
// table that describes it. Dispatch checks a message against that same table, so the table has to
// be installed before any message can be delivered. Communicate is the protocol's entry and goes
// through Enter before Dispatch, which finds the handler by the GuidText key that Handle stored.
constexpr UINTN kHeaderSize = OFFSET_OF(EFI_SMM_COMMUNICATE_HEADER, Data);

EFI_STATUS EFIAPI Communicate(CONST EFI_SMM_COMMUNICATION_PROTOCOL *, VOID *CommBuffer, UINTN *CommSize)
{
  std::string Detail;
  if (CommBuffer != nullptr) {
    Detail = GuidText(static_cast<EFI_SMM_COMMUNICATE_HEADER *>(CommBuffer)->HeaderGuid);
  }
  // An error from Enter ends the call here, so the message is neither counted nor handled.
  EFI_STATUS Status = Fw().Enter("Smm.Communicate", Detail);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return Fw().Smm().Dispatch(CommBuffer, CommSize);
}

}  // namespace

SmmCommunication::~SmmCommunication()
{
  for (void *Pages : mPages) {
    free(Pages);
  }
  free(mTable);
}

VOID SmmCommunication::Install()
{
  mProtocol.Communicate = Communicate;
  Fw().Install(gEfiSmmCommunicationProtocolGuid, &mProtocol);
}

VOID SmmCommunication::Handle(const EFI_GUID &HeaderGuid, Handler Function)
{
  mHandlers[GuidText(HeaderGuid)] = std::move(Function);
}

EDKII_PI_SMM_COMMUNICATION_REGION_TABLE *SmmCommunication::InstallRegionTable(const std::vector<Region> &Regions)
{
  UINTN Size = sizeof(EDKII_PI_SMM_COMMUNICATION_REGION_TABLE) + Regions.size() * sizeof(EFI_MEMORY_DESCRIPTOR);
  mTable = static_cast<EDKII_PI_SMM_COMMUNICATION_REGION_TABLE *>(calloc(1, Size));
  mTable->Version = EDKII_PI_SMM_COMMUNICATION_REGION_TABLE_VERSION;
  mTable->NumberOfEntries = static_cast<UINT32>(Regions.size());
  // Descriptor steps by this field, so it must be set before the loop fills the entries.
  mTable->DescriptorSize = sizeof(EFI_MEMORY_DESCRIPTOR);
  for (UINTN Index = 0; Index < Regions.size(); Index++) {
    UINTN Bytes = EFI_PAGES_TO_SIZE(Regions[Index].Pages);
    // A region of zero pages still gets a page and so an address, but its entry keeps zero pages.
    void *Pages = aligned_alloc(EFI_PAGE_SIZE, (Bytes == 0) ? EFI_PAGE_SIZE : Bytes);
    memset(Pages, 0, Bytes);
    mPages.push_back(Pages);
    EFI_MEMORY_DESCRIPTOR &Entry = Descriptor(Index);
    Entry.Type = Regions[Index].Type;
    Entry.PhysicalStart = reinterpret_cast<UINTN>(Pages);
    Entry.VirtualStart = Entry.PhysicalStart;
    Entry.NumberOfPages = Regions[Index].Pages;
    Entry.Attribute = 0;
  }
  Fw().InstallConfigurationTable(gEdkiiPiSmmCommunicationRegionTableGuid, mTable);
  return mTable;
}

EFI_MEMORY_DESCRIPTOR &SmmCommunication::Descriptor(UINTN Index) const
{
  auto *First = reinterpret_cast<UINT8 *>(mTable + 1);
  return *reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(First + Index * mTable->DescriptorSize);
}

UINT8 *SmmCommunication::Memory(UINTN Index) const
{
  return static_cast<UINT8 *>(mPages.at(Index));
}

BOOLEAN SmmCommunication::InRegion(const VOID *Buffer, UINTN Size) const
{
  if (mTable == nullptr) {
    return FALSE;
  }
  UINTN Start = reinterpret_cast<UINTN>(Buffer);
  for (UINTN Index = 0; Index < mTable->NumberOfEntries; Index++) {
    const EFI_MEMORY_DESCRIPTOR &Entry = Descriptor(Index);
    UINTN Bytes = EFI_PAGES_TO_SIZE(Entry.NumberOfPages);
    // Size <= Bytes comes first so that Bytes - Size cannot wrap, and comparing offsets avoids an
    // overflow of Start + Size. In a one-page region a message of 0x20 bytes fits at offset 0xFE0
    // but not at 0xFE1.
    if ((Start >= Entry.PhysicalStart) && (Size <= Bytes) && (Start - Entry.PhysicalStart <= Bytes - Size)) {
      return TRUE;
    }
  }
  return FALSE;
}

EFI_STATUS SmmCommunication::Dispatch(VOID *Buffer, UINTN *Size)
{
  if (Buffer == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  auto *Message = static_cast<EFI_SMM_COMMUNICATE_HEADER *>(Buffer);
  UINTN Total = (Size != nullptr) ? *Size : kHeaderSize + Message->MessageLength;
  if ((Total < kHeaderSize) || (Message->MessageLength > Total - kHeaderSize)) {
    return EFI_BAD_BUFFER_SIZE;
  }
  if (!InRegion(Buffer, Total)) {
    ZR_FAKE_FAULT("SMM message of " << Total << " bytes outside the communication region");
    return EFI_ACCESS_DENIED;
  }
  // Counted before the lookup, so a message without a handler counts too.
  mMessages++;
  auto Found = mHandlers.find(GuidText(Message->HeaderGuid));
  if (Found == mHandlers.end()) {
    return EFI_NOT_FOUND;
  }
  UINTN BodySize = Message->MessageLength;
  EFI_STATUS Status = Found->second(Message->Data, &BodySize);
  // The handler may have changed BodySize; the header and the caller's size both report the new
  // length.
  Message->MessageLength = BodySize;
  if (Size != nullptr) {
    *Size = kHeaderSize + BodySize;
  }
  return Status;
}

}  // namespace Zr::Host
