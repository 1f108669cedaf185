/** @file
  The report lists of one phase.
**/

#include "PostError.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
}

namespace PostError {
namespace {

INTN IndexOfType(UINT32 Type)
{
  for (UINTN Index = 0; Index < kTypeCount; Index++) {
    if (kTypes[Index] == Type) {
      return static_cast<INTN>(Index);
    }
  }
  return -1;
}

BOOLEAN IsDeferredType(UINT32 Type)
{
  return (Type == ZR_ERROR_TYPE_PLATFORM_F202) || (Type == ZR_ERROR_TYPE_PLATFORM_F302);
}

}  // namespace

ReportLists *CreateReportLists(BOOLEAN Deferred)
{
  auto *Lists = static_cast<ReportLists *>(AllocateZeroPool(sizeof(ReportLists)));
  if (Lists == nullptr) {
    return nullptr;
  }
  for (LIST_ENTRY &Head : Lists->Heads) {
    InitializeListHead(&Head);
  }
  Lists->Deferred = Deferred;
  return Lists;
}

VOID FreeReportLists(ReportLists *Lists)
{
  if (Lists == nullptr) {
    return;
  }
  for (LIST_ENTRY &Head : Lists->Heads) {
    while (!IsListEmpty(&Head)) {
      LIST_ENTRY *Link = GetFirstNode(&Head);
      RemoveEntryList(Link);
      FreePool(BASE_CR(Link, ErrorReportNode, Link));
    }
  }
  FreePool(Lists);
}

LIST_ENTRY *ListOfType(ReportLists &Lists, UINT32 Type)
{
  INTN Index = IndexOfType(Type);
  if ((Index < 0) || (Lists.Deferred && !IsDeferredType(Type))) {
    return nullptr;
  }
  return &Lists.Heads[Index];
}

VOID AddErrorReport(ReportLists &Lists, UINT32 Type, UINT32 Value)
{
  LIST_ENTRY *Head = ListOfType(Lists, Type);
  if (Head == nullptr) {
    return;
  }
  auto *Node = static_cast<ErrorReportNode *>(AllocateZeroPool(sizeof(ErrorReportNode)));
  if (Node == nullptr) {
    return;  // the report is lost, the others stay
  }
  Node->Value = Value;
  InsertTailList(Head, &Node->Link);
}

}  // namespace PostError
