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

/// The management engine: its host firmware status, its running partitions,
/// the firmware-update session and the messages of its host interface. The
/// host writes whole messages (HECI header, then the body) and reads the
/// queued answers in the same form.
struct MeState {
  UINT8 Present;          ///< 0: no function 00:16.0
  UINT8 CurrentState;     ///< HFSTS1 bits 3:0: 5 normal, 2 recovery, 4 disabled
  UINT8 OperationMode;    ///< HFSTS1 bits 19:16; also the answer of the mode query
  UINT8 StatusBits;       ///< bit 0: HFSTS1 bit 4, bit 1: HFSTS2 bit 6
  UINT8 LocalUpdateRule;  ///< rule 7
  UINT8 RuleLocked;       ///< the rule-lock query answers "in force"
  UINT8 FaultEndStatus;   ///< nonzero: an update ends with this status and changes nothing
  UINT8 FaultEndNever;    ///< an update never ends (power can be cut meanwhile)
  UINT16 Ftpr[4];         ///< running version: major, minor, hotfix, build
  UINT16 Ishc[4];
  UINT8 SensorHubFirst;
  UINT8 SensorHubVersion;  ///< the calibration version the hub reports
  UINT16 PdtLength;        ///< bytes of the last calibration file
  UINT32 Refused;          ///< messages answered with an error
  UINT32 FullUpdates;      ///< updates that took
  UINT32 PartialUpdates;
  UINT32 PdtWrites;
  UINT8 SessionOpen;  ///< START taken, END not yet
  UINT8 SessionType;  ///< 0 full, 1 partial
  UINT8 Interrupted;  ///< the host interface was reset during a session
  UINT8 EndPending;   ///< END taken, its answer not yet queued
  UINT32 SessionName;
  UINT32 SessionTotal;
  UINT32 SessionReceived;
  UINT32 QueueHead;  ///< dwords of Queue: next to read
  UINT32 QueueTail;  ///< next free
  UINT8 Connected;   ///< bit n: the client at ME address n is connected
  UINT8 Reserved0[23];
  UINT8 Pdt[ZR_BOARD_ME_PDT_CAPACITY];
  UINT32 Queue[ZR_BOARD_ME_QUEUE_DWORDS];
  UINT8 Received[ZR_BOARD_ME_IMAGE_CAPACITY];
};

/// One PD controller as the platform's inventory describes it, and its flash.
struct PdControllerState {
  UINT8 Present;
  UINT8 I2cAddress;  ///< 8-bit form
  UINT8 Kind;
  UINT8 EcHandshake;
  UINT8 SingleImage;
  UINT8 ImageState;  ///< 2: running its image; 0: needs recovery
  UINT8 DeviceMode;  ///< the EC mailbox answer
  UINT8 FaultFlash;  ///< nonzero: flashing fails with this detail code
  UINT16 SiliconId;
  UINT16 Version[4];
  UINT8 Progress;  ///< of the running flash, 100 when done
  UINT8 Reserved0;
  UINT32 Flashes;  ///< flashes that took
  UINT32 Attempts;
  UINT8 DeviceGuid[16];
  CHAR8 Name[32];
  UINT8 Location[5];
  UINT8 ModuleType;
  UINT8 Reserved1[2];
};

/// The PD controllers, the EC's I/O mailbox at ports 0x244-0x25F that
/// reads a controller's device mode, and the EC's handshake register 0x65.
struct PdState {
  PdControllerState Controllers[ZR_BOARD_PD_CONTROLLERS];
  UINT8 Mailbox[ZR_BOARD_PD_MAILBOX_SIZE];
  UINT8 HandshakeBusy;  ///< EC RAM 0x65 keeps what was written
  UINT8 HandshakeCount;
  UINT8 Reserved0[2];
  UINT8 Handshakes[ZR_BOARD_PD_HANDSHAKE_LOG];  ///< the last values written to 0x65
};

struct BoardState {
  StateHeader Header;
  EcState Ec;
  ExtCmosState Cmos;
  PchState Pch;
  KbcState Kbc;
  EcCtNumberState EcCt;
  MeState Me;
  PdState Pd;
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
static_assert(OFFSET_OF(BoardState, Me.Present) == ZR_BOARD_ME_PRESENT);
static_assert(OFFSET_OF(BoardState, Me.CurrentState) == ZR_BOARD_ME_CURRENT_STATE);
static_assert(OFFSET_OF(BoardState, Me.OperationMode) == ZR_BOARD_ME_OPERATION_MODE);
static_assert(OFFSET_OF(BoardState, Me.StatusBits) == ZR_BOARD_ME_STATUS_BITS);
static_assert(OFFSET_OF(BoardState, Me.LocalUpdateRule) == ZR_BOARD_ME_LOCAL_UPDATE_RULE);
static_assert(OFFSET_OF(BoardState, Me.RuleLocked) == ZR_BOARD_ME_RULE_LOCKED);
static_assert(OFFSET_OF(BoardState, Me.FaultEndStatus) == ZR_BOARD_ME_FAULT_END_STATUS);
static_assert(OFFSET_OF(BoardState, Me.FaultEndNever) == ZR_BOARD_ME_FAULT_END_NEVER);
static_assert(OFFSET_OF(BoardState, Me.Ftpr) == ZR_BOARD_ME_FTPR);
static_assert(OFFSET_OF(BoardState, Me.Ishc) == ZR_BOARD_ME_ISHC);
static_assert(OFFSET_OF(BoardState, Me.SensorHubFirst) == ZR_BOARD_ME_SENSOR_HUB_FIRST);
static_assert(OFFSET_OF(BoardState, Me.SensorHubVersion) == ZR_BOARD_ME_SENSOR_HUB_VERSION);
static_assert(OFFSET_OF(BoardState, Me.PdtLength) == ZR_BOARD_ME_PDT_LENGTH);
static_assert(OFFSET_OF(BoardState, Me.Refused) == ZR_BOARD_ME_REFUSED);
static_assert(OFFSET_OF(BoardState, Me.FullUpdates) == ZR_BOARD_ME_FULL_UPDATES);
static_assert(OFFSET_OF(BoardState, Me.PartialUpdates) == ZR_BOARD_ME_PARTIAL_UPDATES);
static_assert(OFFSET_OF(BoardState, Me.PdtWrites) == ZR_BOARD_ME_PDT_WRITES);
static_assert(OFFSET_OF(BoardState, Me.SessionOpen) == ZR_BOARD_ME_SESSION_OPEN);
static_assert(OFFSET_OF(BoardState, Me.Interrupted) == ZR_BOARD_ME_INTERRUPTED);
static_assert(OFFSET_OF(BoardState, Me.SessionTotal) == ZR_BOARD_ME_SESSION_TOTAL);
static_assert(OFFSET_OF(BoardState, Me.Pdt) == ZR_BOARD_ME_PDT);
static_assert(OFFSET_OF(BoardState, Me.Queue) == ZR_BOARD_ME_QUEUE);
static_assert(OFFSET_OF(BoardState, Me.Received) == ZR_BOARD_ME_RECEIVED);
static_assert(sizeof(PdControllerState) == ZR_BOARD_PD_CONTROLLER_SIZE);
static_assert(OFFSET_OF(BoardState, Pd.Controllers) == ZR_BOARD_PD_CONTROLLER);
static_assert(OFFSET_OF(PdControllerState, Present) == ZR_BOARD_PD_PRESENT);
static_assert(OFFSET_OF(PdControllerState, I2cAddress) == ZR_BOARD_PD_I2C_ADDRESS);
static_assert(OFFSET_OF(PdControllerState, Kind) == ZR_BOARD_PD_KIND);
static_assert(OFFSET_OF(PdControllerState, EcHandshake) == ZR_BOARD_PD_EC_HANDSHAKE);
static_assert(OFFSET_OF(PdControllerState, SingleImage) == ZR_BOARD_PD_SINGLE_IMAGE);
static_assert(OFFSET_OF(PdControllerState, ImageState) == ZR_BOARD_PD_IMAGE_STATE);
static_assert(OFFSET_OF(PdControllerState, DeviceMode) == ZR_BOARD_PD_DEVICE_MODE);
static_assert(OFFSET_OF(PdControllerState, FaultFlash) == ZR_BOARD_PD_FAULT_FLASH);
static_assert(OFFSET_OF(PdControllerState, SiliconId) == ZR_BOARD_PD_SILICON_ID);
static_assert(OFFSET_OF(PdControllerState, Version) == ZR_BOARD_PD_VERSION);
static_assert(OFFSET_OF(PdControllerState, Flashes) == ZR_BOARD_PD_FLASHES);
static_assert(OFFSET_OF(PdControllerState, Attempts) == ZR_BOARD_PD_ATTEMPTS);
static_assert(OFFSET_OF(PdControllerState, DeviceGuid) == ZR_BOARD_PD_DEVICE_GUID);
static_assert(OFFSET_OF(PdControllerState, Name) == ZR_BOARD_PD_NAME);
static_assert(OFFSET_OF(PdControllerState, Location) == ZR_BOARD_PD_LOCATION);
static_assert(OFFSET_OF(PdControllerState, ModuleType) == ZR_BOARD_PD_MODULE_TYPE);
static_assert(OFFSET_OF(BoardState, Pd.Mailbox) == ZR_BOARD_PD_MAILBOX);
static_assert(OFFSET_OF(BoardState, Pd.HandshakeBusy) == ZR_BOARD_PD_HANDSHAKE_BUSY);
static_assert(OFFSET_OF(BoardState, Pd.HandshakeCount) == ZR_BOARD_PD_HANDSHAKE_COUNT);
static_assert(OFFSET_OF(BoardState, Pd.Handshakes) == ZR_BOARD_PD_HANDSHAKES);

}  // namespace Zr::Board

#endif
