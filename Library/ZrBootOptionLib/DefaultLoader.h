/** @file
  The header checks of the removable-media default loader, as pure functions.
**/

#ifndef ZR_BOOT_OPTION_DEFAULT_LOADER_H_
#define ZR_BOOT_OPTION_DEFAULT_LOADER_H_

#include <Zr/Cxx.h>

namespace Zr {

/// The removable-media default loader.
inline constexpr char16_t kDefaultLoaderName[] = u"\\EFI\\BOOT\\BOOTX64.EFI";

inline constexpr UINTN kDosHeaderSize = 64;
inline constexpr UINTN kPeHeaderSize = 264;
inline constexpr UINT16 kMachineX64 = 0x8664;
inline constexpr UINT16 kSubsystemEfiApplication = 10;

/// 'MZ' and an e_lfanew inside the file; Offset receives e_lfanew.
BOOLEAN CheckDosHeader(ByteView Dos, UINT64 FileSize, UINT32 *Offset);

/// 'PE\0\0' and a PE32 or PE32+ optional-header magic.
BOOLEAN CheckPeHeader(ByteView Pe);

/// Machine and subsystem of a header that passed CheckPeHeader.
UINT16 PeMachine(ByteView Pe);
UINT16 PeSubsystem(ByteView Pe);

}  // namespace Zr

#endif
