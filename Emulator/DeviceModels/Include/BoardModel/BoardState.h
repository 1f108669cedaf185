/** @file
  The shared state of the board's device models: one packed, versioned
  structure that PEI, DXE, SMM and the host tools all see. It lives in the
  board's shared memory, so it survives resets and the host can prepare it
  before a boot and read it afterwards.

  Each device keeps its own section; new devices append theirs, raise
  ZR_BOARD_STATE_VERSION and grow ZR_BOARD_STATE_SIZE (BoardStateLayout.h).
**/

#ifndef ZR_BOARD_STATE_H_
#define ZR_BOARD_STATE_H_

#include <Zr/Cxx.h>

#include "BoardStateLayout.h"

namespace Zr::Board {

#pragma pack(push, 1)

struct StateHeader {
  UINT32 Magic;    ///< ZR_BOARD_STATE_MAGIC
  UINT16 Version;  ///< ZR_BOARD_STATE_VERSION
  UINT16 Reserved0;
  UINT32 Size;  ///< bytes of the whole state
  UINT32 Reserved1;
};

/// Phases of an EC RAM transaction.
enum EcPhase : UINT8 {
  EcIdle = 0,
  EcReadAddress = 1,   ///< 0x80 taken, the address comes next
  EcWriteAddress = 2,  ///< 0x81 taken, the address comes next
  EcWriteData = 3,     ///< 0x81 and the address taken, the value comes next
};

/// The ACPI EC interface: status/command port 0x66, data port 0x62.
struct EcState {
  UINT8 Ram[256];
  UINT8 Phase;  ///< EcPhase
  UINT8 Address;
  UINT8 Output;                 ///< the byte in the output buffer
  UINT8 OutputFull;             ///< status bit 0; a prepared state may leave a stale byte
  UINT8 FaultInputStuckFull;    ///< status bit 1 never clears; nothing is taken
  UINT8 FaultOutputNeverReady;  ///< a RAM read never fills the output buffer
  UINT8 Reserved0[2];
  UINT32 CommandWrites;  ///< every byte written to port 0x66
  UINT32 Reserved1;
};

/// The upper CMOS bank: index port 0x72, data port 0x73.
struct ExtCmosState {
  UINT8 Bytes[256];
  UINT8 Index;
  UINT8 Reserved0;
  UINT16 BankSize;  ///< 128 (index bit 7 ignored) or 256
  UINT8 Reserved1[12];
};

/// PCH functions 00:1F.0 and 00:1F.1 and the private configuration space of
/// the GPIO communities.
struct PchState {
  UINT8 Series;  ///< the pad layout: ZR_BOARD_SERIES_H or ZR_BOARD_SERIES_LP
  UINT8 P2sbHidden;
  UINT8 FaultSidebandBusy;   ///< a started transaction never completes
  UINT8 FaultSidebandError;  ///< transactions complete with an error response
  UINT32 SidebandCount;
  UINT8 Reserved[8];
  UINT8 LpcConfig[256];
  UINT8 P2sbConfig[256];
  UINT32 Pcr[ZR_BOARD_PCH_PCR_COMMUNITIES][ZR_BOARD_PCH_PCR_COMMUNITY_SIZE / 4];
};

/// Phases of the keyboard controller's EC-version exchange.
enum KbcPhase : UINT8 {
  KbcIdle = 0,
  KbcCommandByteHeld = 1,  ///< command 0x60 held back: a data read next makes it the version query's
  KbcAnswering = 2,        ///< command 0xD7 taken, the version bytes come next
};

/// The EC's version answer through the keyboard controller, ports 0x60/0x64.
/// Only that exchange is modelled; every other access reaches the real
/// controller, so the keyboard keeps working.
struct KbcState {
  UINT8 Version[ZR_BOARD_KBC_VERSION_LENGTH];
  UINT8 AnswerLength;  ///< bytes of Version given; after them the controller is silent
  UINT8 Phase;         ///< KbcPhase
  UINT8 Next;          ///< index of the next answer byte
  UINT8 ReleaseHeld;   ///< the held 0x60 turned out not to be ours: the real controller gets it first
  UINT8 Reserved0[2];
  UINT32 VersionQueries;  ///< 0xD7 commands taken
};

/// EC RAM register 0xCF: each read gives the next character of the battery's
/// CT number, from the first again after the last. With no CT number set it
/// is a plain RAM byte.
struct EcCtNumberState {
  UINT8 Characters[ZR_BOARD_EC_CT_CAPACITY];
  UINT8 Length;
  UINT8 Next;
};

/// The xHCI controller 00:14.0: its configuration space and, in its BAR, the
/// USB2/USB3 port-disable overrides, the USB2 port count, PORTSC and 0x80E0.
struct XhciState {
  UINT8 Config[256];
  UINT32 Usb2Pdo;
  UINT32 Usb3Pdo;
  UINT32 Usb2Ports;
  UINT32 Pulses;
  UINT8 PdoLocked;
  UINT8 Reserved0[3];
  UINT32 PdoWrites;
  UINT32 PortSc[ZR_BOARD_XHCI_PORTSC_COUNT];
};

struct BoardState {
  StateHeader Header;
  EcState Ec;
  ExtCmosState Cmos;
  PchState Pch;
  KbcState Kbc;
  EcCtNumberState EcCt;
  XhciState Xhci;
};

#pragma pack(pop)

static_assert(sizeof(BoardState) == ZR_BOARD_STATE_SIZE);
static_assert(ZR_BOARD_STATE_SIZE <= ZR_BOARD_FILE_SIZE);
static_assert(OFFSET_OF(BoardState, Header.Magic) == ZR_BOARD_MAGIC);
static_assert(OFFSET_OF(BoardState, Header.Version) == ZR_BOARD_VERSION);
static_assert(OFFSET_OF(BoardState, Header.Size) == ZR_BOARD_SIZE);
static_assert(OFFSET_OF(BoardState, Ec.Ram) == ZR_BOARD_EC_RAM);
static_assert(OFFSET_OF(BoardState, Ec.Phase) == ZR_BOARD_EC_PHASE);
static_assert(OFFSET_OF(BoardState, Ec.Address) == ZR_BOARD_EC_ADDRESS);
static_assert(OFFSET_OF(BoardState, Ec.Output) == ZR_BOARD_EC_OUTPUT);
static_assert(OFFSET_OF(BoardState, Ec.OutputFull) == ZR_BOARD_EC_OUTPUT_FULL);
static_assert(OFFSET_OF(BoardState, Ec.FaultInputStuckFull) == ZR_BOARD_EC_FAULT_INPUT_STUCK_FULL);
static_assert(OFFSET_OF(BoardState, Ec.FaultOutputNeverReady) == ZR_BOARD_EC_FAULT_OUTPUT_NEVER_READY);
static_assert(OFFSET_OF(BoardState, Ec.CommandWrites) == ZR_BOARD_EC_COMMAND_WRITES);
static_assert(OFFSET_OF(BoardState, Cmos.Bytes) == ZR_BOARD_CMOS_BYTES);
static_assert(OFFSET_OF(BoardState, Cmos.Index) == ZR_BOARD_CMOS_INDEX);
static_assert(OFFSET_OF(BoardState, Cmos.BankSize) == ZR_BOARD_CMOS_BANK_SIZE);
static_assert(OFFSET_OF(BoardState, Pch.Series) == ZR_BOARD_PCH_SERIES);
static_assert(OFFSET_OF(BoardState, Pch.P2sbHidden) == ZR_BOARD_PCH_P2SB_HIDDEN);
static_assert(OFFSET_OF(BoardState, Pch.FaultSidebandBusy) == ZR_BOARD_PCH_FAULT_SIDEBAND_BUSY);
static_assert(OFFSET_OF(BoardState, Pch.FaultSidebandError) == ZR_BOARD_PCH_FAULT_SIDEBAND_ERROR);
static_assert(OFFSET_OF(BoardState, Pch.SidebandCount) == ZR_BOARD_PCH_SIDEBAND_COUNT);
static_assert(OFFSET_OF(BoardState, Pch.LpcConfig) == ZR_BOARD_PCH_LPC_CONFIG);
static_assert(OFFSET_OF(BoardState, Pch.P2sbConfig) == ZR_BOARD_PCH_P2SB_CONFIG);
static_assert(OFFSET_OF(BoardState, Pch.Pcr) == ZR_BOARD_PCH_PCR);
static_assert(OFFSET_OF(BoardState, Kbc.Version) == ZR_BOARD_KBC_VERSION);
static_assert(OFFSET_OF(BoardState, Kbc.AnswerLength) == ZR_BOARD_KBC_ANSWER_LENGTH);
static_assert(OFFSET_OF(BoardState, Kbc.Phase) == ZR_BOARD_KBC_PHASE);
static_assert(OFFSET_OF(BoardState, Kbc.Next) == ZR_BOARD_KBC_NEXT);
static_assert(OFFSET_OF(BoardState, Kbc.ReleaseHeld) == ZR_BOARD_KBC_RELEASE_HELD);
static_assert(OFFSET_OF(BoardState, Kbc.VersionQueries) == ZR_BOARD_KBC_VERSION_QUERIES);
static_assert(OFFSET_OF(BoardState, EcCt.Characters) == ZR_BOARD_EC_CT_CHARACTERS);
static_assert(OFFSET_OF(BoardState, EcCt.Length) == ZR_BOARD_EC_CT_LENGTH);
static_assert(OFFSET_OF(BoardState, EcCt.Next) == ZR_BOARD_EC_CT_NEXT);
static_assert(OFFSET_OF(BoardState, Xhci.Config) == ZR_BOARD_XHCI_CONFIG);
static_assert(OFFSET_OF(BoardState, Xhci.Usb2Pdo) == ZR_BOARD_XHCI_USB2PDO);
static_assert(OFFSET_OF(BoardState, Xhci.Usb3Pdo) == ZR_BOARD_XHCI_USB3PDO);
static_assert(OFFSET_OF(BoardState, Xhci.Usb2Ports) == ZR_BOARD_XHCI_USB2_PORTS);
static_assert(OFFSET_OF(BoardState, Xhci.Pulses) == ZR_BOARD_XHCI_PULSES);
static_assert(OFFSET_OF(BoardState, Xhci.PdoLocked) == ZR_BOARD_XHCI_PDO_LOCKED);
static_assert(OFFSET_OF(BoardState, Xhci.PdoWrites) == ZR_BOARD_XHCI_PDO_WRITES);
static_assert(OFFSET_OF(BoardState, Xhci.PortSc) == ZR_BOARD_XHCI_PORTSC);

}  // namespace Zr::Board

#endif
