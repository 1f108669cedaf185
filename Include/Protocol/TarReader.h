/** @file
  The platform's TAR reader: the regular files of an archive as a list.
**/

#ifndef ZR_PROTOCOL_TAR_READER_H_
#define ZR_PROTOCOL_TAR_READER_H_

#include <Uefi.h>
#include <Protocol/RemoteDiagnostics.h>

#define ZR_TAR_READER_PROTOCOL_GUID                                                                                    \
  {                                                                                                                    \
    0xE30D07AC, 0x1B59, 0x43D8,                                                                                        \
    {                                                                                                                  \
      0x98, 0x42, 0x92, 0x48, 0xE4, 0x76, 0x20, 0x65                                                                   \
    }                                                                                                                  \
  }

/// One file of the archive. Entry, Name and Data are separate pool blocks
/// that the receiver frees.
typedef struct {
  UINT64 Reserved;
  CHAR8 *Name;  ///< path inside the archive, '/' separated, NUL-terminated
  VOID *Data;
  UINTN Size;
  LIST_ENTRY Link;
} ZR_TAR_ENTRY;

#define ZR_TAR_ENTRY_FROM_LINK(Node) BASE_CR(Node, ZR_TAR_ENTRY, Link)

typedef struct ZR_TAR_READER_PROTOCOL ZR_TAR_READER_PROTOCOL;

typedef EFI_STATUS(EFIAPI *ZR_TAR_RESERVED)(ZR_TAR_READER_PROTOCOL *This);

/// Initialises List and appends the archive's files in archive order.
/// ZR_DIAG_STATUS_NOT_TAR (nothing appended) for what is not a TAR archive.
typedef EFI_STATUS(EFIAPI *ZR_UNPACK_TAR)(ZR_TAR_READER_PROTOCOL *This, VOID *Data, UINTN Size, LIST_ENTRY *List,
                                          ZR_DIAG_PROGRESS Progress);

struct ZR_TAR_READER_PROTOCOL {
  ZR_TAR_RESERVED Reserved0;  ///< slot 0
  ZR_UNPACK_TAR UnpackTar;    ///< slot 1
};

extern EFI_GUID gZrTarReaderProtocolGuid;

#endif
