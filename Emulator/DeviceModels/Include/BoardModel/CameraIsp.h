/** @file
  The integrated camera's ISP as its USB video-class extension unit shows
  it: ISP registers, the SPI engine, and a NOR flash that only clears bits
  when programmed, erases by 4 KB sector and ignores both while its status
  register protects it. Plain C++ over one state record; the caller carries
  the USB control transfers to CameraIspControl.
**/

#ifndef ZR_BOARD_CAMERA_ISP_H_
#define ZR_BOARD_CAMERA_ISP_H_

#include <Uefi.h>

#define ZR_CAMERA_FLASH_SIZE     0x80000
#define ZR_CAMERA_SECTOR_SIZE    0x1000
#define ZR_CAMERA_REGISTER_SPACE 0x10000
#define ZR_CAMERA_SPI_BUFFER     16

namespace Zr::Board {

struct CameraIspState {
  // Identity and configuration, set by the test or scenario.
  UINT16 VendorId;
  UINT16 ProductId;
  UINT16 DeviceRelease;
  UINT16 UnitIndex;  ///< 0x0300 or 0x0400
  UINT16 Chunk;      ///< GET_LEN of the flash data control
  UINT8 JedecId[3];
  UINT8 ManufacturerId[3];
  UINT8 ElectronicId[3];
  UINT8 NeedsPlainEraseFlag;  ///< erases work only after selector 0x09 := 1
  UINT8 NeedsFlashAccess;     ///< flash controls answer only after 0x041D := 1
  UINT8 SpiBusyReads;         ///< reads of 0x2C25 that show busy after a run
  UINT8 BankBusyReads;        ///< reads of 0x6000 that stay 1 after it is cleared
  UINT8 BusyStuck;            ///< the SPI engine and the bank update never finish

  // Faults: transfer number FailTransfer (1 = the next) fails; 0 = none.
  UINT32 FailTransfer;
  UINT32 Transfers;

  // Extension-unit latches.
  UINT16 RegisterAddress;
  UINT32 FlashAddress;
  UINT32 MemoryAddress;
  UINT8 OpcodeIndex;
  UINT8 Opcodes[14];
  UINT8 OpcodeMode;
  UINT8 PlainErase;
  UINT8 Digest[32];
  UINT8 DigestSet;

  // SPI engine.
  UINT8 SpiIn[ZR_CAMERA_SPI_BUFFER];
  UINT8 SpiInLength;
  UINT8 SpiOut[ZR_CAMERA_SPI_BUFFER];
  UINT8 SpiOutLength;
  UINT8 SpiOutNext;
  UINT8 SpiBusyLeft;
  UINT8 WriteEnabled;
  UINT8 StatusRegister;  ///< block-protect bits 2..6: nonzero protects
  UINT8 BankBusyLeft;

  // What firmware did, for the tests.
  UINT32 Restarts;
  UINT32 UpdateModeWrites;
  UINT8 LastUpdateMode;
  UINT32 ProgramsWhileProtected;
  UINT32 ErasesRefused;

  UINT8 MemoryMarker[4];  ///< the 32-bit word at ISP memory 0x806000
  UINT8 Registers[ZR_CAMERA_REGISTER_SPACE];
  UINT8 Flash[ZR_CAMERA_FLASH_SIZE];
};

/// A camera at its defaults: erased, unprotected flash, unit 3, chunk 512.
VOID CameraIspReset(CameraIspState &Isp);

/// One class-specific control transfer to the unit or a standard device
/// descriptor read. FALSE stalls (the caller reports a device error).
BOOLEAN CameraIspControl(CameraIspState &Isp, UINT8 RequestType, UINT8 Request, UINT16 Value, UINT16 Index,
                         UINT16 Length, VOID *Data, UINTN DataLength);

}  // namespace Zr::Board

#endif
