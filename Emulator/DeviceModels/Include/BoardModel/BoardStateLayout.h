/** @file
  Offsets of the shared board state, for the C++ models and for the Python
  side (board.py reads the ZR_BOARD_ defines of this file). BoardState.h
  checks every one of them against its structures.

  Later devices append sections, raise the layout version and grow the size.
**/

#ifndef ZR_BOARD_STATE_LAYOUT_H_
#define ZR_BOARD_STATE_LAYOUT_H_

#define ZR_BOARD_STATE_MAGIC   0x5342525A  // "ZRBS"
#define ZR_BOARD_STATE_VERSION 3
#define ZR_BOARD_STATE_SIZE    0x16A3C
#define ZR_BOARD_FILE_SIZE     0x100000  // the shared memory behind it

// Header
#define ZR_BOARD_MAGIC   0x000
#define ZR_BOARD_VERSION 0x004  // UINT16
#define ZR_BOARD_SIZE    0x008  // UINT32

// Embedded controller, ports 0x62/0x66
#define ZR_BOARD_EC_RAM                      0x010  // 256 bytes
#define ZR_BOARD_EC_PHASE                    0x110
#define ZR_BOARD_EC_ADDRESS                  0x111
#define ZR_BOARD_EC_OUTPUT                   0x112
#define ZR_BOARD_EC_OUTPUT_FULL              0x113
#define ZR_BOARD_EC_FAULT_INPUT_STUCK_FULL   0x114
#define ZR_BOARD_EC_FAULT_OUTPUT_NEVER_READY 0x115
#define ZR_BOARD_EC_COMMAND_WRITES           0x118  // UINT32

// Upper CMOS bank, ports 0x72/0x73
#define ZR_BOARD_CMOS_BYTES     0x120  // 256 bytes
#define ZR_BOARD_CMOS_INDEX     0x220
#define ZR_BOARD_CMOS_BANK_SIZE 0x222  // UINT16: 128 or 256

// PCH: LPC bridge 00:1F.0, P2SB 00:1F.1, private configuration space
#define ZR_BOARD_PCH_SERIES               0x230  // the pad layout: ZR_BOARD_SERIES_
#define ZR_BOARD_PCH_P2SB_HIDDEN          0x231
#define ZR_BOARD_PCH_FAULT_SIDEBAND_BUSY  0x232
#define ZR_BOARD_PCH_FAULT_SIDEBAND_ERROR 0x233
#define ZR_BOARD_PCH_SIDEBAND_COUNT       0x234  // UINT32: completed transactions
#define ZR_BOARD_PCH_LPC_CONFIG           0x240  // 256 bytes
#define ZR_BOARD_PCH_P2SB_CONFIG          0x340  // 256 bytes
#define ZR_BOARD_PCH_PCR                  0x440  // communities, 4 KiB each
#define ZR_BOARD_PCH_PCR_FIRST_COMMUNITY  0x6A
#define ZR_BOARD_PCH_PCR_COMMUNITIES      5
#define ZR_BOARD_PCH_PCR_COMMUNITY_SIZE   0x1000
#define ZR_BOARD_SERIES_H                 1
#define ZR_BOARD_SERIES_LP                2

// Keyboard controller's EC-version answer, ports 0x60/0x64
#define ZR_BOARD_KBC_VERSION         0x5440  // 6 bytes: the answer to command 0xD7
#define ZR_BOARD_KBC_ANSWER_LENGTH   0x5446  // bytes of it given; fewer: silent after them
#define ZR_BOARD_KBC_PHASE           0x5447
#define ZR_BOARD_KBC_NEXT            0x5448
#define ZR_BOARD_KBC_RELEASE_HELD    0x5449
#define ZR_BOARD_KBC_VERSION_QUERIES 0x544C  // UINT32: 0xD7 commands taken
#define ZR_BOARD_KBC_VERSION_LENGTH  6

// EC RAM register 0xCF: the battery's CT number, one character per read
#define ZR_BOARD_EC_CT_CHARACTERS 0x5450  // 14 bytes
#define ZR_BOARD_EC_CT_LENGTH     0x545E  // 0: register 0xCF is a plain RAM byte
#define ZR_BOARD_EC_CT_NEXT       0x545F
#define ZR_BOARD_EC_CT_CAPACITY   14

// Management engine: function 00:16.0 and its host interface
#define ZR_BOARD_ME_PRESENT            0x5460
#define ZR_BOARD_ME_CURRENT_STATE      0x5461
#define ZR_BOARD_ME_OPERATION_MODE     0x5462
#define ZR_BOARD_ME_STATUS_BITS        0x5463  // bit 0: HFSTS1 bit 4, bit 1: HFSTS2 bit 6
#define ZR_BOARD_ME_LOCAL_UPDATE_RULE  0x5464
#define ZR_BOARD_ME_RULE_LOCKED        0x5465
#define ZR_BOARD_ME_FAULT_END_STATUS   0x5466
#define ZR_BOARD_ME_FAULT_END_NEVER    0x5467
#define ZR_BOARD_ME_FTPR               0x5468  // 4 UINT16: major, minor, hotfix, build
#define ZR_BOARD_ME_ISHC               0x5470  // 4 UINT16
#define ZR_BOARD_ME_SENSOR_HUB_FIRST   0x5478
#define ZR_BOARD_ME_SENSOR_HUB_VERSION 0x5479
#define ZR_BOARD_ME_PDT_LENGTH         0x547A  // UINT16
#define ZR_BOARD_ME_REFUSED            0x547C  // UINT32
#define ZR_BOARD_ME_FULL_UPDATES       0x5480  // UINT32
#define ZR_BOARD_ME_PARTIAL_UPDATES    0x5484  // UINT32
#define ZR_BOARD_ME_PDT_WRITES         0x5488  // UINT32
#define ZR_BOARD_ME_SESSION_OPEN       0x548C
#define ZR_BOARD_ME_INTERRUPTED        0x548E
#define ZR_BOARD_ME_SESSION_TOTAL      0x5494  // UINT32: bytes of the last update session
#define ZR_BOARD_ME_PDT                0x54BC  // the last calibration file
#define ZR_BOARD_ME_PDT_CAPACITY       0x400
#define ZR_BOARD_ME_QUEUE              0x58BC  // answers waiting for the host
#define ZR_BOARD_ME_QUEUE_DWORDS       0x400
#define ZR_BOARD_ME_RECEIVED           0x68BC  // the image of the running update session
#define ZR_BOARD_ME_IMAGE_CAPACITY     0x10000

// PD controllers, the EC mailbox at ports 0x244-0x25F and EC RAM 0x65
#define ZR_BOARD_PD_CONTROLLER      0x168BC  // controllers of PD_CONTROLLER_SIZE bytes
#define ZR_BOARD_PD_CONTROLLERS     4
#define ZR_BOARD_PD_CONTROLLER_SIZE 84
#define ZR_BOARD_PD_PRESENT         0  // offsets inside a controller
#define ZR_BOARD_PD_I2C_ADDRESS     1
#define ZR_BOARD_PD_KIND            2
#define ZR_BOARD_PD_EC_HANDSHAKE    3
#define ZR_BOARD_PD_SINGLE_IMAGE    4
#define ZR_BOARD_PD_IMAGE_STATE     5
#define ZR_BOARD_PD_DEVICE_MODE     6
#define ZR_BOARD_PD_FAULT_FLASH     7
#define ZR_BOARD_PD_SILICON_ID      8   // UINT16
#define ZR_BOARD_PD_VERSION         10  // 4 UINT16
#define ZR_BOARD_PD_FLASHES         20  // UINT32
#define ZR_BOARD_PD_ATTEMPTS        24  // UINT32
#define ZR_BOARD_PD_DEVICE_GUID     28  // 16 bytes
#define ZR_BOARD_PD_NAME            44  // 32 characters
#define ZR_BOARD_PD_LOCATION        76  // 5 bytes
#define ZR_BOARD_PD_MODULE_TYPE     81
#define ZR_BOARD_PD_MAILBOX         0x16A0C
#define ZR_BOARD_PD_MAILBOX_SIZE    28
#define ZR_BOARD_PD_HANDSHAKE_BUSY  0x16A28
#define ZR_BOARD_PD_HANDSHAKE_COUNT 0x16A29
#define ZR_BOARD_PD_HANDSHAKES      0x16A2C  // the last 16 values written to 0x65
#define ZR_BOARD_PD_HANDSHAKE_LOG   16

#endif
