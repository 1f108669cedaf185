/** @file
  The setup formsets: their GUIDs, the front-page classes, the message
  string list and the question ids and labels that other deliverables
  use. Read by C, C++ and the form compiler.
**/

#ifndef ZR_GUID_SETUP_FORMSETS_H_
#define ZR_GUID_SETUP_FORMSETS_H_

#define ZR_UEFI_DRIVERS_FORMSET_GUID                                                                                   \
  {                                                                                                                    \
    0x23D6D0FE, 0x1F6F, 0x4260,                                                                                        \
    {                                                                                                                  \
      0x8A, 0xE2, 0x5E, 0x97, 0xBF, 0x09, 0xB0, 0xC9                                                                   \
    }                                                                                                                  \
  }
#define ZR_ADVANCED_FORMSET_GUID                                                                                       \
  {                                                                                                                    \
    0x61F90F18, 0x922D, 0x4F5A,                                                                                        \
    {                                                                                                                  \
      0xBA, 0x21, 0x5D, 0x11, 0xED, 0x8D, 0xD1, 0xD5                                                                   \
    }                                                                                                                  \
  }
#define ZR_SECURITY_FORMSET_GUID                                                                                       \
  {                                                                                                                    \
    0xD6E5D4DD, 0x1537, 0x4680,                                                                                        \
    {                                                                                                                  \
      0xB8, 0x04, 0x67, 0x6F, 0xB7, 0xE3, 0x6D, 0xB5                                                                   \
    }                                                                                                                  \
  }
#define ZR_MAIN_FORMSET_GUID                                                                                           \
  {                                                                                                                    \
    0x4D2B0B66, 0x3C1E, 0x4115,                                                                                        \
    {                                                                                                                  \
      0xB8, 0x10, 0x30, 0xEF, 0x86, 0x69, 0xEB, 0x08                                                                   \
    }                                                                                                                  \
  }

/// Front-page classes of the platform.
#define ZR_DRIVERS_FORMSET_CLASS_GUID                                                                                  \
  {                                                                                                                    \
    0xE58809F8, 0xFBC1, 0x48E2,                                                                                        \
    {                                                                                                                  \
      0x88, 0x3A, 0xA3, 0x0F, 0xDC, 0x4B, 0x44, 0x1E                                                                   \
    }                                                                                                                  \
  }
#define ZR_SETUP_FORMSET_CLASS_GUID                                                                                    \
  {                                                                                                                    \
    0x940591D7, 0xBF74, 0x4A56,                                                                                        \
    {                                                                                                                  \
      0xAF, 0xAC, 0xF7, 0xA0, 0x2B, 0xEA, 0xE0, 0x23                                                                   \
    }                                                                                                                  \
  }

/// Class bytes of the Tiano class extension.
#define ZR_FORMSET_CLASS_MAIN         0xC1
#define ZR_FORMSET_CLASS_SECURITY     0xC2
#define ZR_FORMSET_CLASS_ADVANCED     0xC8
#define ZR_FORMSET_CLASS_UEFI_DRIVERS 0xC9

#define ZR_SETUP_MESSAGE_STRINGS_GUID                                                                                  \
  {                                                                                                                    \
    0xA0A3FEC9, 0xFE9D, 0x4CE7,                                                                                        \
    {                                                                                                                  \
      0x8D, 0xB4, 0x9C, 0x54, 0xF3, 0xF1, 0x9E, 0x5A                                                                   \
    }                                                                                                                  \
  }

/// Vendor of BornOnDate and other system information.
#define ZR_SYSTEM_INFO_VARIABLE_GUID                                                                                   \
  {                                                                                                                    \
    0x8C372886, 0xD814, 0x4E20,                                                                                        \
    {                                                                                                                  \
      0xA7, 0xC9, 0x88, 0xF1, 0xA7, 0x62, 0x95, 0xFA                                                                   \
    }                                                                                                                  \
  }

/// Labels that open and close run-time insertion areas.
#define ZR_LABEL_END                 0xFFFF
#define ZR_LABEL_USB_GROUP_FIRST     0x9519  ///< start labels 0x9519..0x951E
#define ZR_LABEL_USB_GROUP_END_FIRST 0x951F  ///< end labels 0x951F..0x9524

/// Varstore of the per-port USB questions in the Advanced formset.
#define ZR_VARSTORE_ID_EX_USB_PORT_CONFIG 0x8505

#ifndef VFRCOMPILE
#include <Uefi.h>

extern EFI_GUID gZrUefiDriversFormsetGuid;
extern EFI_GUID gZrAdvancedFormsetGuid;
extern EFI_GUID gZrSecurityFormsetGuid;
extern EFI_GUID gZrMainFormsetGuid;
extern EFI_GUID gZrSetupMessageStringsGuid;
extern EFI_GUID gZrSystemInfoVariableGuid;
#endif

#endif
