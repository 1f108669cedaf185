/** @file
  A provider's handler table, installed under the HandlerGuid of its
  descriptors: the registry reads and writes a setting's byte through it, in
  the live variable and in its "F10Repset" companion.
**/

#ifndef ZR_PROTOCOL_SETTING_HANDLER_H_
#define ZR_PROTOCOL_SETTING_HANDLER_H_

#include <Uefi.h>
#include <Protocol/VariableFieldAccess.h>

/// Reads append the value to Obj; writes carry the new value at its end.
typedef EFI_STATUS(EFIAPI *ZR_SETTING_HANDLER)(UINT64 Key, ZR_BUFFER_WRITER *Obj, ZR_VARIABLE_ACCESS_CONTEXT *Context);

/// No This pointer; slot 2 is reserved and always EFI_UNSUPPORTED.
typedef struct {
  ZR_SETTING_HANDLER GetSetting;
  ZR_SETTING_HANDLER SetSetting;
  ZR_SETTING_HANDLER Reserved;
  ZR_SETTING_HANDLER GetRepsetSetting;
  ZR_SETTING_HANDLER SetRepsetSetting;
} ZR_SETTING_HANDLER_PROTOCOL;

/// The handler GUIDs of the providers.
extern EFI_GUID gZrThunderboltSettingHandlerProtocolGuid;
extern EFI_GUID gZrWakeOnUsbSettingHandlerProtocolGuid;
extern EFI_GUID gZrAudioSettingHandlerProtocolGuid;
extern EFI_GUID gZrCpuPowerSettingHandlerProtocolGuid;
extern EFI_GUID gZrPromptSettingHandlerProtocolGuid;
extern EFI_GUID gZrDptfSettingHandlerProtocolGuid;
extern EFI_GUID gZrOptaneSettingHandlerProtocolGuid;
extern EFI_GUID gZrStorageSettingHandlerProtocolGuid;
extern EFI_GUID gZrAppDriverSettingHandlerProtocolGuid;

#endif
