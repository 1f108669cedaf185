/** @file
  Status-code listeners of the board's boot-services stand-ins.

  The status-code router lives on into the operating system and converts its
  callbacks' addresses at SetVirtualAddressMap; a callback of a boot-services
  driver must be gone by then, or the router fails on it.
**/
#pragma once

extern "C" {
#include <Uefi.h>
#include <Protocol/ReportStatusCodeHandler.h>
}

/// Registers Callback with the router at Tpl and unregisters it when boot
/// services end. EFI_NOT_FOUND while the router is not installed yet.
EFI_STATUS ListenToStatusCodesUntilExit(EFI_RSC_HANDLER_CALLBACK Callback, EFI_TPL Tpl);
