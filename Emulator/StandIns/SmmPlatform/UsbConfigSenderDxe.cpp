/** @file
  The platform component that hands the USB port configuration to SMM:
  once DXE hands over to SMM's lock, it sends one "UCFG" load whose table
  points into SMRAM (to be refused), then the board's real one. Each
  status is logged.

  With fw_cfg "opt/zr/usb-all-disabled" true the board has every USB port
  disabled (set before the USB port options read it).

  The board's table: twelve USB2 records on words 0 to 11 and six USB3
  records on words 20 to 25, one record a word, all usable; the even USB2
  words and the first three USB3 words enable their port.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/UsbPortConfigMessage.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/PcdLib.h>
#include <Library/QemuFwCfgSimpleParserLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/SmmAccess2.h>
#include <Protocol/SmmCommunication.h>
#include <Protocol/SmmReadyToLock.h>
}

namespace {

constexpr UINTN Usb2Records = 12;
constexpr UINTN Usb3Records = 6;
constexpr UINTN Usb3FirstWord = 20;
constexpr UINT16 SharedEnable = BIT1;

struct Request {
  EFI_GUID HeaderGuid;
  UINTN MessageLength;
  USB_PORT_CONFIG_MESSAGE Message;
  USB_PORT_RECORD Table[Usb2Records + Usb3Records];
};

UINT64 SmramBase()
{
  EFI_SMM_ACCESS2_PROTOCOL *Access = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiSmmAccess2ProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Access)))) {
    return 0;
  }
  EFI_SMRAM_DESCRIPTOR Ranges[8];
  UINTN Size = sizeof(Ranges);
  return EFI_ERROR(Access->GetCapabilities(Access, &Size, Ranges)) ? 0 : Ranges[0].PhysicalStart;
}

VOID FillTable(Request &R)
{
  for (UINTN Index = 0; Index < Usb2Records + Usb3Records; Index++) {
    UINTN Word = (Index < Usb2Records) ? Index : Usb3FirstWord + (Index - Usb2Records);
    R.Table[Index].WordIndex = static_cast<INT32>(Word);
    R.Table[Index].Usable = 1;
    BOOLEAN Enabled = (Index < Usb2Records) ? ((Index % 2) == 0) : (Index - Usb2Records < 3);
    R.Message.ConfigWords[Word] = Enabled ? SharedEnable : 0;
  }
}

EFI_STATUS Send(UINT64 TablePtr, CONST CHAR8 *Label)
{
  Request *R = nullptr;
  EFI_STATUS Status = AcquireCommBuffer(reinterpret_cast<VOID **>(&R), sizeof(Request));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  ZeroMem(R, sizeof(*R));
  CopyGuid(&R->HeaderGuid, &gZrUsbPortConfigSmmGuid);
  R->MessageLength = sizeof(R->Message);
  R->Message.Signature = USB_PORT_CONFIG_SIGNATURE;
  R->Message.Command = UsbPortConfigLoad;
  R->Message.TablePtr = (TablePtr != 0) ? TablePtr : reinterpret_cast<UINTN>(R->Table);
  R->Message.TableSize = sizeof(R->Table);
  R->Message.Status = EFI_NOT_STARTED;
  FillTable(*R);
  UINTN Size = OFFSET_OF(Request, Message) + sizeof(R->Message);
  Status = SmmCommunicateAndRecycle(R, &Size);
  DEBUG((DEBUG_INFO, "ZR-UCFG %a status=%r\n", Label, EFI_ERROR(Status) ? Status : R->Message.Status));
  ReleaseCommBuffers();
  return Status;
}

VOID EFIAPI OnSmmReadyToLock(EFI_EVENT Event, VOID *)
{
  gBS->CloseEvent(Event);
  UINT64 Smram = SmramBase();
  if (Smram != 0) {
    Send(Smram, "smram");
  }
  Send(0, "load");
}

}  // namespace

extern "C" EFI_STATUS EFIAPI UsbConfigSenderEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  BOOLEAN AllDisabled = FALSE;
  if (!RETURN_ERROR(QemuFwCfgParseBool("opt/zr/usb-all-disabled", &AllDisabled)) && AllDisabled) {
    PcdSetBoolS(PcdAllUsbPortsDisabled, TRUE);
  }
  EFI_EVENT Event = nullptr;
  EFI_STATUS Status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnSmmReadyToLock, nullptr, &Event);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  VOID *Registration = nullptr;
  return gBS->RegisterProtocolNotify(&gEfiDxeSmmReadyToLockProtocolGuid, Event, &Registration);
}
