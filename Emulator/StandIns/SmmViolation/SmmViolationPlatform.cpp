/** @file
  The board's side of the SMM violation logging. The gate and the event-log
  query answer from the board variable ZrBoardSmmViolation {UINT8 Gate,
  UINT8 EventLog} (1 = on; without it the gate is off and events are
  logged). At SMM ReadyToLock every loaded SMM image is added to the
  platform's image list, so that a record names the image of its address.
**/

#include <Zr/Pool.h>

extern "C" {
#include <Guid/SmmImageList.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Protocol/EventLogQuery.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/SmmReadyToLock.h>
#include <Protocol/SmmVariable.h>
#include <Protocol/SmmViolationGate.h>
}

namespace {

constexpr EFI_GUID BoardGuid = {0x2F6A41D0, 0x5C1B, 0x4E8B, {0x9A, 0x37, 0xC4, 0x0E, 0x61, 0x5B, 0x2D, 0x90}};

struct Knobs {
  UINT8 Gate;
  UINT8 EventLog;
};

constinit LIST_ENTRY *gImageList = nullptr;

Knobs ReadKnobs()
{
  Knobs Value = {0, 1};
  EFI_SMM_VARIABLE_PROTOCOL *Variables = nullptr;
  if (!EFI_ERROR(
        gSmst->SmmLocateProtocol(&gEfiSmmVariableProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Variables)))) {
    UINTN Size = sizeof(Value);
    Knobs Read = {};
    if (!EFI_ERROR(Variables->SmmGetVariable(MutableText(u"ZrBoardSmmViolation"_c16),
                                             const_cast<EFI_GUID *>(&BoardGuid), nullptr, &Size, &Read)) &&
        (Size == sizeof(Read))) {
      Value = Read;
    }
  }
  return Value;
}

EFI_STATUS EFIAPI GetViolationLoggingEnabled(BOOLEAN *Enabled)
{
  if (Enabled == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *Enabled = ReadKnobs().Gate == 1;
  DEBUG((DEBUG_INFO, "ZR-SMMV gate=%d\n", *Enabled));
  return EFI_SUCCESS;
}

BOOLEAN EFIAPI QueryEventLogging(UINTN EventClass, UINTN, UINTN)
{
  return (EventClass == ZR_EVENT_LOG_CLASS_SMM_SECURITY) && (ReadKnobs().EventLog == 1);
}

constinit ZR_SMM_VIOLATION_GATE_PROTOCOL gGate = {{}, GetViolationLoggingEnabled};
constinit ZR_EVENT_LOG_QUERY_PROTOCOL gEventLogQuery = {QueryEventLogging};

const EFI_GUID *FileGuidOf(EFI_DEVICE_PATH_PROTOCOL *Path)
{
  for (; (Path != nullptr) && !IsDevicePathEnd(Path); Path = NextDevicePathNode(Path)) {
    if ((DevicePathType(Path) == MEDIA_DEVICE_PATH) && (DevicePathSubType(Path) == MEDIA_PIWG_FW_FILE_DP)) {
      return &reinterpret_cast<MEDIA_FW_VOL_FILEPATH_DEVICE_PATH *>(Path)->FvFileName;
    }
  }
  return nullptr;
}

EFI_STATUS EFIAPI ListSmmImages(CONST EFI_GUID *, VOID *, EFI_HANDLE)
{
  UINTN Size = 0;
  if ((gImageList == nullptr) || (gSmst->SmmLocateHandle(ByProtocol, &gEfiLoadedImageProtocolGuid, nullptr, &Size,
                                                         nullptr) != EFI_BUFFER_TOO_SMALL)) {
    return EFI_SUCCESS;
  }
  Zr::PoolPtr<EFI_HANDLE> Handles(static_cast<EFI_HANDLE *>(AllocatePool(Size)));
  if (!Handles ||
      EFI_ERROR(gSmst->SmmLocateHandle(ByProtocol, &gEfiLoadedImageProtocolGuid, nullptr, &Size, Handles.Get()))) {
    return EFI_SUCCESS;
  }
  UINTN Listed = 0;
  for (UINTN Index = 0; Index < Size / sizeof(EFI_HANDLE); Index++) {
    EFI_LOADED_IMAGE_PROTOCOL *Image = nullptr;
    if (EFI_ERROR(
          gSmst->SmmHandleProtocol(Handles[Index], &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Image)))) {
      continue;
    }
    const EFI_GUID *File = FileGuidOf(Image->FilePath);
    if (File == nullptr) {
      continue;
    }
    // Stays on the list for the rest of the boot.
    auto *Entry = static_cast<ZR_SMM_IMAGE_LIST_ENTRY *>(AllocateZeroPool(sizeof(ZR_SMM_IMAGE_LIST_ENTRY)));
    if (Entry == nullptr) {
      break;
    }
    CopyGuid(&Entry->FileGuid, File);
    Entry->Base = reinterpret_cast<UINTN>(Image->ImageBase);
    Entry->Size = static_cast<UINT32>(Image->ImageSize);
    InsertTailList(gImageList, &Entry->Link);
    Listed++;
  }
  DEBUG((DEBUG_INFO, "ZR-SMMV images=%u\n", static_cast<UINT32>(Listed)));
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI SmmViolationPlatformEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  gImageList = reinterpret_cast<LIST_ENTRY *>(static_cast<UINTN>(PcdGet64(PcdSmmImageListHead)));
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status =
    gSmst->SmmInstallProtocolInterface(&Handle, &gZrSmmViolationGateProtocolGuid, EFI_NATIVE_INTERFACE, &gGate);
  if (!EFI_ERROR(Status)) {
    Status =
      gSmst->SmmInstallProtocolInterface(&Handle, &gZrEventLogQueryProtocolGuid, EFI_NATIVE_INTERFACE, &gEventLogQuery);
  }
  VOID *Registration = nullptr;
  if (!EFI_ERROR(Status)) {
    Status = gSmst->SmmRegisterProtocolNotify(&gEfiSmmReadyToLockProtocolGuid, ListSmmImages, &Registration);
  }
  return Status;
}
