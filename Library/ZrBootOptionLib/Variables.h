/** @file
  Variable access shared by the library's files.
**/

#ifndef ZR_BOOT_OPTION_VARIABLES_H_
#define ZR_BOOT_OPTION_VARIABLES_H_

#include <Zr/Pool.h>

namespace Zr {

inline constexpr UINT32 kNvBsRt =
  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
inline constexpr UINT32 kBsRt = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
inline constexpr UINT32 kNvBs = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

/// A variable's bytes in pool, or empty (Size 0) when it is absent or empty.
PoolPtr<UINT8> ReadVariable(CONST CHAR16 *Name, CONST EFI_GUID *Guid, UINTN *Size, UINT32 *Attributes = nullptr);

/// Deletes a variable; absence is not an error.
VOID DeleteVariable(CONST CHAR16 *Name, CONST EFI_GUID *Guid);

}  // namespace Zr

#endif
