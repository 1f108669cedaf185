/** @file
  PCH GPIO pads of the PCH-LP and PCH-H packages: pad configuration, ownership
  and the pad-configuration lock registers.

  A pad id is chip id << 24 | group index << 16 | pad number; a group id is
  the pad id shifted right by 16.
**/

#ifndef ZR_GPIO_PAD_ACCESS_LIB_H_
#define ZR_GPIO_PAD_ACCESS_LIB_H_

#include <Uefi.h>

#define ZR_PCH_SERIES_H       1
#define ZR_PCH_SERIES_LP      2
#define ZR_PCH_SERIES_UNKNOWN 0xFF

#define ZR_GPIO_CHIP_PCH_H  3
#define ZR_GPIO_CHIP_PCH_LP 4

#define ZR_GPIO_NO_REGISTER 0xFFFF

/// PCIe ECAM registers (bus 0) used by the library.
#define ZR_PCH_LPC_DEVICE_ID_ADDRESS 0xF00F8002u  ///< 00:1F.0 device id
#define ZR_PCH_P2SB_CONFIG_BASE      0xF00F9000u  ///< 00:1F.1
#define ZR_P2SB_SBIADDR              0xD0
#define ZR_P2SB_SBIDATA              0xD4
#define ZR_P2SB_SBISTAT              0xD8
#define ZR_P2SB_SBIRID               0xDA
#define ZR_P2SB_SBIEXTADDR           0xDC
#define ZR_P2SB_SBISTAT_BUSY         BIT0
#define ZR_P2SB_SBISTAT_RESPONSE     (BIT1 | BIT2)
#define ZR_P2SB_POLL_LIMIT           0x0FFFFFFFu
#define ZR_P2SB_OPCODE_GPIO_LOCK     0x13

/// Private configuration window.
#define ZR_PCH_PCR_BASE                       0xFD000000u
#define ZR_PCH_PCR_ADDRESS(Community, Offset) (ZR_PCH_PCR_BASE | ((UINT32)(Community) << 16) | (UINT16)(Offset))

/// Pad DW0 bits.
#define ZR_GPIO_DW0_TX_STATE BIT0
#define ZR_GPIO_DW0_RX_STATE BIT1
#define ZR_GPIO_DW0_TX_DIS   BIT8
#define ZR_GPIO_DW0_RX_DIS   BIT9
#define ZR_GPIO_DW0_PMODE    (BIT10 | BIT11 | BIT12)

typedef UINT32 ZR_GPIO_PAD_ID;

typedef enum {
  ZrGpioHostSwOwn = 0,
  ZrGpioGpiGpeEn = 1,
  ZrGpioGpiGpeSts = 2,
  ZrGpioGpiSmiEn = 3,
  ZrGpioGpiSmiSts = 4,
  ZrGpioGpiNmiEn = 5,
  ZrGpioPadCfgLock = 6,
  ZrGpioPadCfgLockTx = 7,
} ZR_GPIO_REGISTER_KIND;

/// One GPIO group: its community and register offsets (0xFFFF: absent).
typedef struct {
  UINT8 Community;
  UINT16 PadOwn;
  UINT16 HostSwOwn;
  UINT16 GpiIs;
  UINT16 GpiIe;
  UINT16 GpiGpeSts;
  UINT16 GpiGpeEn;
  UINT16 GpiSmiSts;
  UINT16 GpiSmiEn;
  UINT16 GpiNmiSts;
  UINT16 GpiNmiEn;
  UINT16 PadCfgLock;
  UINT16 PadCfgLockTx;
  UINT16 PadCfg;
  UINT16 PadCount;
} ZR_GPIO_GROUP_ENTRY;

STATIC_ASSERT(sizeof(ZR_GPIO_GROUP_ENTRY) == 30, "15 16-bit slots");

#ifdef __cplusplus
extern "C" {
#endif

UINT8 EFIAPI DetectPchSeries(VOID);
CONST ZR_GPIO_GROUP_ENTRY *EFIAPI GetGpioGroupTable(UINT32 *Count);
BOOLEAN EFIAPI IsGpioPadValid(ZR_GPIO_PAD_ID Pad);
BOOLEAN EFIAPI IsGpioGroupDwValid(UINT32 GroupId, UINT32 DwIndex);
UINT32 EFIAPI ReadGpioPadDw0(ZR_GPIO_PAD_ID Pad);
EFI_STATUS EFIAPI GetGpioPadOwner(ZR_GPIO_PAD_ID Pad, UINT32 *Owner);
VOID EFIAPI ReadGpioGroupRegister(ZR_GPIO_REGISTER_KIND Kind, UINT8 GroupIndex, UINT32 DwIndex, UINT32 *Value);
EFI_STATUS EFIAPI ReadGpioPadCfgLock(UINT32 GroupId, UINT32 DwIndex, UINT32 *Value);
EFI_STATUS EFIAPI ReadGpioPadCfgLockTx(UINT32 GroupId, UINT32 DwIndex, UINT32 *Value);
EFI_STATUS EFIAPI ModifyGpioLockRegister(ZR_GPIO_REGISTER_KIND Kind, UINT32 GroupId, UINT32 DwIndex, UINT32 AndMask,
                                         UINT32 OrMask);
EFI_STATUS EFIAPI UnlockGpioPadCfg(UINT32 GroupId, UINT32 DwIndex, UINT32 Mask);
EFI_STATUS EFIAPI LockGpioPadCfg(UINT32 GroupId, UINT32 DwIndex, UINT32 Mask);
EFI_STATUS EFIAPI UnlockGpioPadCfgTx(UINT32 GroupId, UINT32 DwIndex, UINT32 Mask);
EFI_STATUS EFIAPI LockGpioPadCfgTx(UINT32 GroupId, UINT32 DwIndex, UINT32 Mask);
VOID EFIAPI ModifyGpioPadDw0(ZR_GPIO_PAD_ID Pad, UINT32 AndMask, UINT32 OrMask);
EFI_STATUS EFIAPI SetGpioPadMode(ZR_GPIO_PAD_ID Pad, UINT32 Mode);
EFI_STATUS EFIAPI GetGpioInputValue(ZR_GPIO_PAD_ID Pad, UINT8 *Value);
ZR_GPIO_PAD_ID EFIAPI GetBoardStrapPadId(VOID);
EFI_STATUS EFIAPI ConfigureBoardStrapPadAsInput(VOID);

/// The pad id of a group index and pad number on this PCH series.
ZR_GPIO_PAD_ID EFIAPI GpioPadId(UINT32 GroupIndex, UINT32 PadNumber);

/// ConfigureBoardStrapPadAsInput for any pad: RX enabled, TX disabled.
EFI_STATUS EFIAPI ConfigureGpioPadAsInput(ZR_GPIO_PAD_ID Pad);

EFI_STATUS EFIAPI WritePchSidebandRegister(UINT8 PortId, UINT32 Offset, UINT32 *Data, UINT8 *Response, UINT8 Opcode);

#ifdef __cplusplus
}
#endif

#endif
