/** @file
  The setup and factory variables of the radio policy, the identity record's
  writers and the step checkpoints.
**/

#include "RadioPolicyDriver.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/EcRamAccessLib.h>
#include <Library/ReportStatusCodeLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
}

namespace Radio {
namespace {

constexpr UINT32 kCheckpointBegin = 0xF0F08C00;
constexpr UINT32 kCheckpointEnd = 0xF0F09C00;

}  // namespace

EFI_STATUS ReadRecord(CONST CHAR16 *Name, CONST EFI_GUID *Guid, VOID *Buffer, UINTN Size, UINTN Needed)
{
  Needed = (Needed == 0) ? Size : Needed;
  UINTN Stored = 0;
  EFI_STATUS Status = gRT->GetVariable(MutableText(Name), const_cast<EFI_GUID *>(Guid), nullptr, &Stored, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
  }
  // A copy shorter than the bytes used would be read past its end.
  if (Stored < Needed) {
    return EFI_BAD_BUFFER_SIZE;
  }
  Zr::PoolPtr<UINT8> Data(static_cast<UINT8 *>(AllocateZeroPool(Stored)));
  if (!Data) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = gRT->GetVariable(MutableText(Name), const_cast<EFI_GUID *>(Guid), nullptr, &Stored, Data.Get());
  if (EFI_ERROR(Status)) {
    return Status;
  }
  ZeroMem(Buffer, Size);
  CopyMem(Buffer, Data.Get(), (Stored < Size) ? Stored : Size);
  return EFI_SUCCESS;
}

EFI_STATUS WriteRecord(CONST CHAR16 *Name, UINT32 Attributes, CONST VOID *Buffer, UINTN Size)
{
  return gRT->SetVariable(MutableText(Name), &gZrSetupVariableGuid, Attributes, Size, const_cast<VOID *>(Buffer));
}

UINTN ReadFactoryFlags(CONST CHAR16 *Name, UINT8 *Buffer, UINTN Capacity)
{
  UINTN Stored = 0;
  if (gRT->GetVariable(MutableText(Name), &gZrFactoryConfigGuid, nullptr, &Stored, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return 0;
  }
  UINTN Kept = (Stored < Capacity) ? Stored : Capacity;
  return EFI_ERROR(ReadRecord(Name, &gZrFactoryConfigGuid, Buffer, Kept, Kept)) ? 0 : Kept;
}

VOID ReadIdentity(ZR_WIRELESS_DEV_ID *Record)
{
  if (EFI_ERROR(ReadRecord(u"WirelessDev_ID"_c16, &gZrSetupVariableGuid, Record, sizeof(*Record)))) {
    ZeroMem(Record, sizeof(*Record));
  }
}

EFI_STATUS WriteIdentity(CONST ZR_WIRELESS_DEV_ID &Record)
{
  return WriteRecord(u"WirelessDev_ID"_c16, kNvBsRt, &Record, sizeof(Record));
}

VOID RecordBluetoothModule(UINT8 Type, UINT32 UsbId, UINT32 WlanVidDid, UINT32 WlanSubsystemId)
{
  ZR_WIRELESS_DEV_ID Record;
  ReadIdentity(&Record);
  if (RecordBluetooth(&Record, Type, UsbId, WlanVidDid, WlanSubsystemId)) {
    SetPortConfig(2, ZR_USB_PORT_BLUETOOTH);
  }
  WriteIdentity(Record);
}

EFI_STATUS RecordWwanModule(UINT8 Action, UINT8 Bus, UINT32 Id1, UINT32 Id2, UINT32 Id3)
{
  ZR_WIRELESS_DEV_ID Record;
  ReadIdentity(&Record);
  UINT8 Slot = 0;
  EFI_STATUS EcStatus = EcReadRamByte(kEcSlotRegister, &Slot);
  RecordWwan(&Record, Action, Bus, Id1, Id2, Id3, &Slot);
  if (!EFI_ERROR(EcStatus)) {
    EcWriteRamByte(kEcSlotRegister, Slot);
  }
  return WriteIdentity(Record);
}

VOID SetRfidTagPresent(UINT8 Value)
{
  UINT8 Options[8];
  if (EFI_ERROR(ReadRecord(u"MiscConDevSysInfoOptions"_c16, &gZrSetupVariableGuid, Options, sizeof(Options)))) {
    ZeroMem(Options, sizeof(Options));
  }
  Options[0] = Value;
  WriteRecord(u"MiscConDevSysInfoOptions"_c16, kNvBsRt, Options, sizeof(Options));
}

VOID ReportCheckpoint(UINT8 Step, BOOLEAN End)
{
  ReportStatusCodeEx(EFI_PROGRESS_CODE, (End ? kCheckpointEnd : kCheckpointBegin) | Step, 0, &gEfiCallerIdGuid, nullptr,
                     nullptr, 0);
}

}  // namespace Radio
