/** @file
  Multi-instance device paths (the HDDP cache) as pure functions over bytes.
**/

#include "PathInstances.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
}

namespace Zr {

namespace {

constexpr UINT8 kEndInstance[kNodeHeaderSize] = {END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE, 4, 0};
constexpr UINT8 kEndEntire[kNodeHeaderSize] = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0};

/// Joins the kept instances: a first pass measures, a second writes.
template <typename Keep>
PoolPtr<UINT8> Join(ByteView First, ByteView Multi, UINTN MaxInstances, Keep KeepInstance, UINTN *Size)
{
  *Size = 0;
  auto Walk = [&](UINT8 *Out) {
    UINTN Used = 0;
    UINTN Instances = 0;
    auto Put = [&](ByteView Instance) {
      if (Out != nullptr) {
        if (Instances != 0) {
          CopyMem(Out + Used - kNodeHeaderSize, kEndInstance, kNodeHeaderSize);
        }
        CopyMem(Out + Used, Instance.Data(), Instance.Size());
        CopyMem(Out + Used + Instance.Size(), kEndEntire, kNodeHeaderSize);
      }
      Used += Instance.Size() + kNodeHeaderSize;
      Instances++;
    };
    if (!First.Empty()) {
      Put(First);
    }
    ForEachInstance(Multi, [&](ByteView Instance) {
      if (Instances >= MaxInstances) {
        return FALSE;
      }
      if (!Instance.Empty() && KeepInstance(Instance)) {
        Put(Instance);
      }
      return TRUE;
    });
    return Used;
  };

  UINTN Needed = Walk(nullptr);
  if (Needed == 0) {
    return PoolPtr<UINT8>();
  }
  PoolPtr<UINT8> Out = AllocateZeroed<UINT8>(Needed);
  if (Out) {
    Walk(Out.Get());
    *Size = Needed;
  }
  return Out;
}

}  // namespace

BOOLEAN SharesPrefix(ByteView Instance, ByteView Path)
{
  UINTN Shorter = (Instance.Size() < Path.Size()) ? Instance.Size() : Path.Size();
  return CompareMem(Instance.Data(), Path.Data(), Shorter) == 0;
}

PoolPtr<UINT8> PrependInstance(ByteView First, ByteView Multi, UINTN MaxInstances, UINTN *Size)
{
  return Join(
    First, Multi, MaxInstances, [First](ByteView Instance) { return !SharesPrefix(Instance, First); }, Size);
}

PoolPtr<UINT8> WithoutInstance(ByteView Multi, ByteView Single, UINTN *Size)
{
  return Join(
    ByteView(), Multi, MAX_UINTN, [Single](ByteView Instance) { return !SharesPrefix(Instance, Single); }, Size);
}

PoolPtr<UINT8> ClosedPath(ByteView Nodes)
{
  PoolPtr<UINT8> Out = AllocateZeroed<UINT8>(Nodes.Size() + sizeof(kEndEntire));
  if (Out) {
    CopyMem(Out.Get(), Nodes.Data(), Nodes.Size());
    CopyMem(Out.Get() + Nodes.Size(), kEndEntire, sizeof(kEndEntire));
  }
  return Out;
}

BOOLEAN ContainsInstancePrefix(ByteView Multi, ByteView Single)
{
  BOOLEAN Found = FALSE;
  ForEachInstance(Multi, [&](ByteView Instance) {
    Found = !Instance.Empty() && (Instance.Size() <= Single.Size()) &&
            (CompareMem(Instance.Data(), Single.Data(), Instance.Size()) == 0);
    return !Found;
  });
  return Found;
}

}  // namespace Zr
