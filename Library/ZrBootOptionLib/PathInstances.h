/** @file
  Multi-instance device paths (the HDDP cache) as pure functions over bytes.
**/

#ifndef ZR_BOOT_OPTION_PATH_INSTANCES_H_
#define ZR_BOOT_OPTION_PATH_INSTANCES_H_

#include <Zr/DevicePathNodes.h>
#include <Zr/Pool.h>

namespace Zr {

/// Calls Visit(instance) for each instance of a well-formed multi-instance
/// path, the instance without its end node; Visit returns FALSE to stop.
template <typename Visitor>
VOID ForEachInstance(ByteView Multi, Visitor Visit)
{
  UINTN Start = 0;
  for (UINTN Offset = 0;;) {
    PathNode Node = NodeAt(Multi, Offset);
    if (!Node.Valid()) {
      return;
    }
    if (Node.IsEnd()) {
      if (!Visit(Multi.Sub(Start, Offset - Start)) || Node.Is(kEndEntireNode)) {
        return;
      }
      Start = Offset + Node.Size();
    }
    Offset += Node.Size();
  }
}

/// TRUE when Instance and Path agree over the shorter of their lengths.
BOOLEAN SharesPrefix(ByteView Instance, ByteView Path);

/// A multi-instance path with First (when not empty) in front of the
/// instances of Multi that do not share a prefix with First, cut after
/// MaxInstances. Size receives its byte size; empty on allocation failure.
PoolPtr<UINT8> PrependInstance(ByteView First, ByteView Multi, UINTN MaxInstances, UINTN *Size);

/// The instances of Multi that do not share a prefix with Single.
PoolPtr<UINT8> WithoutInstance(ByteView Multi, ByteView Single, UINTN *Size);

/// TRUE when an instance of Multi equals the start of Single over the instance's length.
BOOLEAN ContainsInstancePrefix(ByteView Multi, ByteView Single);

/// Nodes (an instance, or the start of a path) as a path of their own, closed
/// by an end-entire node; empty on allocation failure.
PoolPtr<UINT8> ClosedPath(ByteView Nodes);

}  // namespace Zr

#endif
