/** @file
  The error signal before memory: the PEI twin of the board data driver's
  error signal protocol.
**/

#ifndef ZR_PPI_ERROR_SIGNAL_H_
#define ZR_PPI_ERROR_SIGNAL_H_

#include <Protocol/ErrorSignal.h>

#define ZR_ERROR_SIGNAL_PPI_GUID                                                                                       \
  {                                                                                                                    \
    0x23DA7149, 0x1FAD, 0x4B72,                                                                                        \
    {                                                                                                                  \
      0x91, 0x94, 0xAA, 0x73, 0x00, 0xBB, 0x28, 0x78                                                                   \
    }                                                                                                                  \
  }

typedef struct {
  ZR_SIGNAL_ERROR_CODE SignalErrorCode;
} ZR_ERROR_SIGNAL_PPI;

extern EFI_GUID gZrErrorSignalPpiGuid;

#endif
