/** @file
  SMM communication for host tests: EFI_SMM_COMMUNICATION_PROTOCOL that
  dispatches each message by its header GUID to a handler of the test, and
  the PI SMM communication region table.

  As SMM does, Communicate refuses a buffer that does not lie inside a
  region descriptor of the table (EFI_ACCESS_DENIED, and the test fails).
**/

#ifndef ZR_FAKE_FIRMWARE_SMM_H_
#define ZR_FAKE_FIRMWARE_SMM_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <FakeFirmware/Text.h>

extern "C" {
#include <Guid/PiSmmCommunicationRegionTable.h>
#include <Protocol/SmmCommunication.h>
}

namespace Zr::Host {

class SmmCommunication {
public:
  /// Body and MessageLength of the message; the handler's status is
  /// Communicate's.
  using Handler = std::function<EFI_STATUS(VOID *Body, UINTN *BodySize)>;

  struct Region {
    UINT32 Type = EfiConventionalMemory;
    UINT64 Pages = 1;
  };

  SmmCommunication() = default;
  ~SmmCommunication();

  /// Installs the communication protocol on a new handle.
  VOID Install();
  VOID Handle(const EFI_GUID &HeaderGuid, Handler Function);

  /// Builds the region table with one descriptor per region (descriptor 0
  /// first), backs each with zeroed pages and installs it as a
  /// configuration table.
  EDKII_PI_SMM_COMMUNICATION_REGION_TABLE *InstallRegionTable(const std::vector<Region> &Regions);
  EDKII_PI_SMM_COMMUNICATION_REGION_TABLE *Table() const { return mTable; }
  EFI_MEMORY_DESCRIPTOR &Descriptor(UINTN Index) const;
  /// The bytes of descriptor Index's memory.
  UINT8 *Memory(UINTN Index) const;

  UINTN Messages() const { return mMessages; }
  EFI_SMM_COMMUNICATION_PROTOCOL &Protocol() { return mProtocol; }

  // Used by the protocol.
  EFI_STATUS Dispatch(VOID *Buffer, UINTN *Size);

private:
  BOOLEAN InRegion(const VOID *Buffer, UINTN Size) const;

  EFI_SMM_COMMUNICATION_PROTOCOL mProtocol = {};
  std::map<std::string, Handler> mHandlers;
  EDKII_PI_SMM_COMMUNICATION_REGION_TABLE *mTable = nullptr;
  std::vector<void *> mPages;
  UINTN mMessages = 0;
};

}  // namespace Zr::Host

#endif
