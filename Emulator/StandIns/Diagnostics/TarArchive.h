/** @file
  Reading archives made by GNU tar (gnu, ustar and pax formats): regular
  files with their full names (ustar prefixes, GNU 'L' long names and pax
  'path' records),
  everything else stepped over.
**/

#ifndef ZR_BOARD_TAR_ARCHIVE_H_
#define ZR_BOARD_TAR_ARCHIVE_H_

#include <Zr/Cxx.h>

namespace Board::Tar {

constexpr UINTN kBlock = 512;

/// One regular file: its name (Prefix + "/" + Name when Prefix is not
/// empty; neither terminated) and its data inside the archive.
struct Member {
  const CHAR8 *Prefix;
  UINTN PrefixLength;
  const CHAR8 *Name;
  UINTN NameLength;
  UINTN DataOffset;
  UINTN Size;
};

/// Called for each regular file in archive order; an error stops the walk
/// and is returned.
using MemberSink = EFI_STATUS (*)(const Member &File, VOID *Context);

/// Walks the archive. EFI_VOLUME_CORRUPTED for a bad checksum, a size that
/// runs past the end, a missing first header or a missing end.
EFI_STATUS Walk(Zr::ByteView Archive, MemberSink Sink, VOID *Context);

}  // namespace Board::Tar

#endif
