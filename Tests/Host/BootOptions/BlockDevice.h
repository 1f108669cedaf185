/** @file
  A Block I/O device over bytes, installed with its device path.
**/

#ifndef ZR_TEST_BLOCK_DEVICE_H_
#define ZR_TEST_BLOCK_DEVICE_H_

#include <FakeFirmware/FakeFirmware.h>

#include <cstddef>
#include <cstring>

extern "C" {
#include <Protocol/BlockIo.h>
}

#include "PathBytes.h"

namespace BootTest {

struct BlockDevice {
  EFI_BLOCK_IO_PROTOCOL BlockIo = {};
  EFI_BLOCK_IO_MEDIA Media = {};
  Bytes Blocks;
  Bytes Path;

  static EFI_STATUS EFIAPI Read(EFI_BLOCK_IO_PROTOCOL *This, UINT32, EFI_LBA Lba, UINTN Size, VOID *Buffer)
  {
    // The protocol pointer is also the address of the whole object because BlockIo is its first
    // member, which the constructor asserts.
    auto *Self = reinterpret_cast<BlockDevice *>(This);
    UINTN BlockSize = Self->Media.BlockSize;
    if ((Size % BlockSize) != 0) {
      return EFI_BAD_BUFFER_SIZE;
    }
    // With 1024 bytes in 512-byte blocks, one block at LBA 1 ends at 1024 and is read, while LBA 2
    // would end at 1536 and is refused.
    if ((Lba + Size / BlockSize) * BlockSize > Self->Blocks.size()) {
      return EFI_INVALID_PARAMETER;
    }
    memcpy(Buffer, Self->Blocks.data() + Lba * BlockSize, Size);
    return EFI_SUCCESS;
  }

  BlockDevice(Bytes Contents, UINT32 BlockSize, BOOLEAN Removable, Bytes DevicePath)
    : Blocks(std::move(Contents)), Path(std::move(DevicePath))
  {
    static_assert(offsetof(BlockDevice, BlockIo) == 0, "the interface comes first");
    Media.RemovableMedia = Removable;
    Media.MediaPresent = TRUE;
    Media.BlockSize = BlockSize;
    // Contents shorter than one block give 0, since subtracting 1 from a zero quotient would wrap
    // to a huge block number.
    Media.LastBlock = (Blocks.size() < BlockSize) ? 0 : Blocks.size() / BlockSize - 1;
    BlockIo.Media = &Media;
    BlockIo.ReadBlocks = Read;
  }
  // The interface points at this object's media.
  BlockDevice(const BlockDevice &) = delete;
  BlockDevice &operator=(const BlockDevice &) = delete;

  /// A new handle with the device path and Block I/O.
  EFI_HANDLE Install(Zr::Host::Firmware &Fw)
  {
    // The first call creates the handle and the second adds Block I/O to that same handle, so both
    // protocols are found together.
    EFI_HANDLE Handle = Fw.Install(gEfiDevicePathProtocolGuid, Path.data());
    return Fw.Install(gEfiBlockIoProtocolGuid, &BlockIo, Handle);
  }
};

}  // namespace BootTest

#endif
