/** @file
  Device-path walking bounded by the buffer that holds the path. The walks
  are implemented in ZrBootOptionLib.

  Paths from variables are outside input: every walk here checks that a node
  header and the node it announces lie inside the view before reading it.
**/

#ifndef ZR_DEVICE_PATH_NODES_H_
#define ZR_DEVICE_PATH_NODES_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Protocol/DevicePath.h>
}

namespace Zr {

/// Node kinds by type and subtype.
struct NodeKind {
  UINT8 Type;
  UINT8 SubType;
};

inline constexpr NodeKind kHardDriveNode = {MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP};
inline constexpr NodeKind kFvFileNode = {MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_FILE_DP};
inline constexpr NodeKind kMemoryMappedNode = {HARDWARE_DEVICE_PATH, HW_MEMMAP_DP};
inline constexpr NodeKind kPciNode = {HARDWARE_DEVICE_PATH, HW_PCI_DP};
inline constexpr NodeKind kUsbNode = {MESSAGING_DEVICE_PATH, MSG_USB_DP};
inline constexpr NodeKind kUsbClassNode = {MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP};
inline constexpr NodeKind kUsbWwidNode = {MESSAGING_DEVICE_PATH, MSG_USB_WWID_DP};
inline constexpr NodeKind kSataNode = {MESSAGING_DEVICE_PATH, MSG_SATA_DP};
inline constexpr NodeKind kIpv4Node = {MESSAGING_DEVICE_PATH, MSG_IPv4_DP};
inline constexpr NodeKind kIpv6Node = {MESSAGING_DEVICE_PATH, MSG_IPv6_DP};
inline constexpr NodeKind kBbsNode = {BBS_DEVICE_PATH, BBS_BBS_DP};
inline constexpr NodeKind kEndEntireNode = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE};
inline constexpr NodeKind kEndInstanceNode = {END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE};

inline constexpr UINTN kNodeHeaderSize = 4;

/// One node inside a path buffer: its bytes, header included.
class PathNode {
public:
  constexpr PathNode() = default;
  explicit constexpr PathNode(ByteView Bytes) : mBytes(Bytes) {}

  BOOLEAN Valid() const { return !mBytes.Empty(); }
  UINT8 Type() const { return mBytes[0]; }
  UINT8 SubType() const { return mBytes[1]; }
  BOOLEAN Is(NodeKind Kind) const { return Valid() && (Type() == Kind.Type) && (SubType() == Kind.SubType); }
  BOOLEAN IsEnd() const { return Valid() && (Type() == END_DEVICE_PATH_TYPE); }
  ByteView Bytes() const { return mBytes; }
  UINTN Size() const { return mBytes.Size(); }
  CONST EFI_DEVICE_PATH_PROTOCOL *Protocol() const
  {
    return reinterpret_cast<CONST EFI_DEVICE_PATH_PROTOCOL *>(mBytes.Data());
  }

private:
  ByteView mBytes;
};

/// The node at Offset of Path, or an invalid node when its header or its
/// announced length does not fit, or the length is below the header size.
PathNode NodeAt(ByteView Path, UINTN Offset);

/// Size of the single-instance path up to and including its end-entire
/// node; 0 when no well-formed end-entire node lies inside Path.
UINTN SinglePathSize(ByteView Path);

/// TRUE when Path is exactly a chain of instances, separated by end-instance
/// nodes and closed by an end-entire node at the very end of the buffer.
BOOLEAN IsWellFormedMultiInstance(ByteView Path);

/// Calls Visit(node, offset) for each node before the first end node of a
/// well-formed path; Visit returns FALSE to stop. FALSE when it stopped.
template <typename Visitor>
BOOLEAN ForEachNode(ByteView Path, Visitor Visit)
{
  for (UINTN Offset = 0;;) {
    PathNode Node = NodeAt(Path, Offset);
    if (!Node.Valid() || Node.IsEnd()) {
      return TRUE;
    }
    if (!Visit(Node, Offset)) {
      return FALSE;
    }
    Offset += Node.Size();
  }
}

/// Offset of the first node of Kind, or MAX_UINTN.
UINTN FindNode(ByteView Path, NodeKind Kind);

BOOLEAN StartsWithNode(ByteView Path, NodeKind Kind);
BOOLEAN ContainsNode(ByteView Path, NodeKind Kind);

/// The last node before the end node; invalid for an empty path.
PathNode LastNode(ByteView Path);

/// Size of the path without its end node (0 for malformed paths).
UINTN PathSizeWithoutEnd(ByteView Path);

/// The bytes of an in-memory path, end node included; empty when it is not
/// well formed within MaxSize bytes.
ByteView PathBytes(CONST EFI_DEVICE_PATH_PROTOCOL *Path, UINTN MaxSize = 0x10000);

/// Partition signature match of two hard-drive nodes: equal MBR type and
/// signature type, and equal MBR (4 bytes) or GUID (16 bytes) signature.
/// The partition number is not compared.
BOOLEAN PartitionSignaturesMatch(PathNode A, PathNode B);

}  // namespace Zr

#endif
