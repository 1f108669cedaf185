/** @file
  The platform's network client: file downloads and uploads over HTTP and
  FTP, client options and the texts of its result codes.

  Members 0 to 1 take no This; members 2 and up take This first.
**/

#ifndef ZR_PROTOCOL_NETWORK_CLIENT_H_
#define ZR_PROTOCOL_NETWORK_CLIENT_H_

#include <Uefi.h>

#define ZR_NETWORK_CLIENT_PROTOCOL_GUID                                                                                \
  {                                                                                                                    \
    0x53CBAB05, 0xDEE2, 0x47AB,                                                                                        \
    {                                                                                                                  \
      0xAA, 0x57, 0xA8, 0xC8, 0x5A, 0xE8, 0x0D, 0x60                                                                   \
    }                                                                                                                  \
  }

typedef struct ZR_NETWORK_CLIENT_PROTOCOL ZR_NETWORK_CLIENT_PROTOCOL;

/// Client options. Option 6 tells where an upload goes: TRUE sends to the URL
/// itself, which takes the remote name; FALSE: the URL names the file.
#define ZR_NET_OPTION_RETRIES        3   ///< UINT64 *: attempts of a transfer.
#define ZR_NET_OPTION_EXPECTED_SIZE  4   ///< UINT64 *: expected size of the next download.
#define ZR_NET_OPTION_UPLOAD_TO_URL  6   ///< BOOLEAN *
#define ZR_NET_OPTION_DNS_SERVERS    7   ///< CHAR8 *: "a.b.c.d" or "a.b.c.d,e.f.g.h".
#define ZR_NET_OPTION_CONNECT_TRIES  11  ///< UINT16 *
#define ZR_NET_OPTION_TIMEOUT        12  ///< UINT16 *: seconds.
#define ZR_NET_OPTION_DNS_FROM_SETUP 19  ///< UINT8 *: nonzero leaves option 7 alone.
#define ZR_NET_OPTION_STATIC_ADDRESS 20  ///< CHAR8 **: dotted decimal, optional "/prefix".
#define ZR_NET_OPTION_STATIC_MASK    21  ///< CHAR8 **
#define ZR_NET_OPTION_STATIC_GATEWAY 22  ///< CHAR8 **
#define ZR_NET_OPTION_STATIC_ENABLE  23  ///< UINT8 *: 1 static addressing, 0 DHCP.

/// Result codes of the network family start with this prefix.
#define ZR_NET_STATUS_PREFIX 0xC000000000010000ULL

/// Called while a transfer runs.
typedef EFI_STATUS(EFIAPI *ZR_TRANSFER_PROGRESS)(UINT64 Total, UINT64 Done);

/// The client's text for one of its result codes, as a pool string.
typedef EFI_STATUS(EFIAPI *ZR_NET_GET_ERROR_TEXT)(EFI_STATUS Code, CHAR16 **Text);

typedef EFI_STATUS(EFIAPI *ZR_NET_RESERVED)(VOID);

/// Fetches Url into a pool buffer that the caller frees. Size in: expected
/// size (0: any); out: bytes received.
typedef EFI_STATUS(EFIAPI *ZR_NET_DOWNLOAD_FILE)(ZR_NETWORK_CLIENT_PROTOCOL *This, CHAR8 *Url, VOID **Buffer,
                                                 UINTN *Size, ZR_TRANSFER_PROGRESS Progress);

/// Sends Size bytes of Data as RemoteName to Url (see option 6): over HTTP a
/// form upload (POST) to the URL or a PUT of the URL; over FTP a STOR into the
/// URL's directory or of the URL's path.
typedef EFI_STATUS(EFIAPI *ZR_NET_UPLOAD_FILE)(ZR_NETWORK_CLIENT_PROTOCOL *This, CHAR8 *RemoteName, CHAR8 *Url,
                                               VOID *Data, UINTN Size, ZR_TRANSFER_PROGRESS Progress);

typedef EFI_STATUS(EFIAPI *ZR_NET_SET_CLIENT_OPTION)(ZR_NETWORK_CLIENT_PROTOCOL *This, UINTN Option, VOID *Value);

/// EFI_NOT_FOUND when the option is unset. String options come back as pool
/// strings that the caller frees.
typedef EFI_STATUS(EFIAPI *ZR_NET_GET_CLIENT_OPTION)(ZR_NETWORK_CLIENT_PROTOCOL *This, UINTN Option, VOID *Value);

typedef EFI_STATUS(EFIAPI *ZR_NET_RESERVED_THIS)(ZR_NETWORK_CLIENT_PROTOCOL *This);

struct ZR_NETWORK_CLIENT_PROTOCOL {
  ZR_NET_GET_ERROR_TEXT GetNetworkErrorText;  ///< slot 0
  ZR_NET_RESERVED Reserved1;                  ///< slot 1
  ZR_NET_DOWNLOAD_FILE DownloadFile;          ///< slot 2
  ZR_NET_UPLOAD_FILE UploadFile;              ///< slot 3
  ZR_NET_RESERVED_THIS Reserved4;             ///< slot 4
  ZR_NET_RESERVED_THIS Reserved5;             ///< slot 5
  ZR_NET_SET_CLIENT_OPTION SetClientOption;   ///< slot 6
  ZR_NET_GET_CLIENT_OPTION GetClientOption;   ///< slot 7
};

extern EFI_GUID gZrNetworkClientProtocolGuid;

#endif
