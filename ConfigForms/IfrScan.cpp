/** @file
  Pure walks over exported HII package lists and IFR.
**/

#include "IfrScan.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Uefi/UefiInternalFormRepresentation.h>
}

namespace {

constexpr UINTN PackageListHeaderSize = sizeof(EFI_HII_PACKAGE_LIST_HEADER);  // 20
constexpr UINTN PackageHeaderSize = sizeof(EFI_HII_PACKAGE_HEADER);
constexpr UINTN OpHeaderSize = sizeof(EFI_IFR_OP_HEADER);
constexpr UINT8 OpLengthMask = 0x7F;

UINT32 PackageLength(Zr::ByteView Bytes, UINTN At)
{
  UINT32 Word = 0;
  Zr::ReadLe(Bytes, At, &Word);
  return Word & 0x00FFFFFF;
}

/// Offset of the first form-set opcode in Forms, or MAX_UINTN.
UINTN FindFormSetOpcode(Zr::ByteView Forms)
{
  for (UINTN At = 0; Forms.Holds(At, OpHeaderSize);) {
    UINT8 Length = Forms[At + 1] & OpLengthMask;
    if ((Length < OpHeaderSize) || !Forms.Holds(At, Length)) {
      return MAX_UINTN;
    }
    if (Forms[At] == EFI_IFR_FORM_SET_OP) {
      return At;
    }
    At += Length;
  }
  return MAX_UINTN;
}

}  // namespace

Zr::ByteView FindFormsetIfr(Zr::ByteView PackageList)
{
  for (UINTN At = PackageListHeaderSize; PackageList.Holds(At, PackageHeaderSize);) {
    UINT32 Length = PackageLength(PackageList, At);
    if ((Length < PackageHeaderSize) || !PackageList.Holds(At, Length)) {
      break;
    }
    if (PackageList[At + 3] == EFI_HII_PACKAGE_FORMS) {
      Zr::ByteView Forms = PackageList.Sub(At + PackageHeaderSize, Length - PackageHeaderSize);
      UINTN FormSet = FindFormSetOpcode(Forms);
      if (FormSet != MAX_UINTN) {
        return Forms.From(FormSet);
      }
    }
    At += Length;
  }
  return Zr::ByteView();
}

UINTN WalkIfrVarstores(Zr::ByteView Ifr, IfrVarstoreVisitor Visit, VOID *Context)
{
  constexpr UINTN NameOffset = OFFSET_OF(EFI_IFR_VARSTORE, Name);
  UINTN Visited = 0;
  for (UINTN At = 0; Ifr.Holds(At, OpHeaderSize);) {
    UINT8 Length = Ifr[At + 1] & OpLengthMask;
    if ((Length < OpHeaderSize) || !Ifr.Holds(At, Length)) {
      break;
    }
    if ((Ifr[At] == EFI_IFR_VARSTORE_OP) && (Length > NameOffset)) {
      Zr::ByteView Op = Ifr.Sub(At, Length);
      UINTN End = NameOffset;
      while ((End < Op.Size()) && (Op[End] != 0)) {
        End++;
      }
      if (End < Op.Size()) {
        IfrVarstore Varstore;
        CopyMem(&Varstore.Guid, Op.Data() + OFFSET_OF(EFI_IFR_VARSTORE, Guid), sizeof(EFI_GUID));
        Zr::ReadLe(Op, OFFSET_OF(EFI_IFR_VARSTORE, Size), &Varstore.Size);
        Varstore.Name = Op.Sub(NameOffset, End - NameOffset);
        Visit(Varstore, Context);
        Visited++;
      }
    }
    At += Length;
  }
  return Visited;
}
