/** @file
  GUID HOBs for the host: a test lists the HOBs PEI would have left, and
  GetFirstGuidHob / GetNextGuidHob find them as HobLib does.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/HobLib.h>
}

namespace Zr::Host {
namespace {

std::vector<std::unique_ptr<std::vector<UINT8>>> &Hobs()
{
  static std::vector<std::unique_ptr<std::vector<UINT8>>> List;
  return List;
}

}  // namespace

VOID AddGuidHob(const EFI_GUID &Guid, const std::vector<UINT8> &Data)
{
  auto Hob = std::make_unique<std::vector<UINT8>>(sizeof(EFI_HOB_GUID_TYPE) + Data.size(), 0);
  auto *Header = reinterpret_cast<EFI_HOB_GUID_TYPE *>(Hob->data());
  Header->Header.HobType = EFI_HOB_TYPE_GUID_EXTENSION;
  Header->Header.HobLength = static_cast<UINT16>(Hob->size());
  Header->Name = Guid;
  memcpy(Hob->data() + sizeof(EFI_HOB_GUID_TYPE), Data.data(), Data.size());
  Hobs().push_back(std::move(Hob));
}

}  // namespace Zr::Host

/// No HOB list as such: the HOBs a test adds are found by GUID only.
extern "C" VOID *EFIAPI GetHobList(VOID)
{
  return nullptr;
}

extern "C" VOID *EFIAPI GetNextGuidHob(CONST EFI_GUID *Guid, CONST VOID *HobStart)
{
  BOOLEAN Started = (HobStart == nullptr);
  for (auto &Hob : Zr::Host::Hobs()) {
    auto *Header = reinterpret_cast<EFI_HOB_GUID_TYPE *>(Hob->data());
    Started = Started || (Header == HobStart);
    if (Started && CompareGuid(&Header->Name, Guid)) {
      return Header;
    }
  }
  return nullptr;
}

extern "C" VOID *EFIAPI GetFirstGuidHob(CONST EFI_GUID *Guid)
{
  return GetNextGuidHob(Guid, nullptr);
}
