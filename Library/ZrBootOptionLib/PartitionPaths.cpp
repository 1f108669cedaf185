/** @file
  Hard-drive short-form paths and the HDDP cache of resolved partitions.
**/

#include <Zr/DevicePathNodes.h>
#include "PathInstances.h"
#include "Variables.h"

extern "C" {
#include <Guid/HdBootDevicePathVariable.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZrBootOptionLib.h>
#include <Protocol/BlockIo.h>
}

namespace {

using Zr::ByteView;

constexpr UINTN kMaxCachedPartitions = 12;

// The cache is shared with the platform's boot manager, which writes it
// NV+BS; one attribute set keeps every write acceptable to the variable store.
constexpr UINT32 kHddpAttributes = Zr::kNvBs;

/// Instance (without its end node) followed by the nodes after the short
/// form's hard-drive node (end node included).
EFI_DEVICE_PATH_PROTOCOL *JoinPath(ByteView Instance, ByteView Rest)
{
  Zr::PoolPtr<UINT8> Out = Zr::AllocateZeroed<UINT8>(Instance.Size() + Rest.Size());
  if (Out) {
    CopyMem(Out.Get(), Instance.Data(), Instance.Size());
    CopyMem(Out.Get() + Instance.Size(), Rest.Data(), Rest.Size());
  }
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Out.Release());
}

VOID WriteCache(ByteView Cache)
{
  gRT->SetVariable(MutableText(u"HDDP"_c16), &gHdBootDevicePathVariablGuid, kHddpAttributes, Cache.Size(),
                   const_cast<UINT8 *>(Cache.Data()));
}

/// The first cached partition that matches and connects, moved to the front.
EFI_DEVICE_PATH_PROTOCOL *ResolveFromCache(ByteView Cache, Zr::PathNode HardDrive, ByteView Rest)
{
  EFI_DEVICE_PATH_PROTOCOL *Result = nullptr;
  UINTN Position = 0;
  Zr::ForEachInstance(Cache, [&](ByteView Instance) {
    Zr::PoolPtr<UINT8> Path = Zr::ClosedPath(Instance);
    auto *Candidate = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Path.Get());
    if (Path && MatchPartitionNode(Candidate, HardDrive.Protocol()) && !EFI_ERROR(ConnectDevicePath(Candidate))) {
      DEBUG((DEBUG_INFO, "ZrBootOptionLib: partition resolved from HDDP instance %u\n", Position));
      Result = JoinPath(Instance, Rest);
      if ((Result != nullptr) && (Position != 0)) {
        UINTN Size = 0;
        Zr::PoolPtr<UINT8> Reordered = Zr::PrependInstance(Instance, Cache, MAX_UINTN, &Size);
        if (Reordered) {
          WriteCache(ByteView(Reordered.Get(), Size));
        }
      }
      return FALSE;
    }
    Position++;
    return TRUE;
  });
  return Result;
}

/// Connects everything and takes the first partition whose signature matches.
EFI_DEVICE_PATH_PROTOCOL *ResolveBySearch(ByteView Cache, Zr::PathNode HardDrive, ByteView Rest)
{
  DEBUG((DEBUG_INFO, "ZrBootOptionLib: partition not cached, connecting all controllers\n"));
  ConnectAllControllers();
  UINTN Count = 0;
  Zr::PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiBlockIoProtocolGuid, nullptr, &Count, Handles.Slot()))) {
    return nullptr;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    EFI_DEVICE_PATH_PROTOCOL *BlockIoPath = DevicePathFromHandle(Handles[Index]);
    ByteView Bytes = Zr::PathBytes(BlockIoPath);
    if (Bytes.Empty() || !MatchPartitionNode(BlockIoPath, HardDrive.Protocol())) {
      continue;
    }
    ByteView Partition = Bytes.Sub(0, Zr::PathSizeWithoutEnd(Bytes));
    UINTN Size = 0;
    Zr::PoolPtr<UINT8> Updated = Zr::PrependInstance(Partition, Cache, kMaxCachedPartitions, &Size);
    if (Updated) {
      WriteCache(ByteView(Updated.Get(), Size));
    }
    return JoinPath(Partition, Rest);
  }
  return nullptr;
}

}  // namespace

extern "C" BOOLEAN EFIAPI MatchPartitionNode(CONST EFI_DEVICE_PATH_PROTOCOL *BlockIoPath,
                                             CONST EFI_DEVICE_PATH_PROTOCOL *HardDriveNode)
{
  ByteView Path = Zr::PathBytes(BlockIoPath);
  UINTN Offset = Zr::FindNode(Path, Zr::kHardDriveNode);
  if ((Offset == MAX_UINTN) || (HardDriveNode == nullptr)) {
    return FALSE;
  }
  ByteView NodeBytes(reinterpret_cast<CONST UINT8 *>(HardDriveNode), DevicePathNodeLength(HardDriveNode));
  return Zr::PartitionSignaturesMatch(Zr::NodeAt(Path, Offset), Zr::NodeAt(NodeBytes, 0));
}

extern "C" EFI_DEVICE_PATH_PROTOCOL *EFIAPI ExpandPartitionPath(CONST EFI_DEVICE_PATH_PROTOCOL *ShortForm)
{
  ByteView Short = Zr::PathBytes(ShortForm);
  Zr::PathNode HardDrive = Zr::NodeAt(Short, 0);
  if (!HardDrive.Is(Zr::kHardDriveNode)) {
    return nullptr;
  }
  ByteView Rest = Short.From(HardDrive.Size());

  UINTN CacheSize = 0;
  Zr::PoolPtr<UINT8> Cache = Zr::ReadVariable(u"HDDP"_c16, &gHdBootDevicePathVariablGuid, &CacheSize);
  if (Cache && !Zr::IsWellFormedMultiInstance(ByteView(Cache.Get(), CacheSize))) {
    DEBUG((DEBUG_WARN, "ZrBootOptionLib: HDDP is malformed, deleted\n"));
    Zr::DeleteVariable(u"HDDP"_c16, &gHdBootDevicePathVariablGuid);
    Cache.Reset();
    CacheSize = 0;
  }
  ByteView CacheBytes(Cache.Get(), CacheSize);
  EFI_DEVICE_PATH_PROTOCOL *Result = ResolveFromCache(CacheBytes, HardDrive, Rest);
  return (Result != nullptr) ? Result : ResolveBySearch(CacheBytes, HardDrive, Rest);
}

extern "C" EFI_DEVICE_PATH_PROTOCOL *EFIAPI ExpandHardDrivePath(CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath)
{
  ByteView Path = Zr::PathBytes(DevicePath);
  if (!Zr::StartsWithNode(Path, Zr::kHardDriveNode)) {
    return nullptr;
  }
  Zr::PoolPtr<UINT8> Copy(static_cast<UINT8 *>(AllocateCopyPool(Path.Size(), Path.Data())));
  return Copy ? ExpandPartitionPath(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Copy.Get())) : nullptr;
}

extern "C" EFI_DEVICE_PATH_PROTOCOL *EFIAPI DeletePartitionInstance(CONST EFI_DEVICE_PATH_PROTOCOL *MultiInstance,
                                                                    CONST EFI_DEVICE_PATH_PROTOCOL *Single)
{
  if ((MultiInstance == nullptr) || (Single == nullptr)) {
    return nullptr;
  }
  ByteView Multi(reinterpret_cast<CONST UINT8 *>(MultiInstance), GetDevicePathSize(MultiInstance));
  ByteView One = Zr::PathBytes(Single);
  UINTN Size = 0;
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(
    Zr::WithoutInstance(Multi, One.Sub(0, Zr::PathSizeWithoutEnd(One)), &Size).Release());
}

extern "C" BOOLEAN EFIAPI PathContainsInstance(CONST EFI_DEVICE_PATH_PROTOCOL *MultiInstance,
                                               CONST EFI_DEVICE_PATH_PROTOCOL *Single)
{
  if ((MultiInstance == nullptr) || (Single == nullptr)) {
    return FALSE;
  }
  ByteView Multi(reinterpret_cast<CONST UINT8 *>(MultiInstance), GetDevicePathSize(MultiInstance));
  ByteView One = Zr::PathBytes(Single);
  return Zr::ContainsInstancePrefix(Multi, One.Sub(0, Zr::PathSizeWithoutEnd(One)));
}
