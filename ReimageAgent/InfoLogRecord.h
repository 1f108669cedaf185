/** @file
  Edits of OsRecoveryInfoLog as it is stored. The variable is created by the
  operating system's side and may be shorter than the record: an edit works
  on a zero-padded copy and only the stored bytes go back.
**/

#ifndef REIMAGE_AGENT_INFO_LOG_RECORD_H_
#define REIMAGE_AGENT_INFO_LOG_RECORD_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/OsRecoveryVariables.h>
}

namespace Recovery {

/// Applies Change to the record that Stored holds; bytes beyond Stored are
/// read as zero and never written.
template <typename Change>
VOID EditInfoLog(Zr::MutableByteView Stored, Change Edit)
{
  ZR_OS_RECOVERY_INFO_LOG Record = {};
  auto *Bytes = reinterpret_cast<UINT8 *>(&Record);
  UINTN Kept = (Stored.Size() < sizeof(Record)) ? Stored.Size() : sizeof(Record);
  for (UINTN Index = 0; Index < Kept; Index++) {
    Bytes[Index] = Stored[Index];
  }
  Edit(Record);
  for (UINTN Index = 0; Index < Kept; Index++) {
    Stored[Index] = Bytes[Index];
  }
}

/// One kept manifest for the log, best first.
struct LoggedManifest {
  UINT16 AgentVersion;
  UINT32 Source;
};

/// Count and the (version, source) pairs of at most four manifests.
inline VOID SetManifestList(ZR_OS_RECOVERY_INFO_LOG &Record, Zr::Span<CONST LoggedManifest> Manifests)
{
  UINTN Count = (Manifests.Size() < ZR_OS_RECOVERY_MAX_MANIFESTS) ? Manifests.Size() : ZR_OS_RECOVERY_MAX_MANIFESTS;
  Record.Count = static_cast<UINT8>(Count);
  for (UINTN Index = 0; Index < Count; Index++) {
    Record.Manifest[Index].AgentVersion = Manifests[Index].AgentVersion;
    Record.Manifest[Index].Source = Manifests[Index].Source;
  }
}

}  // namespace Recovery

#endif
