/** @file
  The platform's form-save service: saves the browser's changes on
  request of a setup question and says whether to restart.

  SaveChanges takes This; SaveChangesForRestart takes nothing.
**/

#ifndef ZR_PROTOCOL_FORM_SAVE_H_
#define ZR_PROTOCOL_FORM_SAVE_H_

#include <Uefi.h>

#define ZR_FORM_SAVE_PROTOCOL_GUID                                                                                     \
  {                                                                                                                    \
    0x6CA54068, 0x7482, 0x4AD6,                                                                                        \
    {                                                                                                                  \
      0xA4, 0x57, 0x54, 0x2D, 0x32, 0x7B, 0x48, 0x37                                                                   \
    }                                                                                                                  \
  }

typedef struct ZR_FORM_SAVE_PROTOCOL ZR_FORM_SAVE_PROTOCOL;

/// TRUE: the changes were saved and the system is to restart.
typedef BOOLEAN(EFIAPI *ZR_SAVE_CHANGES)(ZR_FORM_SAVE_PROTOCOL *This);
typedef BOOLEAN(EFIAPI *ZR_SAVE_CHANGES_FOR_RESTART)(VOID);

struct ZR_FORM_SAVE_PROTOCOL {
  ZR_SAVE_CHANGES SaveChanges;
  ZR_SAVE_CHANGES_FOR_RESTART SaveChangesForRestart;
};

extern EFI_GUID gZrFormSaveProtocolGuid;

#endif
