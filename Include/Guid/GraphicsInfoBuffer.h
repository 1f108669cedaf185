/** @file
  The graphics information buffer: what the graphics driver learns about the
  internal panel and the primary controller, kept in ACPI NVS memory for the
  platform's ACPI code ('ZRGF') and for other drivers (GraphicsInfoProtocol,
  whose interface is the buffer itself). Little-endian; unlisted bytes are 0.
**/

#ifndef ZR_GUID_GRAPHICS_INFO_BUFFER_H_
#define ZR_GUID_GRAPHICS_INFO_BUFFER_H_

#include <Uefi.h>

#define ZR_GRAPHICS_INFO_PROTOCOL_GUID                                                                                 \
  {                                                                                                                    \
    0xB76A4528, 0xDD59, 0x47B3,                                                                                        \
    {                                                                                                                  \
      0x81, 0x77, 0xBB, 0xE9, 0xFD, 0xB5, 0x9B, 0x07                                                                   \
    }                                                                                                                  \
  }

#define ZR_GRAPHICS_INFO_SIGNATURE   SIGNATURE_32('Z', 'R', 'G', 'F')
#define ZR_GRAPHICS_INFO_BUFFER_SIZE 657
#define ZR_PANEL_COARSE_POINTS       11
#define ZR_PANEL_FINE_POINTS         21

/// Primary controller kinds.
#define ZR_PRIMARY_CONTROLLER_INTEL 0  ///< Intel host, Intel's controller
#define ZR_PRIMARY_CONTROLLER_OTHER 1  ///< another controller (or one on bus 0)
#define ZR_PRIMARY_CONTROLLER_NONE  2  ///< non-Intel host without one on bus 0

/// InputFlags.
#define ZR_PANEL_INPUT_DEEP_COLOR BIT0  ///< 10 or more bits per colour (EDID 1.4)
#define ZR_PANEL_INPUT_DIGITAL    BIT1

#pragma pack(push, 1)

/// Written after a successful EDID read.
typedef struct {
  UINT32 PanelId;                            ///< EDID bytes 8..11: manufacturer id and product code
  UINT8 HorizontalSizeCm;                    ///< EDID byte 21
  UINT8 VerticalSizeCm;                      ///< EDID byte 22
  UINT8 CoarsePointCount;                    ///< 11
  UINT8 FinePointCount;                      ///< 21
  UINT8 LevelIndex[ZR_PANEL_COARSE_POINTS];  ///< 0, 2, ..., 20
  UINT8 FixedValue100;
  UINT8 FixedValue50;
  UINT8 PercentTable[ZR_PANEL_FINE_POINTS];  ///< 0, 5, ..., 100
  UINT8 Reserved42[4];
  UINT8 DutyTable[ZR_PANEL_FINE_POINTS];  ///< backlight duty 0..255
  UINT8 Reserved67[4];
  UINT16 LuminanceTable[ZR_PANEL_FINE_POINTS];  ///< cd/m2
  UINT8 Reserved113[8];
  UINT16 CurveSlope;      ///< bit 15 set: negative
  UINT16 CurveIntercept;  ///< intercept / 1000
  UINT8 InputFlags;
  UINT8 PanelDutyCurve[ZR_PANEL_COARSE_POINTS];
  UINT16 SecondaryDutyPermille[ZR_PANEL_COARSE_POINTS];  ///< 0x00FF each when absent
} ZR_PANEL_RECORD;

typedef struct {
  UINT8 Edid[256];
  ZR_PANEL_RECORD PanelRecord;
  UINT8 Reserved415[18];
  UINT8 BrightnessLevelIndex;  ///< 0..10 into LevelIndex; never written by the graphics driver
  UINT8 PrimaryControllerKind;
  UINT8 Reserved435;
  UINT32 EdidSize;  ///< valid EDID bytes, 0 when none was read
  UINT8 Reserved440[180];
  UINT8 PanelFlagSdc4145;
  UINT8 Reserved621;
  UINT8 GraphicsPcdFlag;
  UINT8 PanelFlagLgd0661;
  UINT8 Reserved624[33];
} ZR_GRAPHICS_INFO_BUFFER;

#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_PANEL_RECORD) == 159, "panel record");
STATIC_ASSERT(sizeof(ZR_GRAPHICS_INFO_BUFFER) == ZR_GRAPHICS_INFO_BUFFER_SIZE, "graphics information buffer");
STATIC_ASSERT(OFFSET_OF(ZR_GRAPHICS_INFO_BUFFER, PanelRecord) == 256, "panel record at 256");
STATIC_ASSERT(OFFSET_OF(ZR_GRAPHICS_INFO_BUFFER, PanelRecord.CurveSlope) == 377, "curve slope at 377");
STATIC_ASSERT(OFFSET_OF(ZR_GRAPHICS_INFO_BUFFER, PanelRecord.SecondaryDutyPermille) == 393, "secondary duty at 393");
STATIC_ASSERT(OFFSET_OF(ZR_GRAPHICS_INFO_BUFFER, BrightnessLevelIndex) == 433, "brightness index at 433");
STATIC_ASSERT(OFFSET_OF(ZR_GRAPHICS_INFO_BUFFER, EdidSize) == 436, "EDID size at 436");
STATIC_ASSERT(OFFSET_OF(ZR_GRAPHICS_INFO_BUFFER, PanelFlagSdc4145) == 620, "panel flag at 620");
STATIC_ASSERT(OFFSET_OF(ZR_GRAPHICS_INFO_BUFFER, PanelFlagLgd0661) == 623, "panel flag at 623");

extern EFI_GUID gZrGraphicsInfoProtocolGuid;

#endif
