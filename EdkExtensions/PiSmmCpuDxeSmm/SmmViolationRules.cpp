/** @file
  The decisions of the SMM violation handling.
**/

#include "SmmViolationRules.h"

namespace SmmViolation {

namespace {

constexpr UINT64 PageSize = 4096;
constexpr UINT8 VectorGeneralProtection = 13;
constexpr UINT8 VectorPageFault = 14;
constexpr UINT8 VectorMachineCheck = 18;

BOOLEAN InRange(UINT64 Address, UINT64 Base, UINT64 Size)
{
  return (Address >= Base) && (Address - Base < Size);
}

}  // namespace

Decision ClassifyPageFault(const PageFault &Fault)
{
  if (Fault.StaticPageTable && (Fault.PhysicalAddressBits != 0) && (Fault.PhysicalAddressBits <= 64) &&
      (Fault.Address >= (1ull << (Fault.PhysicalAddressBits - 1)))) {
    return {Action::Stop, 0, NoAddress};
  }
  if (InRange(Fault.Address, Fault.SmrrBase, Fault.SmrrSize)) {
    if (InRange(Fault.Address, Fault.GuardPage, PageSize)) {
      return {Action::Stop, 0, NoAddress};  // a stack overflow, not a violation
    }
    return {Action::LogAndExit, Fault.InstructionFetch ? SmramExecute : SmramAccess, Fault.Address};
  }
  if (Fault.InstructionFetch) {
    return {Action::LogAndExit, CodeOutsideSmram, Fault.Address};
  }
  if (Fault.StaticPageTable && Fault.ForbiddenCommBuffer) {
    return {Action::LogAndExit, ForbiddenAccess, NoAddress};
  }
  return {Action::Default, 0, NoAddress};
}

ZR_EVENT_LOG_RECORD BuildRecord(UINT8 Code, BOOLEAN BootProcessor, BOOLEAN AllAcknowledged, UINT32 ImageTag)
{
  ZR_EVENT_LOG_RECORD Record = {};
  Record.Category = ZR_EVENT_CATEGORY_SMM_VIOLATION;
  Record.Code = Code;
  Record.Qualifier = ZR_EVENT_QUALIFIER_SMM_VIOLATION;
  Record.Data[0] = static_cast<UINT8>(FlagsBase | (BootProcessor ? FlagBootProcessor : 0) |
                                      (AllAcknowledged ? FlagAllAcknowledged : 0));
  for (UINTN Byte = 0; Byte < 4; Byte++) {
    Record.Data[1 + Byte] = static_cast<UINT8>(ImageTag >> (8 * Byte));
  }
  return Record;
}

UINT32 ImageTagOf(const LIST_ENTRY *Head, UINT64 Address, const MemoryRange &Readable)
{
  auto Inside = [&Readable](const VOID *Object, UINT64 Size) {
    UINT64 At = reinterpret_cast<UINTN>(Object);
    return (At >= Readable.Base) && (At - Readable.Base <= Readable.Size) &&
           (Readable.Size - (At - Readable.Base) >= Size);
  };
  if ((Head == nullptr) || (Address == NoAddress) || !Inside(Head, sizeof(LIST_ENTRY))) {
    return NoImageTag;
  }
  UINT64 Wanted = static_cast<UINT32>(Address);
  const LIST_ENTRY *Link = Head->ForwardLink;
  for (UINTN Walked = 0;
       (Link != nullptr) && (Link != Head) && Inside(Link, sizeof(ImageEntry)) && (Walked < MaxImages); Walked++) {
    const ImageEntry *Entry = reinterpret_cast<const ImageEntry *>(Link);
    if ((Wanted >= Entry->Base) && (Wanted - Entry->Base <= Entry->Size)) {
      return Entry->FileGuid.Data1;
    }
    Link = Link->ForwardLink;
  }
  return NoImageTag;
}

UINTN CpuIndexOf(const UINT32 *ApicIds, UINTN Count, UINT32 Own)
{
  for (UINTN Index = 0; (ApicIds != nullptr) && (Index < Count); Index++) {
    if (ApicIds[Index] == Own) {
      return Index;
    }
  }
  return Count;
}

Decision MonitorModeDecision(UINT8 Vector)
{
  switch (Vector) {
  case VectorGeneralProtection: return {Action::LogAndExit, ForbiddenAccess, NoAddress};
  case VectorMachineCheck: return {Action::LogAndExit, CodeOutsideSmram, NoAddress};
  case VectorPageFault: return {Action::Default, 0, NoAddress};  // the page-fault handler decides
  default: return {Action::Stop, 0, NoAddress};
  }
}

}  // namespace SmmViolation
