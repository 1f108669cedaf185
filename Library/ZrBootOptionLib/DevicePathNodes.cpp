/** @file
  Device-path walking bounded by the buffer that holds the path.
**/

#include <Zr/DevicePathNodes.h>

extern "C" {
#include <Library/BaseMemoryLib.h>
}

namespace Zr {

PathNode NodeAt(ByteView Path, UINTN Offset)
{
  if (!Path.Holds(Offset, kNodeHeaderSize)) {
    return PathNode();
  }
  UINT16 Length = 0;
  ReadLe(Path, Offset + 2, &Length);
  if ((Length < kNodeHeaderSize) || !Path.Holds(Offset, Length)) {
    return PathNode();
  }
  return PathNode(Path.Sub(Offset, Length));
}

UINTN SinglePathSize(ByteView Path)
{
  for (UINTN Offset = 0;;) {
    PathNode Node = NodeAt(Path, Offset);
    if (!Node.Valid()) {
      return 0;
    }
    Offset += Node.Size();
    if (Node.Is(kEndEntireNode)) {
      return Offset;
    }
  }
}

BOOLEAN IsWellFormedMultiInstance(ByteView Path)
{
  for (UINTN Offset = 0;;) {
    PathNode Node = NodeAt(Path, Offset);
    if (!Node.Valid()) {
      return FALSE;
    }
    Offset += Node.Size();
    if (Node.Is(kEndEntireNode)) {
      return Offset == Path.Size();
    }
    if (Node.IsEnd() && !Node.Is(kEndInstanceNode)) {
      return FALSE;
    }
  }
}

UINTN FindNode(ByteView Path, NodeKind Kind)
{
  UINTN Found = MAX_UINTN;
  ForEachNode(Path, [&](PathNode Node, UINTN Offset) {
    if (Node.Is(Kind)) {
      Found = Offset;
      return FALSE;
    }
    return TRUE;
  });
  return Found;
}

BOOLEAN StartsWithNode(ByteView Path, NodeKind Kind)
{
  return NodeAt(Path, 0).Is(Kind);
}

BOOLEAN ContainsNode(ByteView Path, NodeKind Kind)
{
  return FindNode(Path, Kind) != MAX_UINTN;
}

PathNode LastNode(ByteView Path)
{
  PathNode Last;
  ForEachNode(Path, [&](PathNode Node, UINTN) {
    Last = Node;
    return TRUE;
  });
  return Last;
}

UINTN PathSizeWithoutEnd(ByteView Path)
{
  UINTN Size = SinglePathSize(Path);
  return (Size < kNodeHeaderSize) ? 0 : Size - kNodeHeaderSize;
}

ByteView PathBytes(CONST EFI_DEVICE_PATH_PROTOCOL *Path, UINTN MaxSize)
{
  if (Path == nullptr) {
    return ByteView();
  }
  // In-memory paths of the handle database carry no size; the walk reads
  // only the nodes it reaches and no further than MaxSize.
  ByteView Bounded(reinterpret_cast<CONST UINT8 *>(Path), MaxSize);
  UINTN Size = SinglePathSize(Bounded);
  return (Size == 0) ? ByteView() : Bounded.Sub(0, Size);
}

BOOLEAN PartitionSignaturesMatch(PathNode A, PathNode B)
{
  if (!A.Is(kHardDriveNode) || !B.Is(kHardDriveNode) || (A.Size() < sizeof(HARDDRIVE_DEVICE_PATH)) ||
      (B.Size() < sizeof(HARDDRIVE_DEVICE_PATH))) {
    return FALSE;
  }
  HARDDRIVE_DEVICE_PATH Left;
  HARDDRIVE_DEVICE_PATH Right;
  CopyMem(&Left, A.Bytes().Data(), sizeof(Left));
  CopyMem(&Right, B.Bytes().Data(), sizeof(Right));
  if ((Left.MBRType != Right.MBRType) || (Left.SignatureType != Right.SignatureType)) {
    return FALSE;
  }
  switch (Left.SignatureType) {
  case SIGNATURE_TYPE_MBR: return CompareMem(Left.Signature, Right.Signature, sizeof(UINT32)) == 0;
  case SIGNATURE_TYPE_GUID: return CompareMem(Left.Signature, Right.Signature, sizeof(EFI_GUID)) == 0;
  default: return FALSE;
  }
}

}  // namespace Zr
