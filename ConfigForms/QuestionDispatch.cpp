/** @file
  SetupCallback: hands the browser's callbacks to the handlers registered
  with the platform's question-callback registry, and this driver's own
  handler table with the handlers that need no dialog.

  The handlers look at no Action, so the browser's other calls are kept
  from them here: opening, retrieving and defaulting a form run nothing,
  and one user action runs its handlers once (CHANGED for values and
  actions, CHANGING for a cross reference, which gets no CHANGED).
**/

#include "ConfigForms.h"
#include "MessageStrings.h"
#include <Zr/Pool.h>

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/HiiLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/CredentialQuery.h>
#include <Protocol/FormSave.h>
#include <Protocol/LoadedImage.h>
}

extern "C" EFI_GUID gZrLocalMediaUpdateProtocolGuid;
extern "C" EFI_GUID gZrDiagnosticsAppFileGuid;
extern EFI_HANDLE gConfigFormsImageHandle;

namespace {

constinit BOOLEAN HandlersRegistered = FALSE;
constinit ZR_QUESTION_CALLBACK_REGISTRY_PROTOCOL *Registry = nullptr;

constexpr UINT8 CmosOptionRomRequest = 0x6D;
constexpr UINT8 CmosOptionRomArgument1 = 0x6C;
constexpr UINT8 CmosOptionRomArgument2 = 0x6E;
constexpr UINT8 OptionRomManagementRequest = 13;

struct HandlerRow {
  UINTN QuestionId;
  ZR_QUESTION_HANDLER Handler;
};

BOOLEAN BlockIsFor(CONST ZR_QUESTION_CALLBACK_BLOCK *Block, UINT16 Id)
{
  return (Block != nullptr) && (Block->QuestionId == Id);
}

typedef EFI_STATUS(EFIAPI *StartLocalMediaUpdate)(VOID);

EFI_STATUS LaunchDiagnostics()
{
  EFI_LOADED_IMAGE_PROTOCOL *Image = nullptr;
  EFI_STATUS Status =
    gBS->HandleProtocol(gConfigFormsImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Image));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  MEDIA_FW_VOL_FILEPATH_DEVICE_PATH FileNode;
  EfiInitializeFwVolDevicepathNode(&FileNode, &gZrDiagnosticsAppFileGuid);
  Zr::PoolPtr<EFI_DEVICE_PATH_PROTOCOL> Path(AppendDevicePathNode(
    DevicePathFromHandle(Image->DeviceHandle), reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(&FileNode)));
  if (!Path) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_HANDLE App = nullptr;
  Status = gBS->LoadImage(TRUE, gConfigFormsImageHandle, Path.Get(), nullptr, 0, &App);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return gBS->StartImage(App, nullptr, nullptr);
}

extern "C" EFI_STATUS EFIAPI OnSystemDiagnostics(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if (!BlockIsFor(Block, 0x1001)) {
    return EFI_INVALID_PARAMETER;
  }
  LaunchDiagnostics();
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI OnLocalMediaUpdate(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if (!BlockIsFor(Block, 0x1002)) {
    return EFI_INVALID_PARAMETER;
  }
  StartLocalMediaUpdate *Service = nullptr;
  EFI_STATUS Status =
    gBS->LocateProtocol(&gZrLocalMediaUpdateProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Service));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return (*Service)();
}

extern "C" EFI_STATUS EFIAPI OnIgnoreChangesAndExit(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if (!BlockIsFor(Block, 0x1006)) {
    return EFI_INVALID_PARAMETER;
  }
  SyncCredentialChanges(0);
  ColdReset();
}

extern "C" EFI_STATUS EFIAPI OnSaveChangesAndExit(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if (!BlockIsFor(Block, 0x1007)) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_FORM_SAVE_PROTOCOL *FormSave = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gZrFormSaveProtocolGuid, nullptr, reinterpret_cast<VOID **>(&FormSave))) &&
      FormSave->SaveChanges(FormSave)) {
    ColdReset();
  }
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI OnOptionRomLaunchPolicy(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if (!BlockIsFor(Block, 0x3001)) {
    return EFI_INVALID_PARAMETER;
  }
  ExtCmosWrite(ZR_EXT_CMOS_FAST_BOOT,
               static_cast<UINT8>(ExtCmosRead(ZR_EXT_CMOS_FAST_BOOT) & ~ZR_EXT_CMOS_FAST_BOOT_FLAG));
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI OnFastBoot(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if (!BlockIsFor(Block, 0x3002)) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_BOOT_OPTIONS Options;
  if (!HiiGetBrowserData(&gZrSetupVariableGuid, u"ZR_BootOptions"_c16, sizeof(Options),
                         reinterpret_cast<UINT8 *>(&Options))) {
    return EFI_NOT_FOUND;
  }
  UINT8 Byte = ExtCmosRead(ZR_EXT_CMOS_FAST_BOOT);
  Byte = (Options.FastBoot == 1) ? static_cast<UINT8>(Byte | ZR_EXT_CMOS_FAST_BOOT_FLAG)
                                 : static_cast<UINT8>(Byte & ~ZR_EXT_CMOS_FAST_BOOT_FLAG);
  ExtCmosWrite(ZR_EXT_CMOS_FAST_BOOT, Byte);
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI OnOptionRomManagement(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  if (!BlockIsFor(Block, 0xF001)) {
    return EFI_INVALID_PARAMETER;
  }
  ZR_FORM_SAVE_PROTOCOL *FormSave = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gZrFormSaveProtocolGuid, nullptr, reinterpret_cast<VOID **>(&FormSave))) &&
      FormSave->SaveChangesForRestart()) {
    ExtCmosWrite(CmosOptionRomRequest, OptionRomManagementRequest);
    ExtCmosWrite(CmosOptionRomArgument1, 0);
    ExtCmosWrite(CmosOptionRomArgument2, 0);
    ColdReset();
  }
  return EFI_SUCCESS;
}

// Registered in this order on the first callback.
constexpr HandlerRow HandlerTable[] = {
  {0x1001, OnSystemDiagnostics},
  {0x1002, OnLocalMediaUpdate},
  {0x1003, OnSaveCustomDefaults},
  {0x1004, OnApplyCustomDefaults},
  {0x1005, OnApplyFactoryDefaults},
  {0x201C, OnRestoreSecurityDefaults},
  {0x201D, OnRestoreSecurityDefaults},
  {0x1006, OnIgnoreChangesAndExit},
  {0x1007, OnSaveChangesAndExit},
  {0x2000, OnEditAssetTag},
  {0x2005, OnEditAssetTag},
  {0x2027, OnCreateAdminPassword},
  {0x2028, OnCreatePowerOnPassword},
  {0x2015, OnChangeAdminPassword},
  {0x2014, OnChangePowerOnPassword},
  {0x3001, OnOptionRomLaunchPolicy},
  {0xF001, OnOptionRomManagement},
  {0x3002, OnFastBoot},
  {0x1008, OnEditFeatureByte},
  {0x1009, OnEditBuildId},
  {0x100A, OnEditMachineData},
  {0x100B, OnEditMachineData},
  {0x100C, OnEditMachineData},
  {0x100D, OnEditMachineData},
  {0x100E, OnEditMachineData},
  {0x302D, OnEditSmbiosUuid},
};
static_assert(Zr::CountOf(HandlerTable) == 26, "the driver's 26 handler rows");

EFI_STATUS LocateRegistry()
{
  if (Registry != nullptr) {
    return EFI_SUCCESS;
  }
  return gBS->LocateProtocol(&gZrQuestionCallbackRegistryProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Registry));
}

VOID RegisterOwnHandlers()
{
  if (HandlersRegistered || EFI_ERROR(LocateRegistry())) {
    return;
  }
  HandlersRegistered = TRUE;
  for (const HandlerRow &Row : HandlerTable) {
    Registry->RegisterQuestionHandler(Row.QuestionId, Row.Handler);
  }
}

BOOLEAN TextModeDriverActive()
{
  UINT8 Value = 0;
  return ReadExactVariable(u"ZR_IsTextModeUefiDriver"_c16, &gZrSetupVariableGuid, &Value) && (Value != 0);
}

}  // namespace

[[noreturn]] VOID ColdReset()
{
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  CpuDeadLoop();
  __builtin_unreachable();
}

BOOLEAN IsUserActionCallback(EFI_BROWSER_ACTION Action, UINT8 Type)
{
  if (Action == EFI_BROWSER_ACTION_CHANGED) {
    return TRUE;
  }
  return (Action == EFI_BROWSER_ACTION_CHANGING) && (Type == EFI_IFR_TYPE_REF);
}

VOID SyncCredentialChanges(UINT8 Commit)
{
  ZR_CREDENTIAL_QUERY_PROTOCOL *Credentials = nullptr;
  if (EFI_ERROR(
        gBS->LocateProtocol(&gZrCredentialQueryProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Credentials)))) {
    return;
  }
  BOOLEAN WasManufacturing = InManufacturingMode();
  Credentials->FinishCredentialChanges(Commit);
  if (WasManufacturing && !InManufacturingMode()) {
    ZR_SECURITY_OPTIONS Options;
    if (ReadExactVariable(u"ZR_SecurityOptions"_c16, &gZrSetupVariableGuid, &Options)) {
      HiiSetBrowserData(&gZrSetupVariableGuid, u"ZR_SecurityOptions"_c16, sizeof(Options),
                        reinterpret_cast<UINT8 *>(&Options), nullptr);
    }
  }
}

extern "C" EFI_STATUS EFIAPI SetupCallback(CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This, EFI_BROWSER_ACTION Action,
                                           EFI_QUESTION_ID QuestionId, UINT8 Type, EFI_IFR_TYPE_VALUE *Value,
                                           EFI_BROWSER_ACTION_REQUEST *ActionRequest)
{
  RegisterOwnHandlers();
  if (TextModeDriverActive()) {
    return EFI_UNSUPPORTED;
  }
  if (!IsUserActionCallback(Action, Type)) {
    return EFI_UNSUPPORTED;
  }

  ZR_QUESTION_CALLBACK_BLOCK Block;
  ZeroMem(&Block, sizeof(Block));
  Block.This = This;
  Block.Action = Action;
  Block.QuestionId = QuestionId;
  Block.Type = Type;
  Block.Value = Value;
  Block.ActionRequest = ActionRequest;

  EFI_STATUS Status = LocateRegistry();
  if (EFI_ERROR(Status)) {
    return Status;
  }
  EFI_STATUS Result = EFI_SUCCESS;
  for (;;) {
    ZR_QUESTION_HANDLER Handler = nullptr;
    Status = Registry->GetNextQuestionHandler(QuestionId, &Handler);
    if (((Status != EFI_SUCCESS) && (Status != ZR_QUESTION_HANDLER_MORE)) || (Handler == nullptr)) {
      break;
    }
    Result = Handler(&Block);
    if (Status != ZR_QUESTION_HANDLER_MORE) {
      break;
    }
  }
  return Result;
}
