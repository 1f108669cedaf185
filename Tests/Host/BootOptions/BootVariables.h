/** @file
  The variables of the boot tests: stored as the boot manager and setup store
  them, and the three boot-policy variables.
**/

#ifndef ZR_TEST_BOOT_VARIABLES_H_
#define ZR_TEST_BOOT_VARIABLES_H_

#include <FakeFirmware/FakeFirmware.h>

#include <algorithm>

extern "C" {
#include <Guid/GlobalVariable.h>
#include <Library/ZrBootOptionLib.h>
}

#include "PathBytes.h"

namespace BootTest {

inline constexpr UINT32 kNvBsRt =
  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

class BootVariablesTest : public Zr::Host::FirmwareTest {
protected:
  void Put(const std::u16string &Name, const Bytes &Data, const EFI_GUID &Vendor = gEfiGlobalVariableGuid,
           UINT32 Attributes = kNvBsRt)
  {
    Fw().PutVariable(Name, Vendor, Attributes, Data.data(), Data.size());
  }
  /// ZR_UefiBootOrder and ZR_LegacyBootOrder both as Record, its first Size
  /// bytes only when Size is smaller, and ZR_BootOptions.
  void PutPolicy(const ZR_BOOT_ORDER_RECORD &Record, const Bytes &BootOptions,
                 size_t Size = sizeof(ZR_BOOT_ORDER_RECORD))
  {
    const auto *First = reinterpret_cast<const uint8_t *>(&Record);
    Bytes Data(First, First + std::min(Size, sizeof(Record)));
    Put(u"ZR_UefiBootOrder", Data, gZrSetupVariableGuid);
    Put(u"ZR_LegacyBootOrder", Data, gZrSetupVariableGuid);
    Put(u"ZR_BootOptions", BootOptions, gZrSetupVariableGuid);
  }
};

}  // namespace BootTest

#endif
