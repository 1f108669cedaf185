/** @file
  The platform's cover sensor and cover lock: a table of eight-byte slots,
  data and functions mixed.
**/

#ifndef ZR_PROTOCOL_COVER_SENSOR_H_
#define ZR_PROTOCOL_COVER_SENSOR_H_

#include <Uefi.h>

#define ZR_COVER_SENSOR_PROTOCOL_GUID                                                                                  \
  {                                                                                                                    \
    0xE7AF94CD, 0x857B, 0x49DC,                                                                                        \
    {                                                                                                                  \
      0xBD, 0xE0, 0x93, 0x58, 0x48, 0xFA, 0x7D, 0xAF                                                                   \
    }                                                                                                                  \
  }

typedef struct ZR_COVER_SENSOR_PROTOCOL ZR_COVER_SENSOR_PROTOCOL;

typedef BOOLEAN(EFIAPI *ZR_COVER_QUERY)(VOID);
typedef VOID(EFIAPI *ZR_COVER_ACTION)(VOID);
typedef VOID(EFIAPI *ZR_COVER_LOCK)(ZR_COVER_SENSOR_PROTOCOL *This);

struct ZR_COVER_SENSOR_PROTOCOL {
  UINT8 SensorPresent;  ///< slot 0: nonzero when the sensor is fitted
  UINT8 Reserved0[7];
  VOID *Reserved1;                  ///< slot 1
  ZR_COVER_QUERY IsCoverIntact;     ///< slot 2: FALSE while a removal is latched
  ZR_COVER_QUERY IsRemovalPending;  ///< slot 3: TRUE until the store has booked a removal
  ZR_COVER_ACTION RearmSensor;      ///< slot 4
  UINT8 LockPresent;                ///< slot 5: nonzero when the cover lock is fitted
  UINT8 Reserved5[7];
  VOID *Reserved6;                ///< slot 6
  ZR_COVER_QUERY QueryLockReady;  ///< slot 7: TRUE when the lock may be driven now
  ZR_COVER_ACTION UnlockCover;    ///< slot 8
  ZR_COVER_LOCK LockCover;        ///< slot 9
};

STATIC_ASSERT(sizeof(ZR_COVER_SENSOR_PROTOCOL) == 10 * sizeof(UINT64), "ten eight-byte slots");

extern EFI_GUID gZrCoverSensorProtocolGuid;

#endif
