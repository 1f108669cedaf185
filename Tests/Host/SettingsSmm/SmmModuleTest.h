/** @file
  A fixture for host tests of an SMM setting driver's entry glue: the
  registries and the SMM variable service it finds, all answering success,
  over the fake firmware's variables.
**/

#ifndef ZR_SETTINGS_SMM_SMM_MODULE_TEST_H_
#define ZR_SETTINGS_SMM_SMM_MODULE_TEST_H_

#include <FakeFirmware/FakeFirmware.h>

#include <utility>
#include <vector>

#include "SmmServices.h"

extern "C" {
#include <Library/SettingProviderLib.h>
#include <Protocol/SmmReadyToLock.h>
#include <Protocol/SmmVariable.h>
#include <Protocol/VariableAccess.h>
}

namespace Zr::Host {

// Gives a driver's entry point the protocols it looks up, so that it can be loaded in a host test.
// SetUp installs the interfaces held as members; the registries accept and drop what they are
// given, while the variable services pass on to gRT, where SetVariable puts a test's data.
// LoadAndReadyToLock packs entry point, lock notification and checks into a flow for an allocation
// sweep. Variables must be stored before that flow runs.
class SmmModuleTest : public FirmwareTest {
protected:
  void SetUp() override
  {
    // The base set-up comes first because the installs below go through gBS.
    FirmwareTest::SetUp();
    for (auto [Guid, Interface] : {std::pair<EFI_GUID *, VOID *>{&gZrVariableRegistryProtocolGuid, &mVariableRegistry},
                                   {&gZrSettingRegistryProtocolGuid, &mSettingRegistry},
                                   {&gEfiSmmVariableProtocolGuid, &mSmmVariables},
                                   {&gZrVariableAccessProtocolGuid, &mVariableAccess},
                                   {&gZrVariableFieldAccessProtocolGuid, &mFieldAccess}}) {
      // A null handle makes each install create a new handle, so the protocols do not share one.
      // The interfaces are members and therefore must not be used after the fixture is gone.
      EFI_HANDLE Handle = nullptr;
      ASSERT_EQ(gBS->InstallProtocolInterface(&Handle, Guid, EFI_NATIVE_INTERFACE, Interface), EFI_SUCCESS);
    }
  }

  // The return type must stay void because ASSERT_EQ returns from the function on failure. Such a
  // failure leaves only this helper, and the calling test runs on. Data is taken by value to have
  // a writable buffer for the service.
  static VOID SetVariable(const CHAR16 *Name, EFI_GUID *Guid, std::vector<UINT8> Data,
                          UINT32 Attributes = EFI_VARIABLE_BOOTSERVICE_ACCESS)
  {
    ASSERT_EQ(gRT->SetVariable(MutableText(Name), Guid, Attributes, Data.size(), Data.data()), EFI_SUCCESS);
  }

  static VOID *Installed(EFI_GUID *Protocol)
  {
    VOID *Interface = nullptr;
    // A failed lookup becomes nullptr, so a test can compare the result directly.
    return EFI_ERROR(gBS->LocateProtocol(Protocol, nullptr, &Interface)) ? nullptr : Interface;
  }

  /// Every interface installed for each of Protocols: what a driver keeps for the life of SMM.
  static std::vector<const void *> AllInstalled(const std::vector<EFI_GUID *> &Protocols)
  {
    std::vector<const void *> Interfaces;
    for (EFI_GUID *Protocol : Protocols) {
      UINTN Count = 0;
      EFI_HANDLE *Handles = nullptr;
      // A protocol that nobody installed makes this call fail and simply adds nothing to the list.
      if (!EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, Protocol, nullptr, &Count, &Handles))) {
        for (UINTN Index = 0; Index < Count; Index++) {
          VOID *Interface = nullptr;
          if (!EFI_ERROR(gBS->HandleProtocol(Handles[Index], Protocol, &Interface))) {
            Interfaces.push_back(Interface);
          }
        }
        // LocateHandleBuffer allocates the handle array from pool and leaves it to the caller to
        // free.
        gBS->FreePool(Handles);
      }
    }
    return Interfaces;
  }

  /// A driver's life up to the lock: its entry point, then the ReadyToLock notifications. Without a
  /// refusal both succeed and Handler is installed; the interfaces of Kept live as long as SMM.
  static AllocationFlow LoadAndReadyToLock(EFI_IMAGE_ENTRY_POINT Entry, EFI_GUID *Handler,
                                           std::vector<EFI_GUID *> Kept = {})
  {
    return {"load and ready to lock",
            [Entry] {
              // The entry point must succeed even when an allocation is refused; only the result
              // of the notifications is passed on as the flow's status.
              EXPECT_EQ(Entry(gImageHandle, gST), EFI_SUCCESS);
              return NotifySmmProtocol(&gEfiSmmReadyToLockProtocolGuid);
            },
            [Handler](EFI_STATUS Status, BOOLEAN Refused) {
              // After a refusal neither the status nor the presence of the handler is checked,
              // since the driver may do without it.
              if (!Refused) {
                EXPECT_EQ(Status, EFI_SUCCESS);
                EXPECT_NE(Installed(Handler), nullptr);
              }
            },
            [Kept] { return AllInstalled(Kept); }};
  }

private:
  static EFI_STATUS EFIAPI RegisterVariables(ZR_VARIABLE_RECORD *, UINTN) { return EFI_SUCCESS; }
  static EFI_STATUS EFIAPI RegisterEnum(ZR_SETTING_DESCRIPTOR *, ZR_SETTING_VALUE_LIST *, UINTN) { return EFI_SUCCESS; }
  static EFI_STATUS EFIAPI RegisterText(ZR_SETTING_DESCRIPTOR *, ZR_TEXT_SETTING_LIMITS *, UINTN)
  {
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetVariable(CHAR16 *Name, EFI_GUID *Guid, UINT32 *Attributes, UINTN *Size, VOID *Data)
  {
    return gRT->GetVariable(Name, Guid, Attributes, Size, Data);
  }
  static EFI_STATUS EFIAPI ReadWithContext(ZR_VARIABLE_ACCESS_CONTEXT *, CHAR16 *Name, EFI_GUID *Guid,
                                           UINT32 *Attributes, UINTN *Size, VOID *Data)
  {
    // The access context is ignored, so a read through this protocol gives the same result as one
    // through the SMM variable protocol.
    return gRT->GetVariable(Name, Guid, Attributes, Size, Data);
  }
  static EFI_STATUS EFIAPI WriteWithContext(ZR_VARIABLE_ACCESS_CONTEXT *, CHAR16 *Name, EFI_GUID *Guid,
                                            UINT32 Attributes, UINTN Size, VOID *Data)
  {
    return gRT->SetVariable(Name, Guid, Attributes, Size, Data);
  }
  static EFI_STATUS EFIAPI SetVariableService(CHAR16 *Name, EFI_GUID *Guid, UINT32 Attributes, UINTN Size, VOID *Data)
  {
    return gRT->SetVariable(Name, Guid, Attributes, Size, Data);
  }

  // Slots left null have no function behind them; a driver that starts to call one needs a
  // function added here first.
  ZR_VARIABLE_REGISTRY_PROTOCOL mVariableRegistry = {RegisterVariables, nullptr, nullptr, nullptr, nullptr};
  ZR_SETTING_REGISTRY_PROTOCOL mSettingRegistry = {RegisterEnum, nullptr, RegisterText};
  EFI_SMM_VARIABLE_PROTOCOL mSmmVariables = {GetVariable, nullptr, SetVariableService, nullptr};
  ZR_VARIABLE_ACCESS_PROTOCOL mVariableAccess = {ReadWithContext, WriteWithContext};
  // This protocol can be located, but its functions are null, so a flow under this fixture must
  // not read or write fields through it.
  ZR_VARIABLE_FIELD_ACCESS_PROTOCOL mFieldAccess = {};
};

}  // namespace Zr::Host

#endif
