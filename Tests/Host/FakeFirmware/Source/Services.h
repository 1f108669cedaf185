/** @file
  How the fake's sources hand their services to the tables.
**/

#ifndef ZR_FAKE_FIRMWARE_SERVICES_H_
#define ZR_FAKE_FIRMWARE_SERVICES_H_

#include <algorithm>

#include <FakeFirmware/Firmware.h>

#include <gtest/gtest.h>

extern "C" {
#include <HostAutoGen.h>
#include <Protocol/SimpleTextIn.h>
#include <Protocol/SimpleTextOut.h>
}

namespace Zr::Host {

VOID FillMemoryServices(EFI_BOOT_SERVICES &Boot);
VOID FillProtocolServices(EFI_BOOT_SERVICES &Boot);
VOID FillEventServices(EFI_BOOT_SERVICES &Boot);
VOID FillRuntimeServices(EFI_RUNTIME_SERVICES &Runtime);
VOID FillConsole(EFI_SIMPLE_TEXT_INPUT_PROTOCOL &In, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL &Out,
                 EFI_SIMPLE_TEXT_OUTPUT_MODE &Mode);

/// A fault of product code that the fake sees: the test fails with it.
#define ZR_FAKE_FAULT(Message) ADD_FAILURE() << "firmware: " << Message

inline BOOLEAN SameGuid(const EFI_GUID &A, const EFI_GUID &B)
{
  return (A.Data1 == B.Data1) && (A.Data2 == B.Data2) && (A.Data3 == B.Data3) &&
         std::equal(A.Data4, A.Data4 + 8, B.Data4);
}

}  // namespace Zr::Host

#endif
