/** @file
  The pieces of the DMA-protection policy driver.
**/

#ifndef DMA_PROTECTION_H_
#define DMA_PROTECTION_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Uefi.h>
#include <IndustryStandard/Acpi.h>
}

namespace Dma {

constexpr UINTN kVtdByte = 1;
constexpr UINTN kDmaProtectionByte = 12;
constexpr UINTN kLegacySupportByte = 7;
constexpr UINTN kDmaNotBlockedByte = 2;
constexpr UINTN kTbtPresentByte = 0;
constexpr UINTN kTbtSecurityByte = 2;
constexpr UINTN kTbtPortsByte = 4;
constexpr UINTN kTbtModeByte = 14;
constexpr UINT8 kTbtUserAuthorization = 1;

/// DMAR: the flags byte and its platform opt-in bit.
constexpr UINTN kDmarFlagsOffset = 37;
constexpr UINT8 kDmarPlatformOptIn = BIT2;

/// Sets the opt-in flag of a DMAR copy; FALSE when the copy is too short.
BOOLEAN SetPlatformOptIn(Zr::MutableByteView Dmar);

/// The warnings of the setup questions.
enum class Warning : UINT8 {
  None,
  RefusedVtdAndLegacy,
  RefusedVtd,
  RefusedLegacy,
  DisabledByUser,
  DisabledByPrerequisiteTbt,
  DisabledByPrerequisite,
};

/// The refusal warning for what GetDmaPrerequisites found.
Warning RefusalWarning(UINT8 VtdOn, BOOLEAN Blocked);

VOID ShowDmaWarning(Warning Case);

/// Boot-time correction of the Thunderbolt security level, or the form's.
VOID LowerThunderboltSecurity(BOOLEAN FromBrowser);
BOOLEAN SkipThunderboltAdjust();
BOOLEAN FactoryUsbConfiguration();

EFI_STATUS RegisterDmaQuestions();

extern "C" VOID EFIAPI SetDmarPlatformOptIn(EFI_EVENT Event, VOID *Context);

}  // namespace Dma

/// In C, outside the namespace: the TPM headers do not compile as C++.
extern "C" VOID EFIAPI MeasureDmaProtectionDisabled(EFI_EVENT Event, VOID *Context);

#endif
