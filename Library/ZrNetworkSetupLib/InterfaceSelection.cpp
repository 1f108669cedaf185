/** @file
  Choosing the network interface for a download.
**/

#include <Zr/Pool.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrNetworkSetupLib.h>
#include <Protocol/ManagedNetwork.h>
#include <Protocol/ServiceBinding.h>
#include <Protocol/WirelessConnect.h>
#include "NetworkSetupInternal.h"
}

namespace {

enum class LinkState { Unknown, Up, Down, Unreadable };

/// The link state that the interface's managed network reports.
LinkState ReadLinkState(EFI_HANDLE Handle)
{
  EFI_SERVICE_BINDING_PROTOCOL *Binding = nullptr;
  if (EFI_ERROR(gBS->OpenProtocol(Handle, &gEfiManagedNetworkServiceBindingProtocolGuid,
                                  reinterpret_cast<VOID **>(&Binding), gImageHandle, nullptr,
                                  EFI_OPEN_PROTOCOL_GET_PROTOCOL))) {
    return LinkState::Unreadable;
  }
  EFI_HANDLE Child = nullptr;
  if (EFI_ERROR(Binding->CreateChild(Binding, &Child))) {
    return LinkState::Unreadable;
  }
  LinkState State = LinkState::Unreadable;
  EFI_MANAGED_NETWORK_PROTOCOL *Mnp = nullptr;
  if (!EFI_ERROR(gBS->HandleProtocol(Child, &gEfiManagedNetworkProtocolGuid, reinterpret_cast<VOID **>(&Mnp)))) {
    EFI_SIMPLE_NETWORK_MODE Mode;
    ZeroMem(&Mode, sizeof(Mode));
    EFI_STATUS Status = Mnp->GetModeData(Mnp, nullptr, &Mode);
    if (!EFI_ERROR(Status) || (Status == EFI_NOT_STARTED)) {
      if (!Mode.MediaPresentSupported) {
        State = LinkState::Unknown;
      } else {
        State = Mode.MediaPresent ? LinkState::Up : LinkState::Down;
      }
    }
  }
  Binding->DestroyChild(Binding, Child);
  return State;
}

BOOLEAN IsWifiInterface(EFI_HANDLE Handle)
{
  for (EFI_DEVICE_PATH_PROTOCOL *Node = DevicePathFromHandle(Handle); (Node != nullptr) && !IsDevicePathEnd(Node);
       Node = NextDevicePathNode(Node)) {
    if ((DevicePathType(Node) == MESSAGING_DEVICE_PATH) && (DevicePathSubType(Node) == MSG_WIFI_DP)) {
      return TRUE;
    }
  }
  return FALSE;
}

/// Runs Configure with SuppressNetworkConfigBackup set around it.
template <typename Change>
EFI_STATUS WithBackupSuppressed(Change Configure)
{
  ZrSetSuppressNetworkConfigBackup(TRUE);
  EFI_STATUS Status = Configure();
  ZrSetSuppressNetworkConfigBackup(FALSE);
  return Status;
}

}  // namespace

extern "C" VOID ZrSetSuppressNetworkConfigBackup(BOOLEAN Set)
{
  UINT8 One = 1;
  gRT->SetVariable(MutableText(u"SuppressNetworkConfigBackup"_c16), &gZrNetworkConfigBackupGuid,
                   Set ? (EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS) : 0, Set ? sizeof(One) : 0,
                   Set ? &One : nullptr);
}

extern "C" VOID EFIAPI ConnectWirelessNic(EFI_HANDLE *Handles, UINTN Count, BOOLEAN Interactive, UINTN *Index)
{
  if ((Handles == nullptr) || (Index == nullptr)) {
    return;
  }
  UINTN Wifi = 0;
  while ((Wifi < Count) && !IsWifiInterface(Handles[Wifi])) {
    Wifi++;
  }
  if (Wifi == Count) {
    return;
  }
  ZR_WIRELESS_CONNECT_PROTOCOL *Wireless = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrWirelessConnectProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Wireless)))) {
    return;
  }
  EfiNamedEventSignal(&gZrWirelessConnectBeginGuid);
  UINT64 Result = 0;
  EFI_STATUS Status = Wireless->ConnectWireless(&Result, Interactive);
  EfiNamedEventSignal(&gZrWirelessConnectEndGuid);
  if (!EFI_ERROR(Status)) {
    *Index = Wifi;
  }
}

extern "C" EFI_STATUS EFIAPI SelectNic(BOOLEAN Interactive, BOOLEAN Prepared)
{
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiManagedNetworkServiceBindingProtocolGuid, nullptr, &Count,
                                        Handles.Slot()))) {
    return ZR_NET_STATUS_NO_MNP_HANDLES;
  }
  constexpr UINTN kNone = MAX_UINTN;
  UINTN Chosen = kNone;
  UINTN Fallback = kNone;
  for (UINTN Index = 0; (Index < Count) && (Chosen == kNone); Index++) {
    LinkState State = ReadLinkState(Handles[Index]);
    if (State == LinkState::Up) {
      Chosen = Index;
    } else if ((State == LinkState::Unknown) && (Fallback == kNone)) {
      Fallback = Index;
    }
  }
  if ((Chosen == kNone) && !Prepared) {
    ConnectWirelessNic(Handles.Get(), Count, Interactive, &Chosen);
  }
  if (Chosen == kNone) {
    Chosen = Fallback;
  }
  if (Chosen == kNone) {
    return ZR_NET_STATUS_NO_INTERFACE;
  }
  EFI_HANDLE Interface = Handles[Chosen];
  return WithBackupSuppressed([Interface] { return ConfigureIpv4(Interface); });
}
