/** @file
  Called by the platform's scan of factory feature codes: Begin, then Check
  for each code, then End.
**/

#ifndef ZR_PROTOCOL_FEATURE_CODE_HANDLER_H_
#define ZR_PROTOCOL_FEATURE_CODE_HANDLER_H_

#include <Uefi.h>

#define ZR_FEATURE_CODE_HANDLER_PROTOCOL_GUID                                                                          \
  {                                                                                                                    \
    0x67401556, 0x6254, 0x4E81,                                                                                        \
    {                                                                                                                  \
      0x98, 0xDD, 0x62, 0x08, 0x22, 0x31, 0x87, 0x13                                                                   \
    }                                                                                                                  \
  }

typedef EFI_STATUS(EFIAPI *ZR_FEATURE_CODES_BRACKET)(VOID);
typedef EFI_STATUS(EFIAPI *ZR_CHECK_FEATURE_CODE)(CHAR16 *Code);

typedef struct {
  ZR_FEATURE_CODES_BRACKET BeginFeatureCodes;
  ZR_CHECK_FEATURE_CODE CheckFeatureCode;
  ZR_FEATURE_CODES_BRACKET EndFeatureCodes;
} ZR_FEATURE_CODE_HANDLER_PROTOCOL;

STATIC_ASSERT(sizeof(ZR_FEATURE_CODE_HANDLER_PROTOCOL) == 3 * sizeof(VOID *), "feature code handler");

extern EFI_GUID gZrFeatureCodeHandlerProtocolGuid;

#endif
