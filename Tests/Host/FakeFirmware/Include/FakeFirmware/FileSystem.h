/** @file
  In-memory FAT-like volumes behind EFI_SIMPLE_FILE_SYSTEM_PROTOCOL: files
  and directories, the volume label, EFI_FILE_INFO, open with create,
  Read/Write/SetPosition/Flush/Delete/Close. Names compare without case, as
  on FAT. Failures are injected with the "File.<Member>" services (Detail is
  the file's path) and "FileSystem.OpenVolume".

  Open file handles are counted; the fixture fails a test that leaves one open.
**/

#ifndef ZR_FAKE_FIRMWARE_FILE_SYSTEM_H_
#define ZR_FAKE_FIRMWARE_FILE_SYSTEM_H_

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <FakeFirmware/Text.h>

extern "C" {
#include <Protocol/SimpleFileSystem.h>
}

namespace Zr::Host {

class FakeVolume {
public:
  struct Node {
    std::u16string Name;
    BOOLEAN Directory = FALSE;
    UINT64 Attribute = 0;
    std::vector<UINT8> Data;
    std::vector<std::unique_ptr<Node>> Children;
    Node *Parent = nullptr;
  };

  explicit FakeVolume(std::u16string Label);
  ~FakeVolume();
  FakeVolume(const FakeVolume &) = delete;
  FakeVolume &operator=(const FakeVolume &) = delete;

  /// Creates or replaces a file; directories on the way are created.
  VOID PutFile(std::u16string_view Path, std::vector<UINT8> Contents);
  VOID PutFile(std::u16string_view Path, std::string_view Contents);
  std::optional<std::vector<UINT8>> File(std::u16string_view Path) const;
  BOOLEAN Exists(std::u16string_view Path) const;

  std::u16string &Label() { return mLabel; }
  EFI_HANDLE Handle() const { return mHandle; }
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL &Protocol() { return mProtocol; }
  UINTN OpenFiles() const { return mOpen.size(); }

  // Used by the file protocol.
  Node &Root() { return mRoot; }
  Node *Lookup(Node &From, std::u16string_view Path, BOOLEAN CreateParents, std::u16string *Leaf);
  std::u16string PathOf(const Node &Target) const;
  std::set<EFI_FILE_PROTOCOL *> &OpenHandles() { return mOpen; }
  VOID SetHandle(EFI_HANDLE Handle) { mHandle = Handle; }
  /// Deleted nodes stay here while handles may still point at them.
  std::vector<std::unique_ptr<Node>> &Graveyard() { return mGraveyard; }

private:
  std::u16string mLabel;
  Node mRoot;
  EFI_HANDLE mHandle = nullptr;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL mProtocol = {};
  std::set<EFI_FILE_PROTOCOL *> mOpen;
  std::vector<std::unique_ptr<Node>> mGraveyard;
};

class FileSystems {
public:
  /// A new volume on a new handle with the simple file system protocol.
  FakeVolume &AddVolume(std::u16string Label);
  UINTN OpenFiles() const;
  FakeVolume *VolumeOf(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Protocol) const;

private:
  std::vector<std::unique_ptr<FakeVolume>> mVolumes;
};

}  // namespace Zr::Host

#endif
