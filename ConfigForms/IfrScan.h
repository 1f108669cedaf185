/** @file
  Pure walks over exported HII package lists and IFR: the forms of a
  formset, and the buffer varstores they declare. No firmware calls.
**/

#ifndef IFR_SCAN_H_
#define IFR_SCAN_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Uefi.h>
}

/// One EFI_IFR_VARSTORE opcode; Name is the ASCII name without its NUL.
struct IfrVarstore {
  EFI_GUID Guid;
  UINT16 Size;
  Zr::ByteView Name;
};

typedef VOID (*IfrVarstoreVisitor)(const IfrVarstore &Varstore, VOID *Context);

/// The bytes from the first form-set opcode of the first forms package that
/// holds one to the end of that package; empty when there is none. A
/// package or opcode whose length is too small or runs past the end ends
/// the walk.
Zr::ByteView FindFormsetIfr(Zr::ByteView PackageList);

/// Calls Visit for each varstore opcode in Ifr, in order, and returns how
/// many it visited. Varstores whose name is not terminated inside the
/// opcode are passed over; an opcode of length 0 or running past the end
/// ends the walk.
UINTN WalkIfrVarstores(Zr::ByteView Ifr, IfrVarstoreVisitor Visit, VOID *Context);

#endif
