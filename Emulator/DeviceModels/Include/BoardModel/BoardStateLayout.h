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
#define ZR_BOARD_STATE_SIZE    0x55F8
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

// xHCI controller 00:14.0: configuration space and the port-disable registers of its BAR
#define ZR_BOARD_XHCI_CONFIG       0x5460  // 256 bytes
#define ZR_BOARD_XHCI_USB2PDO      0x5560  // UINT32
#define ZR_BOARD_XHCI_USB3PDO      0x5564  // UINT32
#define ZR_BOARD_XHCI_USB2_PORTS   0x5568  // UINT32: the dword at BAR + 0x8008 (count in bits 15-8)
#define ZR_BOARD_XHCI_PULSES       0x556C  // UINT32: times bit 25 of BAR + 0x80E0 was set
#define ZR_BOARD_XHCI_PDO_LOCKED   0x5570  // the override registers keep their value
#define ZR_BOARD_XHCI_PDO_WRITES   0x5574  // UINT32
#define ZR_BOARD_XHCI_PORTSC       0x5578  // 32 UINT32
#define ZR_BOARD_XHCI_PORTSC_COUNT 32
#define ZR_BOARD_XHCI_BAR          0xFE500000

#endif
