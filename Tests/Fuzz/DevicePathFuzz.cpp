/** @file
  Fuzzes the bounded device-path walks with arbitrary paths: single paths as
  stored in Boot####, and multi-instance paths as stored in HDDP.

  No walk may read outside the input, and the cache operations must produce
  well-formed multi-instance paths.
**/

#include "PathInstances.h"
#include <Zr/DevicePathNodes.h>

#include "HostLibc.h"

namespace {

using Zr::ByteView;

VOID Require(bool Condition)
{
  if (!Condition) {
    abort();
  }
}

VOID CheckSinglePath(ByteView Path)
{
  UINTN Size = Zr::SinglePathSize(Path);
  Require(Size <= Path.Size());
  UINTN Nodes = 0;
  Zr::ForEachNode(Path, [&](Zr::PathNode Node, UINTN Offset) -> BOOLEAN {
    Require(Path.Holds(Offset, Node.Size()) && (Node.Size() >= Zr::kNodeHeaderSize));
    Nodes++;
    return TRUE;
  });
  Zr::LastNode(Path);
  Zr::FindNode(Path, Zr::kHardDriveNode);
  Zr::StartsWithNode(Path, Zr::kBbsNode);
  Zr::ContainsNode(Path, Zr::kUsbNode);
  UINTN WithoutEnd = Zr::PathSizeWithoutEnd(Path);
  Require((Size == 0) ? (WithoutEnd == 0) : (WithoutEnd + Zr::kNodeHeaderSize == Size));
  Zr::PathNode First = Zr::NodeAt(Path, 0);
  if (First.Valid()) {
    Zr::PartitionSignaturesMatch(First, First);
  }
}

VOID CheckMultiInstance(ByteView Cache, ByteView Single)
{
  if (!Zr::IsWellFormedMultiInstance(Cache)) {
    return;
  }
  Zr::ForEachInstance(Cache, [&](ByteView Instance) -> BOOLEAN {
    Require(Instance.Empty() ||
            ((Instance.Data() >= Cache.Data()) && (Instance.Data() + Instance.Size() <= Cache.Data() + Cache.Size())));
    return TRUE;
  });
  Zr::ContainsInstancePrefix(Cache, Single);
  UINTN Size = 0;
  Zr::PoolPtr<UINT8> Updated = Zr::PrependInstance(Single, Cache, 12, &Size);
  if (Updated) {
    Require(Zr::IsWellFormedMultiInstance(ByteView(Updated.Get(), Size)));
  }
  Zr::PoolPtr<UINT8> Without = Zr::WithoutInstance(Cache, Single, &Size);
  if (Without) {
    Require(Zr::IsWellFormedMultiInstance(ByteView(Without.Get(), Size)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const UINT8 *Data, decltype(sizeof 0) Size)
{
  // The first byte splits the input into a candidate instance and a cache.
  ByteView Input(Data, Size);
  CheckSinglePath(Input);
  if (Size < 1) {
    return 0;
  }
  UINTN Split = Data[0] % Size;
  ByteView Rest = Input.From(1);
  ByteView Single = Rest.Sub(0, (Split < Rest.Size()) ? Split : Rest.Size());
  ByteView Cache = Rest.From(Single.Size());
  // Instances never start with an end node and have whole nodes only.
  BOOLEAN SingleIsNodes = TRUE;
  UINTN Walked = 0;
  while (SingleIsNodes && (Walked < Single.Size())) {
    Zr::PathNode Node = Zr::NodeAt(Single, Walked);
    SingleIsNodes = Node.Valid() && !Node.IsEnd();
    Walked += SingleIsNodes ? Node.Size() : 0;
  }
  CheckMultiInstance(Cache, SingleIsNodes ? Single : ByteView());
  CheckSinglePath(Cache);
  return 0;
}
