/** @file
  The PEI services a PEIM calls through PeiServicesLib: PPIs installed and
  located, callback notifications (also for a PPI already installed, as the
  PEI core does) and pool from the fake's tracked allocator.
**/

#include <FakeFirmware/PeiServices.h>

#include "Services.h"

#include <vector>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/PeiServicesLib.h>
}

namespace Zr::Host {
namespace {

struct PeiDatabase {
  std::vector<const EFI_PEI_PPI_DESCRIPTOR *> Ppis;
  std::vector<const EFI_PEI_NOTIFY_DESCRIPTOR *> Notifies;
};

PeiDatabase &Database()
{
  static PeiDatabase Pei;
  return Pei;
}

VOID Notify(const EFI_PEI_NOTIFY_DESCRIPTOR &Notification, const EFI_PEI_PPI_DESCRIPTOR &Installed)
{
  if (((Notification.Flags & EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK) != 0) &&
      CompareGuid(Notification.Guid, Installed.Guid)) {
    Notification.Notify(nullptr, const_cast<EFI_PEI_NOTIFY_DESCRIPTOR *>(&Notification), Installed.Ppi);
  }
}

}  // namespace

VOID *InstalledPpi(const EFI_GUID &Guid, UINTN Instance)
{
  for (const EFI_PEI_PPI_DESCRIPTOR *Each : Database().Ppis) {
    if (CompareGuid(Each->Guid, &Guid) && (Instance-- == 0)) {
      return Each->Ppi;
    }
  }
  return nullptr;
}

}  // namespace Zr::Host

using Zr::Host::Database;
using Zr::Host::Fw;

extern "C" EFI_STATUS EFIAPI PeiServicesInstallPpi(CONST EFI_PEI_PPI_DESCRIPTOR *PpiList)
{
  EFI_STATUS Status = Fw().Enter("PeiServices.InstallPpi");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (PpiList == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  std::vector<const EFI_PEI_PPI_DESCRIPTOR *> Added;
  for (const EFI_PEI_PPI_DESCRIPTOR *Each = PpiList;; Each++) {
    if ((Each->Flags & EFI_PEI_PPI_DESCRIPTOR_PPI) == 0) {
      ZR_FAKE_FAULT("InstallPpi of a descriptor without the PPI flag");
      return EFI_INVALID_PARAMETER;
    }
    Added.push_back(Each);
    if ((Each->Flags & EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST) != 0) {
      break;
    }
  }
  for (const EFI_PEI_PPI_DESCRIPTOR *Each : Added) {
    Database().Ppis.push_back(Each);
  }
  // A callback may register or install more; the lists are walked by index.
  for (const EFI_PEI_PPI_DESCRIPTOR *Each : Added) {
    for (UINTN Index = 0; Index < Database().Notifies.size(); Index++) {
      Zr::Host::Notify(*Database().Notifies[Index], *Each);
    }
  }
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI PeiServicesNotifyPpi(CONST EFI_PEI_NOTIFY_DESCRIPTOR *NotifyList)
{
  EFI_STATUS Status = Fw().Enter("PeiServices.NotifyPpi");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (NotifyList == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  std::vector<const EFI_PEI_NOTIFY_DESCRIPTOR *> Added;
  for (const EFI_PEI_NOTIFY_DESCRIPTOR *Each = NotifyList;; Each++) {
    if ((Each->Flags & EFI_PEI_PPI_DESCRIPTOR_NOTIFY_TYPES) == 0) {
      ZR_FAKE_FAULT("NotifyPpi of a descriptor without a notify flag");
      return EFI_INVALID_PARAMETER;
    }
    Added.push_back(Each);
    if ((Each->Flags & EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST) != 0) {
      break;
    }
  }
  for (const EFI_PEI_NOTIFY_DESCRIPTOR *Each : Added) {
    Database().Notifies.push_back(Each);
    for (UINTN Index = 0; Index < Database().Ppis.size(); Index++) {
      Zr::Host::Notify(*Each, *Database().Ppis[Index]);
    }
  }
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS EFIAPI PeiServicesLocatePpi(CONST EFI_GUID *Guid, UINTN Instance,
                                                  EFI_PEI_PPI_DESCRIPTOR **PpiDescriptor, VOID **Ppi)
{
  EFI_STATUS Status = Fw().Enter("PeiServices.LocatePpi");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Guid == nullptr) || (Ppi == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  for (const EFI_PEI_PPI_DESCRIPTOR *Each : Database().Ppis) {
    if (CompareGuid(Each->Guid, Guid) && (Instance-- == 0)) {
      if (PpiDescriptor != nullptr) {
        *PpiDescriptor = const_cast<EFI_PEI_PPI_DESCRIPTOR *>(Each);
      }
      *Ppi = Each->Ppi;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

extern "C" EFI_STATUS EFIAPI PeiServicesAllocatePool(UINTN Size, VOID **Buffer)
{
  EFI_STATUS Status = Fw().Enter("PeiServices.AllocatePool");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Buffer == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // PEI pool lives in one heap below 64 KiB a block.
  if (Size > MAX_UINT16) {
    return EFI_OUT_OF_RESOURCES;
  }
  return Fw().AllocateBlock(EfiBootServicesData, Size, FALSE, Buffer);
}
