/** @file
  The platform's file chooser used for "Boot from file".
**/

#ifndef ZR_PROTOCOL_FILE_CHOOSER_H_
#define ZR_PROTOCOL_FILE_CHOOSER_H_

#include <Uefi.h>
#include <Protocol/DevicePath.h>

#define ZR_FILE_CHOOSER_PROTOCOL_GUID                                                                                  \
  {                                                                                                                    \
    0x13CE2DB5, 0x7821, 0x43DB,                                                                                        \
    {                                                                                                                  \
      0xA6, 0x1C, 0x7C, 0xA9, 0x30, 0xDD, 0x1D, 0x63                                                                   \
    }                                                                                                                  \
  }

/// The file-name extensions that the chooser offers.
typedef struct {
  CHAR16 **Extensions;
  UINTN Count;
} ZR_FILE_CHOOSER_FILTER;

/// On success FileName and FilePath are pool buffers that the caller frees;
/// FilePath is the full device path of the chosen file.
typedef EFI_STATUS(EFIAPI *ZR_CHOOSE_FILE)(ZR_FILE_CHOOSER_FILTER *Filter, CHAR16 **FileName,
                                           EFI_DEVICE_PATH_PROTOCOL **FilePath);

typedef struct {
  ZR_CHOOSE_FILE ChooseFile;  ///< slot 0
} ZR_FILE_CHOOSER_PROTOCOL;

extern EFI_GUID gZrFileChooserProtocolGuid;

#endif
