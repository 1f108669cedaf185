/** @file
  The standard defaults of the setup forms, read from their IFR: for each
  buffer varstore, the bytes its questions cover and the values that the
  forms give them by default.
**/

#ifndef FORM_DEFAULTS_H_
#define FORM_DEFAULTS_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Uefi.h>
}

namespace SetupPlatform {

constexpr UINTN kMaxVarstores = 160;
constexpr UINTN kMaxNameLength = 64;
constexpr UINTN kMaxPatches = 768;

struct VarstoreInfo {
  EFI_GUID Guid;
  CHAR16 Name[kMaxNameLength];
  UINT16 Size;
  BOOLEAN Security;  ///< declared by the Security formset
};

struct DefaultPatch {
  UINT16 Varstore;  ///< index into the varstore table
  UINT16 Offset;
  UINT8 Width;
  UINT64 Value;
};

struct FormDefaults {
  VarstoreInfo Varstores[kMaxVarstores];
  UINTN VarstoreCount;
  DefaultPatch Patches[kMaxPatches];
  UINTN PatchCount;
};

/// Adds what one formset's IFR (from its form-set opcode on) declares.
/// Opcodes of length 0 or running past the end stop the walk.
VOID ScanFormDefaults(Zr::ByteView Ifr, BOOLEAN Security, FormDefaults &Defaults);

/// Fills Defaults from the four setup formsets in the HII database.
EFI_STATUS LoadFormDefaults(FormDefaults &Defaults);

/// Puts the defaults of varstore Index into Buffer (Size bytes).
VOID ApplyDefaultPatches(const FormDefaults &Defaults, UINTN Index, UINT8 *Buffer, UINTN Size);

}  // namespace SetupPlatform

#endif
