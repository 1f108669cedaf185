/** @file
  The ACPI side of the TPM's memory-clear requests, on request of fw_cfg
  opt/zr/mor-probe: the TCG NVS (ACPI NVS memory) is handed to the TPM's
  SMM module, then a memory-clear request with 0 and a clear-MOR-bit request
  are raised through the module's software SMI. After each one a debug line
  gives the return code of the NVS and MemoryOverwriteRequestControl.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/MemoryOverwriteControl.h>
#include <Guid/TpmNvsMm.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/QemuFwCfgLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/SmmCommunication.h>
}

namespace {

constexpr UINT16 ApmControl = 0xB2;
constexpr UINT32 DsmMemoryClear = 1;  // the _DSM memory-clear interface
constexpr UINT32 PtsClearMorBit = 2;  // _PTS: clear the MOR bit

#pragma pack(push, 1)
struct ExchangeMessage {
  EFI_GUID HeaderGuid;
  UINTN MessageLength;
  TPM_NVS_MM_COMM_BUFFER Body;
};
#pragma pack(pop)

UINT8 ReadMor()
{
  UINT8 Value = 0xFF;
  UINTN Size = sizeof(Value);
  gRT->GetVariable(MutableText(u"MemoryOverwriteRequestControl"_c16), &gEfiMemoryOverwriteControlDataGuid, nullptr,
                   &Size, &Value);
  return Value;
}

VOID Request(TCG_NVS *Nvs, CONST CHAR8 *Name, UINT32 Parameter, UINT32 Value)
{
  Nvs->MemoryClear.Parameter = Parameter;
  Nvs->MemoryClear.Request = Value;
  Nvs->MemoryClear.ReturnCode = 0xFFFFFFFF;
  IoWrite8(ApmControl, Nvs->MemoryClear.SoftwareSmi);
  DEBUG((DEBUG_INFO, "ZR-PROBE mor %a return=%u value=0x%02x\n", Name, Nvs->MemoryClear.ReturnCode, ReadMor()));
}

}  // namespace

extern "C" EFI_STATUS EFIAPI MorProbeEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  FIRMWARE_CONFIG_ITEM Item;
  UINTN Size = 0;
  if (RETURN_ERROR(QemuFwCfgFindFile("opt/zr/mor-probe", &Item, &Size))) {
    return EFI_SUCCESS;
  }
  EFI_SMM_COMMUNICATION_PROTOCOL *Communication = nullptr;
  VOID *NvsBuffer = nullptr;
  VOID *MessageBuffer = nullptr;
  if (EFI_ERROR(
        gBS->LocateProtocol(&gEfiSmmCommunicationProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Communication))) ||
      EFI_ERROR(gBS->AllocatePool(EfiACPIMemoryNVS, sizeof(TCG_NVS), &NvsBuffer)) ||
      EFI_ERROR(gBS->AllocatePool(EfiRuntimeServicesData, sizeof(ExchangeMessage), &MessageBuffer))) {
    DEBUG((DEBUG_INFO, "ZR-PROBE mor setup failed\n"));
    return EFI_SUCCESS;
  }
  auto *Nvs = static_cast<TCG_NVS *>(NvsBuffer);
  ZeroMem(Nvs, sizeof(*Nvs));
  auto *Message = static_cast<ExchangeMessage *>(MessageBuffer);
  ZeroMem(Message, sizeof(*Message));
  CopyGuid(&Message->HeaderGuid, &gTpmNvsMmGuid);
  Message->MessageLength = sizeof(Message->Body);
  Message->Body.Function = TpmNvsMmExchangeInfo;
  Message->Body.TargetAddress = reinterpret_cast<UINTN>(Nvs);
  UINTN Length = sizeof(*Message);
  EFI_STATUS Status = Communication->Communicate(Communication, Message, &Length);
  DEBUG((DEBUG_INFO, "ZR-PROBE mor exchange status=%r smi=0x%02x\n", Status,
         static_cast<UINT32>(Message->Body.RegisteredMcSwiValue)));
  if (!EFI_ERROR(Status) && (Message->Body.ReturnStatus == EFI_SUCCESS)) {
    Nvs->MemoryClear.SoftwareSmi = static_cast<UINT8>(Message->Body.RegisteredMcSwiValue);
    Request(Nvs, "dsm-clear", DsmMemoryClear, 0);
    Request(Nvs, "pts-clear-bit", PtsClearMorBit, 0);
  }
  gBS->FreePool(MessageBuffer);
  return EFI_SUCCESS;
}
