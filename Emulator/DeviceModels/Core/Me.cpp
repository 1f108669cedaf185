/** @file
  The management engine: configuration space of function 00:16.0 with the
  host firmware status registers, and the clients behind its host
  interface. Clients: MKHI at the fixed address 7 (image versions, the
  local-update rule and its lock), and three that the host connects to
  first: the firmware-update client (GET_INFO, START, DATA, END), the
  sensor-hub client and the file client ("bios2ish"). An update takes
  effect when its END arrives and the image it carried parses; an update
  cut short by a loss of power leaves the ME in recovery.
**/

#include <BoardModel/MeHost.h>

#include "Devices.h"

namespace Zr::Board {

namespace {

constexpr UINT16 kIntel = 0x8086;
constexpr UINT16 kHeciDeviceId = 0x9DE0;
constexpr UINT32 kHfsts1 = 0x40;
constexpr UINT32 kHfsts2 = 0x48;

constexpr UINT8 kBusAddress = 0;
constexpr UINT8 kMkhiAddress = 7;
constexpr UINT8 kSensorHubAddress = 0x0B;
constexpr UINT8 kUpdateAddress = 0x0C;
constexpr UINT8 kFileAddress = 0x0D;

constexpr UINT32 kMaxMessage = 2048;

struct Client {
  UINT8 Address;
  UINT8 Guid[16];
  UINT8 ProtocolVersion;
  UINT8 Fixed;
};

// GUIDs in their stored byte order.
constexpr Client kClients[] = {
  {kMkhiAddress,
   {0x15, 0x67, 0x6A, 0x8E, 0xBC, 0x9A, 0x43, 0x40, 0x88, 0xEF, 0x9E, 0x39, 0xC6, 0xF6, 0x3E, 0x0F},
   2,
   kMkhiAddress},
  {kSensorHubAddress,
   {0x1C, 0x04, 0x17, 0xDD, 0xEA, 0x09, 0x17, 0x4B, 0xA2, 0x71, 0x5B, 0x98, 0x98, 0x67, 0xEC, 0x65},
   1,
   0},
  {kUpdateAddress,
   {0xE8, 0xCD, 0x9D, 0x30, 0xB1, 0xCC, 0x62, 0x40, 0x8F, 0x78, 0x60, 0x01, 0x15, 0xA3, 0x43, 0x27},
   1,
   0},
  {kFileAddress,
   {0x5C, 0x39, 0xCC, 0x4F, 0xE5, 0xA9, 0x47, 0x46, 0xBC, 0x68, 0x47, 0xBA, 0xD7, 0xCC, 0x6B, 0xD3},
   1,
   0},
};

// Firmware-update client commands and statuses.
constexpr UINT32 kFwuStart = 2;
constexpr UINT32 kFwuStartReply = 3;
constexpr UINT32 kFwuData = 4;
constexpr UINT32 kFwuDataReply = 5;
constexpr UINT32 kFwuEnd = 6;
constexpr UINT32 kFwuEndReply = 7;
constexpr UINT32 kFwuGetInfo = 26;
constexpr UINT32 kFwuGetInfoReply = 27;
constexpr UINT32 kFwuOk = 0;
constexpr UINT32 kFwuBadRequest = 0x21;
constexpr UINT32 kFwuBadImage = 0x0E;
constexpr UINTN kGetInfoReplySize = 1000;

constexpr UINT32 kMkhiResponse = 0x8000;
constexpr UINT8 kMkhiInvalidCommand = 0x8D;
constexpr UINT8 kMkhiNotFound = 129;

constexpr UINT32 Name4(char A, char B, char C, char D)
{
  return static_cast<UINT32>(static_cast<UINT8>(A)) | static_cast<UINT32>(static_cast<UINT8>(B)) << 8 |
         static_cast<UINT32>(static_cast<UINT8>(C)) << 16 | static_cast<UINT32>(static_cast<UINT8>(D)) << 24;
}
constexpr UINT32 kFtpr = Name4('F', 'T', 'P', 'R');
constexpr UINT32 kIshc = Name4('I', 'S', 'H', 'C');
constexpr UINT32 kListed[] = {kFtpr, Name4('N', 'F', 'T', 'P'), Name4('R', 'B', 'E', 'P'), kIshc};

UINT32 Get32(CONST UINT8 *Bytes, UINT32 Length, UINT32 Offset)
{
  if ((Offset > Length) || (Length - Offset < 4)) {
    return 0;
  }
  return static_cast<UINT32>(Bytes[Offset]) | static_cast<UINT32>(Bytes[Offset + 1]) << 8 |
         static_cast<UINT32>(Bytes[Offset + 2]) << 16 | static_cast<UINT32>(Bytes[Offset + 3]) << 24;
}

UINT16 Get16(CONST UINT8 *Bytes, UINT32 Length, UINT32 Offset)
{
  return ((Offset > Length) || (Length - Offset < 2))
           ? 0
           : static_cast<UINT16>(Bytes[Offset] | static_cast<UINT16>(Bytes[Offset + 1]) << 8);
}

VOID Put32(UINT8 *Bytes, UINT32 Offset, UINT32 Value)
{
  for (UINT32 Index = 0; Index < 4; Index++) {
    Bytes[Offset + Index] = static_cast<UINT8>(Value >> (8 * Index));
  }
}

VOID Put16(UINT8 *Bytes, UINT32 Offset, UINT16 Value)
{
  Bytes[Offset] = static_cast<UINT8>(Value);
  Bytes[Offset + 1] = static_cast<UINT8>(Value >> 8);
}

const Client *ClientAt(UINT8 Address)
{
  for (const Client &Entry : kClients) {
    if (Entry.Address == Address) {
      return &Entry;
    }
  }
  return nullptr;
}

/// Queues one answer: a header dword (ME address, host address, length in
/// bits 31:16), then the body in dwords.
VOID Queue(MeState &Me, UINT8 MeAddress, UINT8 HostAddress, CONST UINT8 *Body, UINT32 Length)
{
  if (Me.QueueHead == Me.QueueTail) {
    Me.QueueHead = Me.QueueTail = 0;
  }
  UINT32 Dwords = 1 + (Length + 3) / 4;
  if ((Me.QueueTail > ZR_BOARD_ME_QUEUE_DWORDS) || (Dwords > ZR_BOARD_ME_QUEUE_DWORDS - Me.QueueTail)) {
    Me.Refused++;
    return;
  }
  Me.Queue[Me.QueueTail++] = MeAddress | static_cast<UINT32>(HostAddress) << 8 | Length << 16;
  for (UINT32 At = 0; At < Length; At += 4) {
    UINT32 Word = 0;
    for (UINT32 Byte = 0; (Byte < 4) && (At + Byte < Length); Byte++) {
      Word |= static_cast<UINT32>(Body[At + Byte]) << (8 * Byte);
    }
    Me.Queue[Me.QueueTail++] = Word;
  }
}

/// A connected client's answer, then the grant for the host's next message.
VOID Answer(MeState &Me, UINT8 MeAddress, CONST UINT8 *Body, UINT32 Length)
{
  Queue(Me, MeAddress, 1, Body, Length);
  UINT8 Grant[8] = {8, MeAddress, 1, 0, 0, 0, 0, 0};
  Queue(Me, kBusAddress, 0, Grant, sizeof Grant);
}

VOID BusMessage(MeState &Me, CONST UINT8 *Body, UINT32 Length)
{
  UINT8 Reply[36] = {};
  Reply[0] = static_cast<UINT8>(Body[0] | 0x80);
  switch (Body[0]) {
  case 4:  // host enumeration: the client addresses as a bitmap
    for (const Client &Entry : kClients) {
      Reply[4 + Entry.Address / 8] = static_cast<UINT8>(Reply[4 + Entry.Address / 8] | (1u << (Entry.Address % 8)));
    }
    Queue(Me, kBusAddress, 0, Reply, 36);
    return;
  case 5: {  // client properties by index
    UINT8 Index = (Length > 1) ? Body[1] : 0xFF;
    Reply[1] = Index;
    if (Index < Zr::CountOf(kClients)) {
      const Client &Entry = kClients[Index];
      Reply[1] = Entry.Address;
      for (UINT32 Byte = 0; Byte < 16; Byte++) {
        Reply[4 + Byte] = Entry.Guid[Byte];
      }
      Reply[20] = Entry.ProtocolVersion;
      Reply[21] = 1;
      Reply[22] = Entry.Fixed;
      Put32(Reply, 24, kMaxMessage);
    } else {
      Reply[2] = 1;  // no client at this index
    }
    Queue(Me, kBusAddress, 0, Reply, 28);
    return;
  }
  case 6:    // connect
  case 7: {  // disconnect
    UINT8 Address = (Length > 1) ? Body[1] : 0;
    const Client *Target = ClientAt(Address);
    Reply[1] = Address;
    Reply[2] = (Length > 2) ? Body[2] : 0;
    if ((Target == nullptr) || (Target->Fixed != 0)) {
      Reply[3] = 1;  // refused
      Me.Refused++;
    } else if (Body[0] == 6) {
      Me.Connected = static_cast<UINT8>(Me.Connected | (1u << (Address & 7)));
    } else {
      Me.Connected = static_cast<UINT8>(Me.Connected & ~(1u << (Address & 7)));
    }
    Queue(Me, kBusAddress, 0, Reply, (Body[0] == 6) ? 4 : 8);
    if ((Body[0] == 6) && (Reply[3] == 0)) {
      UINT8 Grant[8] = {8, Address, Reply[2], 0, 0, 0, 0, 0};
      Queue(Me, kBusAddress, 0, Grant, sizeof Grant);
    }
    return;
  }
  case 8: return;  // the host's flow-control credit
  default: Me.Refused++; return;
  }
}

VOID MkhiReply(MeState &Me, UINT32 Header, UINT8 Result, UINT8 *Reply, UINT32 Length)
{
  Put32(Reply, 0, (Header & 0x7FFF) | kMkhiResponse | static_cast<UINT32>(Result) << 24);
  if (Result != 0) {
    Me.Refused++;
  }
  Queue(Me, kMkhiAddress, 0, Reply, Length);
}

VOID MkhiMessage(MeState &Me, CONST UINT8 *Body, UINT32 Length)
{
  UINT32 Header = Get32(Body, Length, 0);
  UINT8 Group = static_cast<UINT8>(Header);
  UINT8 Command = static_cast<UINT8>((Header >> 8) & 0x7F);
  UINT8 Reply[96] = {};
  if ((Group == 0xFF) && (Command == 0x1C) && (Length >= 8)) {  // image version
    UINT32 Name = Get32(Body, Length, 4);
    CONST UINT16 *Version = (Name == kFtpr) ? Me.Ftpr : (Name == kIshc) ? Me.Ishc : nullptr;
    if (Version == nullptr) {
      MkhiReply(Me, Header, kMkhiNotFound, Reply, 8);
      return;
    }
    Put32(Reply, 4, 1);
    Put32(Reply, 8, Name);
    for (UINT32 Field = 0; Field < 4; Field++) {
      Put16(Reply, 8 + 12 + 2 * Field, Version[Field]);
    }
    MkhiReply(Me, Header, 0, Reply, sizeof Reply);
  } else if ((Group == 3) && (Command == 2) && (Length >= 8) && (Get32(Body, Length, 4) == 7)) {  // get rule
    Reply[8] = 4;
    Put32(Reply, 9, Me.LocalUpdateRule);
    MkhiReply(Me, Header, 0, Reply, 13);
  } else if ((Group == 3) && (Command == 3) && (Length >= 13) && (Get32(Body, Length, 4) == 7) && (Body[8] == 4)) {
    if (Me.RuleLocked) {
      MkhiReply(Me, Header, kMkhiInvalidCommand, Reply, 8);
      return;
    }
    Me.LocalUpdateRule = static_cast<UINT8>(Get32(Body, Length, 9));
    MkhiReply(Me, Header, 0, Reply, 8);
  } else if ((Group == 0xFF) && (Command == 0x1D)) {  // rule lock: 0 means in force
    Put32(Reply, 4, Me.RuleLocked ? 0 : 1);
    MkhiReply(Me, Header, 0, Reply, 8);
  } else {
    MkhiReply(Me, Header, kMkhiInvalidCommand, Reply, 4);
  }
}

VOID SensorHubMessage(MeState &Me, CONST UINT8 *Body, UINT32 Length)
{
  UINT32 Header = Get32(Body, Length, 0);
  UINT8 Reply[12] = {};
  BOOLEAN Known = (Length == 17) && ((Header & 0x7FFF) == 0x0A0A) && (Get32(Body, Length, 4) == 0x10002100) &&
                  (Get32(Body, Length, 8) == 0) && (Get32(Body, Length, 12) == 2);
  Put32(Reply, 0, (Header & 0x7FFF) | kMkhiResponse | (Known ? 0u : static_cast<UINT32>(kMkhiInvalidCommand) << 24));
  if (Known) {
    Put32(Reply, 4, 2);
    Reply[8] = Me.SensorHubFirst;
    Reply[9] = Me.SensorHubVersion;
  } else {
    Me.Refused++;
  }
  Answer(Me, kSensorHubAddress, Reply, Known ? 12 : 4);
}

VOID FileMessage(MeState &Me, CONST UINT8 *Body, UINT32 Length)
{
  constexpr UINT32 kHeader = 22;
  CONST UINT8 kName[12] = {'b', 'i', 'o', 's', '2', 'i', 's', 'h', 0, 0, 0, 0};
  UINT16 DataLength = Get16(Body, Length, 20);
  BOOLEAN Sound = (Length >= kHeader) && (Get16(Body, Length, 0) == 1) && (Get16(Body, Length, 2) == DataLength + 18) &&
                  (Get32(Body, Length, 16) == 0x00020001) && (DataLength == Length - kHeader) && (DataLength >= 2) &&
                  (DataLength <= ZR_BOARD_ME_PDT_CAPACITY);
  for (UINT32 Index = 0; Sound && (Index < sizeof kName); Index++) {
    Sound = Body[4 + Index] == kName[Index];
  }
  UINT8 Reply[8] = {};
  Put16(Reply, 0, 1);
  Put16(Reply, 2, 4);
  if (Sound) {
    for (UINT32 Index = 0; Index < DataLength; Index++) {
      Me.Pdt[Index] = Body[kHeader + Index];
    }
    Me.PdtLength = DataLength;
    Me.PdtWrites++;
    Me.SensorHubVersion = Me.Pdt[1];
  } else {
    Put32(Reply, 4, 1);
    Me.Refused++;
  }
  Answer(Me, kFileAddress, Reply, sizeof Reply);
}

/// The version of the code partition named Name at the start of Image,
/// from its manifest; FALSE when the partition does not parse.
BOOLEAN CodePartitionVersion(CONST UINT8 *Image, UINT32 Length, UINT32 Name, UINT16 (&Version)[4])
{
  if ((Get32(Image, Length, 0) != Name4('$', 'C', 'P', 'D')) || (Get32(Image, Length, 12) != Name)) {
    return FALSE;
  }
  UINT32 Count = Get32(Image, Length, 4);
  UINT32 At = (Length > 10) ? Image[10] : 0;
  for (UINT32 Entry = 0; (Entry < Count) && (Entry < 256); Entry++, At += 24) {
    if ((At > Length) || (Length - At < 24)) {
      return FALSE;
    }
    if ((Get32(Image, Length, At) != Name) || (Get32(Image, Length, At + 4) != Name4('.', 'm', 'a', 'n'))) {
      continue;
    }
    UINT32 Manifest = Get32(Image, Length, At + 12) & 0x1FFFFFF;
    if ((Manifest > Length) || (Length - Manifest < 44) ||
        (Get32(Image, Length, Manifest + 28) != Name4('$', 'M', 'N', '2'))) {
      return FALSE;
    }
    for (UINT32 Field = 0; Field < 4; Field++) {
      Version[Field] = Get16(Image, Length, Manifest + 36 + 2 * Field);
    }
    return TRUE;
  }
  return FALSE;
}

/// The image of the session takes effect: FTPR from a full update (the
/// first region it sends), the named partition from a partial one.
UINT32 ApplySession(MeState &Me)
{
  if (Me.FaultEndStatus != 0) {
    return Me.FaultEndStatus;
  }
  UINT32 Name = (Me.SessionType == 0) ? kFtpr : Me.SessionName;
  UINT16 Version[4] = {};
  if ((Me.SessionReceived != Me.SessionTotal) || !CodePartitionVersion(Me.Received, Me.SessionTotal, Name, Version)) {
    return kFwuBadImage;
  }
  UINT16 *Target = (Name == kFtpr) ? Me.Ftpr : (Name == kIshc) ? Me.Ishc : nullptr;
  for (UINT32 Field = 0; (Target != nullptr) && (Field < 4); Field++) {
    Target[Field] = Version[Field];
  }
  if (Me.SessionType == 0) {
    Me.FullUpdates++;
    Me.CurrentState = 5;  // new firmware runs, the recovery image is left
  } else {
    Me.PartialUpdates++;
  }
  return kFwuOk;
}

VOID QueueEnd(MeState &Me, UINT32 Status)
{
  UINT8 Reply[28] = {};
  Put32(Reply, 0, kFwuEndReply);
  Put32(Reply, 4, Status);
  Answer(Me, kUpdateAddress, Reply, sizeof Reply);
}

VOID UpdateMessage(MeState &Me, CONST UINT8 *Body, UINT32 Length)
{
  UINT32 Command = Get32(Body, Length, 0);
  UINT8 Reply[kGetInfoReplySize] = {};
  switch (Command) {
  case kFwuGetInfo: {
    Put32(Reply, 0, kFwuGetInfoReply);
    Put32(Reply, 20, static_cast<UINT32>(Zr::CountOf(kListed)));
    for (UINT32 Index = 0; Index < Zr::CountOf(kListed); Index++) {
      Put32(Reply, 24 + 48 * Index, kListed[Index]);
      Put32(Reply, 24 + 48 * Index + 24, 1);
    }
    Answer(Me, kUpdateAddress, Reply, kGetInfoReplySize);
    return;
  }
  case kFwuStart: {
    UINT32 Total = Get32(Body, Length, 4);
    UINT8 Type = (Length > 12) ? Body[12] : 0xFF;
    UINT32 Status = kFwuOk;
    if ((Length != 90) || (Type > 1) || (Total == 0) || (Total > ZR_BOARD_ME_IMAGE_CAPACITY) || Me.SessionOpen) {
      Status = kFwuBadRequest;
      Me.Refused++;
    } else {
      Me.SessionOpen = 1;
      Me.SessionType = Type;
      Me.SessionName = Get32(Body, Length, 46);
      Me.SessionTotal = Total;
      Me.SessionReceived = 0;
    }
    Put32(Reply, 0, kFwuStartReply);
    Put32(Reply, 4, Status);
    Answer(Me, kUpdateAddress, Reply, 24);
    return;
  }
  case kFwuData: {
    constexpr UINT32 kDataHeader = 11;
    UINT32 Chunk = Get32(Body, Length, 4);
    UINT32 Status = kFwuOk;
    if (!Me.SessionOpen || (Length < kDataHeader) || (Chunk != Length - kDataHeader) ||
        (Chunk > Me.SessionTotal - Me.SessionReceived)) {
      Status = kFwuBadRequest;
      Me.Refused++;
    } else {
      for (UINT32 Index = 0; Index < Chunk; Index++) {
        Me.Received[Me.SessionReceived + Index] = Body[kDataHeader + Index];
      }
      Me.SessionReceived += Chunk;
    }
    Put32(Reply, 0, kFwuDataReply);
    Put32(Reply, 4, Status);
    Answer(Me, kUpdateAddress, Reply, 8);
    return;
  }
  case kFwuEnd:
    if (!Me.SessionOpen) {
      Me.Refused++;
      QueueEnd(Me, kFwuBadRequest);
      return;
    }
    if (Me.FaultEndNever) {
      Me.EndPending = 1;  // the ME works on it for ever
      return;
    }
    Me.SessionOpen = 0;
    QueueEnd(Me, ApplySession(Me));
    return;
  default:
    Me.Refused++;
    Put32(Reply, 0, 0xFF);
    Put32(Reply, 4, kFwuBadRequest);
    Answer(Me, kUpdateAddress, Reply, 8);
    return;
  }
}

}  // namespace

UINT64 MeReadConfig(const MeState &Me, UINT32 Offset, UINT32 Width)
{
  if (!Me.Present) {
    return (Width >= 8) ? MAX_UINT64 : ((1ull << (8 * Width)) - 1);
  }
  UINT8 Config[256] = {};
  Put16(Config, 0, kIntel);
  Put16(Config, 2, kHeciDeviceId);
  Config[0x0B] = 0x07;  // communication controller
  Config[0x0A] = 0x80;
  UINT32 Hfsts1 =
    (Me.CurrentState & 0xFu) | ((Me.StatusBits & 1u) ? BIT4 : 0u) | (static_cast<UINT32>(Me.OperationMode & 0xF) << 16);
  UINT32 Hfsts2 = (Me.StatusBits & 2u) ? BIT6 : 0u;
  Put32(Config, kHfsts1, Hfsts1);
  Put32(Config, kHfsts2, Hfsts2);
  UINT64 Value = 0;
  for (UINT32 Index = 0; Index < Width; Index++) {
    Value |= static_cast<UINT64>(Config[(Offset + Index) & 0xFF]) << (8 * Index);
  }
  return Value;
}

BOOLEAN MeHostSend(BoardState &State, UINT8 HostAddress, UINT8 MeAddress, CONST UINT8 *Body, UINT32 Length)
{
  MeState &Me = State.Me;
  if (!Me.Present || (Body == nullptr) || (Length == 0) || (Length > kMaxMessage + 16)) {
    return FALSE;
  }
  if ((HostAddress == 0) && (MeAddress == kBusAddress)) {
    BusMessage(Me, Body, Length);
  } else if ((HostAddress == 0) && (MeAddress == kMkhiAddress)) {
    MkhiMessage(Me, Body, Length);
  } else if ((HostAddress == 1) && ((Me.Connected & (1u << (MeAddress & 7))) != 0) && (MeAddress < 16)) {
    switch (MeAddress) {
    case kSensorHubAddress: SensorHubMessage(Me, Body, Length); break;
    case kUpdateAddress: UpdateMessage(Me, Body, Length); break;
    case kFileAddress: FileMessage(Me, Body, Length); break;
    default: Me.Refused++; break;
    }
  } else {
    Me.Refused++;  // nobody listens there: no answer
  }
  return TRUE;
}

MeAnswer MeHostReceive(BoardState &State, UINT8 *Buffer, UINT32 Capacity, UINT32 *Length, UINT8 *MeAddress)
{
  MeState &Me = State.Me;
  if (!Me.Present || (Me.QueueHead >= Me.QueueTail) || (Me.QueueTail > ZR_BOARD_ME_QUEUE_DWORDS)) {
    return MeAnswer::None;
  }
  UINT32 Header = Me.Queue[Me.QueueHead];
  UINT32 Size = Header >> 16;
  UINT32 Dwords = (Size + 3) / 4;
  *Length = Size;
  if (Dwords > Me.QueueTail - Me.QueueHead - 1) {
    Me.QueueHead = Me.QueueTail;  // a torn queue: drop it
    return MeAnswer::None;
  }
  if ((Size > Capacity) || (Buffer == nullptr)) {
    Me.QueueHead += 1 + Dwords;  // lost for the host, as on the wire
    return MeAnswer::TooLong;
  }
  for (UINT32 Index = 0; Index < Size; Index++) {
    Buffer[Index] = static_cast<UINT8>(Me.Queue[Me.QueueHead + 1 + Index / 4] >> (8 * (Index % 4)));
  }
  if (MeAddress != nullptr) {
    *MeAddress = static_cast<UINT8>(Header);
  }
  Me.QueueHead += 1 + Dwords;
  return MeAnswer::Message;
}

VOID MeHostReset(BoardState &State)
{
  MeState &Me = State.Me;
  Me.QueueHead = Me.QueueTail = 0;
  Me.Connected = 0;
}

VOID MePowerOn(BoardState &State)
{
  MeState &Me = State.Me;
  MeHostReset(State);
  if (Me.SessionOpen) {
    // The update was cut short: the firmware it was replacing is gone.
    Me.SessionOpen = 0;
    Me.EndPending = 0;
    Me.FaultEndNever = 0;  // the hang lasts until the power goes
    Me.Interrupted = 1;
    Me.CurrentState = 2;
  }
}

UINT32 MeHostMode(const BoardState &State)
{
  return State.Me.OperationMode;
}

}  // namespace Zr::Board
