/** @file
  The remote diagnostics service: the diagnostics version and one run of
  download, verified start and log upload.
**/

#ifndef ZR_PROTOCOL_REMOTE_DIAGNOSTICS_H_
#define ZR_PROTOCOL_REMOTE_DIAGNOSTICS_H_

#include <Uefi.h>

#define ZR_REMOTE_DIAGNOSTICS_PROTOCOL_GUID                                                                            \
  {                                                                                                                    \
    0x68F8E61B, 0x3E94, 0x487F,                                                                                        \
    {                                                                                                                  \
      0x86, 0x83, 0xEF, 0x37, 0x3B, 0xF2, 0xD4, 0xBB                                                                   \
    }                                                                                                                  \
  }

/// Result codes of the remote diagnostics.
#define ZR_DIAG_STATUS_NOT_EFI_APP      0xC200000000000001ULL
#define ZR_DIAG_STATUS_NOT_SIGNED       0xC200000000000002ULL
#define ZR_DIAG_STATUS_BAD_SIGNATURE    0xC200000000000003ULL
#define ZR_DIAG_STATUS_NO_TEST_CONFIG   0xC200000000000004ULL
#define ZR_DIAG_STATUS_NO_LOGS          0xC200000000000005ULL
#define ZR_DIAG_STATUS_NO_MAIL_ADDRESS  0xC200000000000006ULL
#define ZR_DIAG_STATUS_NOT_TAR          0xC200000000000007ULL
#define ZR_DIAG_STATUS_NO_FTP_LOGIN     0xC200000000000008ULL
#define ZR_DIAG_STATUS_CANCELLED        0xC200000000000009ULL
#define ZR_DIAG_STATUS_BAD_DOWNLOAD_URL 0xC20000000000000AULL
#define ZR_DIAG_STATUS_BAD_UPLOAD_URL   0xC20000000000000BULL

/// The family bits of the codes above.
#define ZR_DIAG_STATUS_FAMILY 0xC200000000000000ULL

typedef struct ZR_REMOTE_DIAGNOSTICS_PROTOCOL ZR_REMOTE_DIAGNOSTICS_PROTOCOL;

/// Progress of a download, an extraction or an upload.
typedef EFI_STATUS(EFIAPI *ZR_DIAG_PROGRESS)(UINTN Total, UINTN Done, VOID *Reserved1, VOID *Reserved2);

/// A new ASCII version text that the caller frees.
typedef EFI_STATUS(EFIAPI *ZR_GET_DIAGNOSTICS_VERSION)(ZR_REMOTE_DIAGNOSTICS_PROTOCOL *This, CHAR8 **Version);

typedef EFI_STATUS(EFIAPI *ZR_EXECUTE_DIAGNOSTICS)(ZR_REMOTE_DIAGNOSTICS_PROTOCOL *This, BOOLEAN UploadLogs,
                                                   ZR_DIAG_PROGRESS UploadProgress, ZR_DIAG_PROGRESS ExtractProgress,
                                                   ZR_DIAG_PROGRESS DownloadProgress);

struct ZR_REMOTE_DIAGNOSTICS_PROTOCOL {
  ZR_GET_DIAGNOSTICS_VERSION GetDiagnosticsVersion;  ///< slot 0
  ZR_EXECUTE_DIAGNOSTICS ExecuteDiagnostics;         ///< slot 1
};

extern EFI_GUID gZrRemoteDiagnosticsProtocolGuid;

#endif
