/** @file
  The platform's network client on the emulated board.

  HTTP transfers go through the firmware's HTTP driver (downloads with GET,
  uploads as a form POST or a PUT); FTP transfers are a small passive-mode
  client on TCP4 (RETR, STOR) that opens the data connection to the control
  connection's host, whatever address the server names. Only IPv4 literals
  are taken as hosts. User names and passwords in URLs are used for
  the transfer only: nothing here logs a URL or a credential.

  The same driver keeps the interfaces' address view on every interface and
  the stack switch, which connects the interfaces so that the firmware's
  network drivers bind to them.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/Http.h>
#include <Protocol/Ip4Config2.h>
#include <Protocol/ManagedNetwork.h>
#include <Protocol/NetworkClient.h>
#include <Protocol/NetworkStack.h>
#include <Protocol/NicAddress.h>
#include <Protocol/ServiceBinding.h>
#include <Protocol/Tcp4.h>
}

namespace {

// Result codes of this client.
constexpr EFI_STATUS kBadUrl = ZR_NET_STATUS_PREFIX | 0x001;
// These codes share the EFI_STATUS type with firmware errors and are tested with EFI_ERROR
// throughout, so ZR_NET_STATUS_PREFIX has to carry the error bit. Without it a failed transfer
// would pass as a success.
constexpr EFI_STATUS kUnsupportedScheme = ZR_NET_STATUS_PREFIX | 0x002;
constexpr EFI_STATUS kNoAddress = ZR_NET_STATUS_PREFIX | 0x003;
constexpr EFI_STATUS kConnectFailed = ZR_NET_STATUS_PREFIX | 0x004;
constexpr EFI_STATUS kRefused = ZR_NET_STATUS_PREFIX | 0x005;
constexpr EFI_STATUS kConnectionDropped = ZR_NET_STATUS_PREFIX | 0x006;
constexpr EFI_STATUS kTimedOut = ZR_NET_STATUS_PREFIX | 0x007;
constexpr EFI_STATUS kTooLarge = ZR_NET_STATUS_PREFIX | 0x008;
constexpr EFI_STATUS kNoMemory = ZR_NET_STATUS_PREFIX | 0x009;
constexpr EFI_STATUS kNotOnServer = ZR_NET_STATUS_PREFIX | 0x06F;

// Pairs a result code with its message. The text is a static literal; GetNetworkErrorText hands
// out a pool copy, so the table itself is never given away.
struct ErrorText {
  EFI_STATUS Code;
  const char16_t *Text;
};

// Looked up by Code alone, so the order of entries does not matter; if a code were listed twice,
// the first entry would win. A new result code needs an entry here, or callers get EFI_NOT_FOUND
// when they ask for its text.
constexpr ErrorText kErrorTexts[] = {
  {kBadUrl, u"The network address (URL) is not valid."},
  {kUnsupportedScheme, u"Only http:// and ftp:// addresses are supported."},
  {kNoAddress, u"The network interface did not receive an IPv4 address."},
  {kConnectFailed, u"Could not connect to the server."},
  {kRefused, u"The server refused the request."},
  {kConnectionDropped, u"The connection was closed before the whole file arrived."},
  {kTimedOut, u"The network transfer timed out."},
  {kTooLarge, u"The file is larger than expected."},
  {kNoMemory, u"Not enough memory for the download."},
  {kNotOnServer, u"The file was not found on the server."},
  {ZR_NET_STATUS_PREFIX | 0x093, u"The static IPv4 address is not valid."},
  {ZR_NET_STATUS_PREFIX | 0x094, u"The gateway is outside the subnet of the address."},
  {ZR_NET_STATUS_PREFIX | 0x095, u"The address is the network or broadcast address of its subnet."},
  {ZR_NET_STATUS_PREFIX | 0x096, u"The subnet mask is not valid."},
  {ZR_NET_STATUS_PREFIX | 0x097, u"The gateway is the network or broadcast address of its subnet."},
  {ZR_NET_STATUS_PREFIX | 0x10E, u"The network interfaces could not be listed."},
  {ZR_NET_STATUS_PREFIX | 0x10F, u"No network interface is available."},
};

// Applies when the timeout option is unset and also when it is set to 0, so no wait in this driver
// is cut to nothing or left endless.
constexpr UINT16 kDefaultTimeoutSeconds = 30;
constexpr UINT16 kHttpPort = 80;
constexpr UINT16 kFtpPort = 21;
// Upper bound for one HTTP body read and for one piece of an FTP upload. It also keeps the upload
// pieces within the 32-bit lengths of the TCP4 tokens.
constexpr UINTN kChunkSize = 64 * 1024;
// Counts the terminator: a user name, a password or a remote name may have at most 255 characters.
constexpr UINTN kTextMax = 256;

// ---------------------------------------------------------------- options

enum class OptionKind { U64, U16, U8, Boolean, Text };

// One client setting. Numbers of all widths are widened into Value; strings live in Text, and
// Value then keeps its initial 0.
struct Option {
  UINTN Id;
  // Decides how many bytes SetClientOption reads from, and GetClientOption writes to, the caller's
  // untyped pointer. A wrong kind would touch memory beyond the caller's variable.
  OptionKind Kind;
  // Tells a value of 0 that was given from no value at all: OptionOr falls back to its default,
  // and GetClientOption reports EFI_NOT_FOUND, while this is FALSE.
  BOOLEAN Set;
  UINT64 Value;
  // Pool copy owned by the table and freed when a new text replaces it. It may be null even when
  // Set is TRUE, after a caller stored a null string.
  CHAR8 *Text;
};

// Options 19 and 23 have values from the start: DNS from the interface, DHCP.
constinit Option gOptions[] = {
  {ZR_NET_OPTION_RETRIES, OptionKind::U64, FALSE, 0, nullptr},
  {ZR_NET_OPTION_EXPECTED_SIZE, OptionKind::U64, FALSE, 0, nullptr},
  {ZR_NET_OPTION_UPLOAD_TO_URL, OptionKind::Boolean, FALSE, 0, nullptr},
  {ZR_NET_OPTION_DNS_SERVERS, OptionKind::Text, FALSE, 0, nullptr},
  {ZR_NET_OPTION_CONNECT_TRIES, OptionKind::U16, FALSE, 0, nullptr},
  {ZR_NET_OPTION_TIMEOUT, OptionKind::U16, FALSE, 0, nullptr},
  {ZR_NET_OPTION_DNS_FROM_SETUP, OptionKind::U8, TRUE, 0, nullptr},
  {ZR_NET_OPTION_STATIC_ADDRESS, OptionKind::Text, FALSE, 0, nullptr},
  {ZR_NET_OPTION_STATIC_MASK, OptionKind::Text, FALSE, 0, nullptr},
  {ZR_NET_OPTION_STATIC_GATEWAY, OptionKind::Text, FALSE, 0, nullptr},
  {ZR_NET_OPTION_STATIC_ENABLE, OptionKind::U8, TRUE, 0, nullptr},  // DHCP unless set up otherwise
};

// Linear search by Id; null means that the client does not know the option, which the setter and
// getter report as EFI_UNSUPPORTED.
Option *FindOption(UINTN Id)
{
  for (auto &Entry : gOptions) {
    if (Entry.Id == Id) {
      return &Entry;
    }
  }
  return nullptr;
}

// Meant for numeric options: an unknown or unset Id gives Default, while a set one gives its value
// even if that is 0. Callers for which 0 makes no sense have to treat it themselves, as
// TimeoutMicroseconds does.
UINT64 OptionOr(UINTN Id, UINT64 Default)
{
  Option *Entry = FindOption(Id);
  return ((Entry != nullptr) && Entry->Set) ? Entry->Value : Default;
}

// The time budget of one wait, not of a whole transfer: each WaitFor and WaitForAddress starts
// with the full amount. With the option unset or 0 the result is 30 * 1000000 = 30000000. The
// largest 16-bit setting, 65535 s, gives 65535000000, which needs the 64-bit type.
UINT64 TimeoutMicroseconds()
{
  UINT64 Seconds = OptionOr(ZR_NET_OPTION_TIMEOUT, kDefaultTimeoutSeconds);
  return MultU64x32((Seconds == 0) ? kDefaultTimeoutSeconds : Seconds, 1000000);
}

// ---------------------------------------------------------------- URLs

enum class Scheme { Http, Ftp };

/// A parsed URL; the credentials are wiped when it goes.
struct ParsedUrl {
  // Http is the first enumerator, so a record from AllocateZeroPool, where these initializers do
  // not run, starts with the same state as a constructed one.
  Scheme Kind = Scheme::Http;
  // The four octets in network order, as ParseHost finds them from left to right; TcpConnection
  // copies them straight into the remote address.
  UINT8 Host[4] = {};
  UINT16 Port = 0;
  // Stored decoded. An empty name means no credentials: HTTP then sends no Authorization header
  // and FTP logs in as "anonymous".
  CHAR8 User[kTextMax] = {};
  CHAR8 Password[kTextMax] = {};
  // Stored as written in the URL, with any %XX still encoded. HTTP puts it into the request target
  // like that; FtpUploadPath decodes it for a STOR command.
  CHAR8 Path[1024] = {};  ///< begins with "/"
  // The transfer functions keep this record in pool memory, and FreePool runs no destructor. They
  // therefore call it by hand before freeing, on their common exit path; a new early return
  // between allocation and that point would skip the wipe.
  ~ParsedUrl()
  {
    ZeroMem(User, sizeof(User));
    ZeroMem(Password, sizeof(Password));
  }
};

// Gives 0 to 15, or -1 for anything that is not a hex digit, so CopyDecoded can test both digits
// before it combines them.
INTN HexValue(CHAR8 C)
{
  if ((C >= '0') && (C <= '9')) {
    return C - '0';
  }
  if ((C >= 'a') && (C <= 'f')) {
    return C - 'a' + 10;
  }
  if ((C >= 'A') && (C <= 'F')) {
    return C - 'A' + 10;
  }
  return -1;
}

/// Copies [Begin, End) into Out, decoding %XX; FALSE when it does not fit.
BOOLEAN CopyDecoded(CONST CHAR8 *Begin, CONST CHAR8 *End, CHAR8 *Out, UINTN Capacity)
{
  // Used stays below Capacity, because one byte is held back for the terminator. Capacity must be
  // at least 1.
  UINTN Used = 0;
  for (CONST CHAR8 *P = Begin; P < End; P++) {
    CHAR8 C = *P;
    // An escape is decoded when two hex digits follow inside the range: "a%20b" gives "a b". A
    // lone or malformed percent sign is copied unchanged, so "5%zz" stays "5%zz".
    if ((C == '%') && (End - P >= 3) && (HexValue(P[1]) >= 0) && (HexValue(P[2]) >= 0)) {
      C = static_cast<CHAR8>(HexValue(P[1]) * 16 + HexValue(P[2]));
      P += 2;
    }
    // An encoded zero byte ("%00") would end the string early and hide what follows it, so it
    // fails like text that is too long.
    if ((C == '\0') || (Used + 1 >= Capacity)) {
      return FALSE;
    }
    Out[Used++] = C;
  }
  Out[Used] = '\0';
  return TRUE;
}

BOOLEAN ParseHost(CONST CHAR8 *Begin, CONST CHAR8 *End, UINT8 *Host)
{
  UINTN Part = 0;
  UINT32 Value = 0;
  BOOLEAN Digit = FALSE;
  // The loop has no end condition because the end of the range must be handled like a dot: it
  // closes the last part.
  for (CONST CHAR8 *P = Begin;; P++) {
    if ((P == End) || (*P == '.')) {
      // Digit catches an empty part, and the test of Part keeps a fifth number from being written
      // past the four bytes of Host.
      if (!Digit || (Part > 3)) {
        return FALSE;
      }
      Host[Part++] = static_cast<UINT8>(Value);
      if (P == End) {
        return Part == 4;
      }
      Value = 0;
      Digit = FALSE;
    } else if ((*P >= '0') && (*P <= '9')) {
      Value = Value * 10 + static_cast<UINT32>(*P - '0');
      Digit = TRUE;
      // Checked after each digit, so Value cannot exceed 2559 before the test and a long run of
      // digits cannot wrap around to a valid octet.
      if (Value > 255) {
        return FALSE;
      }
    } else {
      return FALSE;
    }
  }
}

EFI_STATUS ParseUrl(CONST CHAR8 *Url, ParsedUrl *Out)
{
  CONST CHAR8 *Rest = nullptr;
  // The scheme is compared case-sensitively. It also sets the default port, which an explicit port
  // replaces further down.
  if (AsciiStrnCmp(Url, "http://", 7) == 0) {
    Out->Kind = Scheme::Http;
    Out->Port = kHttpPort;
    Rest = Url + 7;
  } else if (AsciiStrnCmp(Url, "ftp://", 6) == 0) {
    Out->Kind = Scheme::Ftp;
    Out->Port = kFtpPort;
    Rest = Url + 6;
  } else {
    // Text with "://" has some other scheme and gets its own message; text without it is not taken
    // as a URL at all.
    return (AsciiStrStr(Url, "://") != nullptr) ? kUnsupportedScheme : kBadUrl;
  }
  CONST CHAR8 *AuthorityEnd = Rest;
  while ((*AuthorityEnd != '\0') && (*AuthorityEnd != '/')) {
    AuthorityEnd++;
  }
  CONST CHAR8 *HostBegin = Rest;
  // Runs on to the last "@", so an unencoded "@" inside a password still belongs to the password.
  // An "@" in the path is not seen, because the scan stops at AuthorityEnd.
  for (CONST CHAR8 *P = Rest; P < AuthorityEnd; P++) {
    if (*P == '@') {
      HostBegin = P + 1;
    }
  }
  if (HostBegin != Rest) {
    CONST CHAR8 *Colon = Rest;
    // HostBegin - 1 is the "@" itself. The first colon ends the user name, so later colons belong
    // to the password; without a colon the password range is empty.
    while ((Colon < HostBegin - 1) && (*Colon != ':')) {
      Colon++;
    }
    if (!CopyDecoded(Rest, Colon, Out->User, sizeof(Out->User)) ||
        !CopyDecoded((Colon < HostBegin - 1) ? Colon + 1 : Colon, HostBegin - 1, Out->Password,
                     sizeof(Out->Password))) {
      return kBadUrl;
    }
  }
  CONST CHAR8 *HostEnd = HostBegin;
  while ((HostEnd < AuthorityEnd) && (*HostEnd != ':')) {
    HostEnd++;
  }
  if (!ParseHost(HostBegin, HostEnd, Out->Host)) {
    return kBadUrl;
  }
  if (HostEnd < AuthorityEnd) {
    UINT32 Port = 0;
    for (CONST CHAR8 *P = HostEnd + 1; P < AuthorityEnd; P++) {
      // The limit is tested after each digit. The previous value is at most 65535, so the product
      // stays far below the 32-bit range and cannot wrap back into a valid port.
      if ((*P < '0') || (*P > '9') || ((Port = Port * 10 + static_cast<UINT32>(*P - '0')) > 0xFFFF)) {
        return kBadUrl;
      }
    }
    // Covers both ":0" and a colon with no digits after it.
    if (Port == 0) {
      return kBadUrl;
    }
    Out->Port = static_cast<UINT16>(Port);
  }
  if (*AuthorityEnd == '\0') {
    return kBadUrl;
  }
  UINTN PathLength = AsciiStrLen(AuthorityEnd);
  if (PathLength >= sizeof(Out->Path)) {
    return kBadUrl;
  }
  // Control characters would split a request line or an FTP command.
  for (UINTN Index = 0; Index < PathLength; Index++) {
    // The cast matters where CHAR8 is signed: bytes from 0x80 up would otherwise be negative and
    // be rejected as control characters.
    if (static_cast<UINT8>(AuthorityEnd[Index]) < 0x20) {
      return kBadUrl;
    }
  }
  CopyMem(Out->Path, AuthorityEnd, PathLength + 1);
  return EFI_SUCCESS;
}

// ---------------------------------------------------------------- waiting

VOID EFIAPI SetFlag(EFI_EVENT, VOID *Context)
{
  *static_cast<volatile BOOLEAN *>(Context) = TRUE;
}

/// An event whose signal sets a flag; closed when it goes.
class SignalFlag {
public:
  // The event gets the address of mDone as its context, so the object must stay where it is until
  // the event is closed; that is why copying is deleted. The member initializers run before this
  // body, so the flag is FALSE before the event exists.
  SignalFlag() { gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, SetFlag, const_cast<BOOLEAN *>(&mDone), &mEvent); }
  ~SignalFlag()
  {
    if (mEvent != nullptr) {
      gBS->CloseEvent(mEvent);
    }
  }
  SignalFlag(const SignalFlag &) = delete;
  SignalFlag &operator=(const SignalFlag &) = delete;
  EFI_EVENT Event() const { return mEvent; }
  BOOLEAN Done() const { return mDone; }
  // Needed before the same object is used for another token. Otherwise WaitFor would see the old
  // completion and return before the new data has arrived.
  VOID Rearm() { mDone = FALSE; }

private:
  EFI_EVENT mEvent = nullptr;
  volatile BOOLEAN mDone = FALSE;
};

/// Polls until the flag is set; FALSE on timeout.
template <typename PollFn>
BOOLEAN WaitFor(const SignalFlag &Flag, PollFn Poll)
{
  // Counts only the time spent in Stall, so slow polls make the real wait longer than the setting.
  // The steps are 1 ms: 30 s allow about 30000 polls.
  UINT64 Left = TimeoutMicroseconds();
  while (!Flag.Done()) {
    Poll();
    if (Flag.Done()) {
      break;
    }
    // Tested after the poll, so the drivers get one last chance after the final stall. On FALSE
    // the token may still be pending, and the caller has to deal with it before its buffers go.
    if (Left == 0) {
      return FALSE;
    }
    gBS->Stall(1000);
    Left = (Left > 1000) ? Left - 1000 : 0;
  }
  return TRUE;
}

/// Waits until an interface with TCP4 has an IPv4 address; its handle.
EFI_STATUS WaitForAddress(EFI_HANDLE *Interface)
{
  UINT64 Left = TimeoutMicroseconds();
  for (;;) {
    UINTN Count = 0;
    EFI_HANDLE *Handles = nullptr;
    if (!EFI_ERROR(
          gBS->LocateHandleBuffer(ByProtocol, &gEfiTcp4ServiceBindingProtocolGuid, nullptr, &Count, &Handles))) {
      for (UINTN Index = 0; (Index < Count) && (*Interface == nullptr); Index++) {
        EFI_IP4_CONFIG2_PROTOCOL *Config = nullptr;
        if (EFI_ERROR(
              gBS->HandleProtocol(Handles[Index], &gEfiIp4Config2ProtocolGuid, reinterpret_cast<VOID **>(&Config)))) {
          continue;
        }
        // The first call with size 0 only asks for the length; an answer other than
        // EFI_BUFFER_TOO_SMALL means there is nothing to read on this interface.
        UINTN Size = 0;
        if (Config->GetData(Config, Ip4Config2DataTypeInterfaceInfo, &Size, nullptr) != EFI_BUFFER_TOO_SMALL) {
          continue;
        }
        auto *Info = static_cast<EFI_IP4_CONFIG2_INTERFACE_INFO *>(AllocateZeroPool(Size));
        if ((Info != nullptr) && !EFI_ERROR(Config->GetData(Config, Ip4Config2DataTypeInterfaceInfo, &Size, Info)) &&
            (ReadUnaligned32(reinterpret_cast<UINT32 *>(&Info->StationAddress)) != 0)) {
          *Interface = Handles[Index];
        }
        if (Info != nullptr) {
          FreePool(Info);
        }
      }
      FreePool(Handles);
    }
    if (*Interface != nullptr) {
      return EFI_SUCCESS;
    }
    if (Left == 0) {
      return kNoAddress;
    }
    // Pauses 10 ms between passes, longer than WaitFor, because each pass walks all the handles
    // and allocates memory.
    gBS->Stall(10000);
    Left = (Left > 10000) ? Left - 10000 : 0;
  }
}

/// A child of a service binding on an interface, destroyed when it goes.
class ServiceChild {
public:
  // The three steps depend on each other, and the first failure stops the chain. mInterface is
  // then null, which users test through Get. A child that was created before the last step failed
  // stays in mChild and is still destroyed.
  ServiceChild(EFI_HANDLE Interface, EFI_GUID *Binding, EFI_GUID *Protocol)
  {
    if (EFI_ERROR(gBS->HandleProtocol(Interface, Binding, reinterpret_cast<VOID **>(&mBinding))) ||
        EFI_ERROR(mBinding->CreateChild(mBinding, &mChild)) ||
        EFI_ERROR(gBS->HandleProtocol(mChild, Protocol, &mInterface))) {
      mInterface = nullptr;
    }
  }
  ~ServiceChild()
  {
    // mChild is set only after mBinding was found, so the binding pointer is valid here.
    if (mChild != nullptr) {
      mBinding->DestroyChild(mBinding, mChild);
    }
  }
  ServiceChild(const ServiceChild &) = delete;
  ServiceChild &operator=(const ServiceChild &) = delete;
  // The cast is unchecked: T must be the type that belongs to the Protocol GUID given to the
  // constructor. The pointer is valid only as long as this object lives.
  template <typename T>
  T *Get() const
  {
    return static_cast<T *>(mInterface);
  }

private:
  EFI_SERVICE_BINDING_PROTOCOL *mBinding = nullptr;
  EFI_HANDLE mChild = nullptr;
  VOID *mInterface = nullptr;
};

/// The download buffer, grown as data arrives and bounded by the limit.
class Download {
public:
  // A limit of 0 means that the size is not bounded.
  explicit Download(UINT64 Limit) : mLimit(Limit) {}
  ~Download()
  {
    if (mData != nullptr) {
      FreePool(mData);
    }
  }
  Download(const Download &) = delete;
  Download &operator=(const Download &) = delete;

  // Grows the capacity to Size and never shrinks it. The limit is tested first, so a file
  // announced as too large fails before memory is spent on it.
  EFI_STATUS Reserve(UINTN Size)
  {
    if ((mLimit != 0) && (Size > mLimit)) {
      return kTooLarge;
    }
    if (Size <= mCapacity) {
      return EFI_SUCCESS;
    }
    // Passing mUsed as the old size copies only the bytes that have arrived. When the allocation
    // fails the old buffer stays valid and stays in mData, so the destructor still frees it.
    UINT8 *Bigger = static_cast<UINT8 *>(ReallocatePool(mUsed, Size, mData));
    if (Bigger == nullptr) {
      return kNoMemory;
    }
    mData = Bigger;
    mCapacity = Size;
    return EFI_SUCCESS;
  }
  // Copies Length bytes behind those already there and grows the buffer when needed. On an error
  // nothing is added and the earlier bytes are kept.
  EFI_STATUS Append(CONST VOID *Bytes, UINTN Length)
  {
    // Keeps the sum mUsed + Length in the following lines from wrapping around to a small number.
    if (Length > MAX_UINTN - mUsed) {
      return kTooLarge;
    }
    if (mUsed + Length > mCapacity) {
      // Doubling keeps the number of reallocations low when the final size is unknown. With 16384
      // bytes used and full, another 1000 ask for MAX(17384, 32768) = 32768.
      UINTN Want = (mCapacity > (MAX_UINTN / 2)) ? (mUsed + Length) : MAX(mUsed + Length, mCapacity * 2);
      // Doubling must not fail a file that would still fit. With a limit of 20000 the 32768 from
      // above falls back to the exact 17384; Reserve then refuses only if the exact need is over
      // the limit.
      if ((mLimit != 0) && (Want > mLimit)) {
        Want = mUsed + Length;
      }
      EFI_STATUS Status = Reserve(Want);
      if (EFI_ERROR(Status)) {
        return Status;
      }
    }
    CopyMem(mData + mUsed, Bytes, Length);
    mUsed += Length;
    return EFI_SUCCESS;
  }
  // Lets a receiver write straight into the buffer without a copy. At most Spare() bytes may go
  // there, Grow must follow with the count, and the pointer is stale after a call that
  // reallocates.
  UINT8 *Tail() const { return mData + mUsed; }
  UINTN Spare() const { return mCapacity - mUsed; }
  VOID Grow(UINTN Length) { mUsed += Length; }
  UINTN Used() const { return mUsed; }
  // Gives the pool buffer to the caller, who then has to free it. Clearing mData afterwards keeps
  // the destructor from freeing it as well.
  VOID HandOver(VOID **Buffer, UINTN *Size)
  {
    // An empty file has never allocated anything. One byte is taken so that the caller gets a
    // buffer it can free, with a size of 0.
    if (mData == nullptr) {
      mData = static_cast<UINT8 *>(AllocatePool(1));
    }
    *Buffer = mData;
    *Size = mUsed;
    mData = nullptr;
  }

private:
  UINT64 mLimit;
  UINT8 *mData = nullptr;
  UINTN mCapacity = 0;
  UINTN mUsed = 0;
};

// ---------------------------------------------------------------- HTTP

constexpr CHAR8 kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/// "Basic " and base64 of "user:password" into Out.
BOOLEAN BasicCredentials(CONST ParsedUrl &Url, CHAR8 *Out, UINTN Capacity)
{
  // Room for two texts of 255 characters, the colon and the terminator. It holds the clear
  // password, so both ways out of the function wipe it.
  CHAR8 Plain[2 * kTextMax + 2];
  AsciiSPrint(Plain, sizeof(Plain), "%a:%a", Url.User, Url.Password);
  UINTN Length = AsciiStrLen(Plain);
  // Six characters for "Basic ", four for each started group of three bytes, and the terminator.
  // The longest input of 511 bytes needs 6 + 684 + 1 = 691, which fits the caller's 700.
  if (6 + ((Length + 2) / 3) * 4 + 1 > Capacity) {
    ZeroMem(Plain, sizeof(Plain));
    return FALSE;
  }
  CopyMem(Out, "Basic ", 6);
  UINTN Used = 6;
  // Packs three bytes into 24 bits and writes them as four 6-bit digits. "a:b" is 0x613A62 and
  // becomes "YTpi"; the two bytes of "a:" become "YTo=", with "=" for the missing third byte.
  for (UINTN Index = 0; Index < Length; Index += 3) {
    UINT32 Group = static_cast<UINT32>(static_cast<UINT8>(Plain[Index])) << 16;
    if (Index + 1 < Length) {
      Group |= static_cast<UINT32>(static_cast<UINT8>(Plain[Index + 1])) << 8;
    }
    if (Index + 2 < Length) {
      Group |= static_cast<UINT8>(Plain[Index + 2]);
    }
    Out[Used++] = kBase64[(Group >> 18) & 0x3F];
    Out[Used++] = kBase64[(Group >> 12) & 0x3F];
    Out[Used++] = (Index + 1 < Length) ? kBase64[(Group >> 6) & 0x3F] : '=';
    Out[Used++] = (Index + 2 < Length) ? kBase64[Group & 0x3F] : '=';
  }
  Out[Used] = '\0';
  ZeroMem(Plain, sizeof(Plain));
  return TRUE;
}

/// Configures Http and sends one request to the URL (its credentials in the
/// Authorization header), with an optional body.
EFI_STATUS HttpSendRequest(EFI_HTTP_PROTOCOL *Http, CONST ParsedUrl &Url, EFI_HTTP_METHOD Method,
                           CONST CHAR8 *ContentType, VOID *Body, UINTN BodyLength)
{
  EFI_HTTPv4_ACCESS_POINT Node = {};
  Node.UseDefaultAddress = TRUE;
  EFI_HTTP_CONFIG_DATA Config = {};
  Config.HttpVersion = HttpVersion11;
  // The driver wants milliseconds. Even the largest timeout setting gives 65535000, so the
  // narrowing cast loses nothing.
  Config.TimeOutMillisec = static_cast<UINT32>(DivU64x32(TimeoutMicroseconds(), 1000));
  Config.AccessPoint.IPv4Node = &Node;
  // Node is a local that Config merely points to. UseDefaultAddress takes the station address from
  // the interface, which is why WaitForAddress has to succeed before a transfer.
  if (EFI_ERROR(Http->Configure(Http, &Config))) {
    return kConnectFailed;
  }

  // The URL without credentials; they travel in the Authorization header.
  CHAR16 Target[1100];
  // The longest target is 28 characters of scheme, host and port plus a path of 1023, so 1100
  // leaves room. The size argument is in bytes, not in characters.
  UnicodeSPrint(Target, sizeof(Target), u"http://%d.%d.%d.%d:%d%a"_c16, Url.Host[0], Url.Host[1], Url.Host[2],
                Url.Host[3], Url.Port, Url.Path);
  CHAR8 HostValue[32];
  AsciiSPrint(HostValue, sizeof(HostValue), "%d.%d.%d.%d:%d", Url.Host[0], Url.Host[1], Url.Host[2], Url.Host[3],
              Url.Port);
  CHAR8 LengthValue[24];
  AsciiSPrint(LengthValue, sizeof(LengthValue), "%lu", UINT64{BodyLength});
  CHAR8 Authorization[700];
  // Five slots are exactly what the fullest request uses: Host, Accept, the two body headers and
  // Authorization. One more header needs a larger array.
  EFI_HTTP_HEADER Headers[5] = {
    {const_cast<CHAR8 *>("Host"), HostValue},
    {const_cast<CHAR8 *>("Accept"), const_cast<CHAR8 *>("*/*")},
  };
  UINTN HeaderCount = 2;
  // The pointer decides, not the length: an upload of an empty file passes a non-null Body and so
  // still announces "Content-Length: 0".
  if (Body != nullptr) {
    Headers[HeaderCount++] = {const_cast<CHAR8 *>("Content-Type"), const_cast<CHAR8 *>(ContentType)};
    Headers[HeaderCount++] = {const_cast<CHAR8 *>("Content-Length"), LengthValue};
  }
  if (Url.User[0] != '\0') {
    if (!BasicCredentials(Url, Authorization, sizeof(Authorization))) {
      return kBadUrl;
    }
    Headers[HeaderCount++] = {const_cast<CHAR8 *>("Authorization"), Authorization};
  }
  EFI_HTTP_REQUEST_DATA Request = {Method, Target};
  EFI_HTTP_MESSAGE Message = {};
  Message.Data.Request = &Request;
  Message.HeaderCount = HeaderCount;
  Message.Headers = Headers;
  Message.BodyLength = BodyLength;
  Message.Body = Body;
  SignalFlag Sent;
  EFI_HTTP_TOKEN Token = {Sent.Event(), EFI_SUCCESS, &Message};
  // Message, headers and body are locals or caller memory that the token refers to, so this
  // function does not return while the request is pending: it waits for completion or cancels.
  EFI_STATUS Status = Http->Request(Http, &Token);
  BOOLEAN Finished = !EFI_ERROR(Status) && WaitFor(Sent, [&] { Http->Poll(Http); });
  // Done before the results are looked at, so that every exit below leaves the stack without the
  // encoded password.
  ZeroMem(Authorization, sizeof(Authorization));
  if (EFI_ERROR(Status) || EFI_ERROR(Token.Status)) {
    return kConnectFailed;
  }
  if (!Finished) {
    Http->Cancel(Http, &Token);
    return kTimedOut;
  }
  return EFI_SUCCESS;
}

/// The status line and headers of the reply, with the first part of its body
/// in Chunk (ChunkLength in: its capacity, out: bytes there). Without a
/// chunk only the headers are read: a reply without a body completes so.
EFI_STATUS HttpReadReply(EFI_HTTP_PROTOCOL *Http, SignalFlag &Received, VOID *Chunk, UINTN *ChunkLength,
                         EFI_HTTP_STATUS_CODE *Code, UINT64 *Length)
{
  EFI_HTTP_RESPONSE_DATA Response = {};
  EFI_HTTP_MESSAGE Reply = {};
  Reply.Data.Response = &Response;
  // BodyLength is the capacity going in and the received count coming out. With 0 and no buffer
  // the driver completes after the headers.
  Reply.BodyLength = (Chunk != nullptr) ? *ChunkLength : 0;
  Reply.Body = (Chunk != nullptr) ? Chunk : nullptr;
  // Uses the caller's flag, which stays set after this call; HttpGet rearms it before it reads the
  // rest of the body.
  EFI_HTTP_TOKEN ReplyToken = {Received.Event(), EFI_SUCCESS, &Reply};
  if (EFI_ERROR(Http->Response(Http, &ReplyToken))) {
    return kConnectionDropped;
  }
  if (!WaitFor(Received, [&] { Http->Poll(Http); })) {
    Http->Cancel(Http, &ReplyToken);
    return kTimedOut;
  }
  *Length = MAX_UINT64;
  // The driver allocates the header array and its strings, and the receiver has to free them. This
  // runs before the token status is tested, so headers that came with a failed reply are released
  // too. *Length keeps MAX_UINT64 when no Content-Length was among them.
  for (UINTN Index = 0; Index < Reply.HeaderCount; Index++) {
    if (AsciiStriCmp(Reply.Headers[Index].FieldName, "Content-Length") == 0) {
      *Length = AsciiStrDecimalToUint64(Reply.Headers[Index].FieldValue);
    }
    FreePool(Reply.Headers[Index].FieldName);
    FreePool(Reply.Headers[Index].FieldValue);
  }
  if (Reply.Headers != nullptr) {
    FreePool(Reply.Headers);
  }
  if (EFI_ERROR(ReplyToken.Status)) {
    return kConnectionDropped;
  }
  *ChunkLength = Reply.BodyLength;
  *Code = Response.StatusCode;
  DEBUG((DEBUG_INFO, "ZR-NET http reply %u, length %lu\n", Response.StatusCode, *Length));
  return EFI_SUCCESS;
}

// Sends the request, reads the headers with up to 1024 bytes of body, reserves the announced size
// and then reads the rest directly into the buffer. Success means that Into holds exactly the
// announced number of bytes.
EFI_STATUS HttpGet(EFI_HANDLE Interface, CONST ParsedUrl &Url, Download &Into, ZR_TRANSFER_PROGRESS Progress)
{
  ServiceChild Child(Interface, &gEfiHttpServiceBindingProtocolGuid, &gEfiHttpProtocolGuid);
  auto *Http = Child.Get<EFI_HTTP_PROTOCOL>();
  if (Http == nullptr) {
    return kConnectFailed;
  }
  EFI_STATUS Status = HttpSendRequest(Http, Url, HttpMethodGet, nullptr, nullptr, 0);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT8 Chunk[1024];
  UINTN ChunkLength = sizeof(Chunk);
  EFI_HTTP_STATUS_CODE Code = HTTP_STATUS_UNSUPPORTED_STATUS;
  UINT64 Length = MAX_UINT64;
  SignalFlag Received;
  Status = HttpReadReply(Http, Received, Chunk, &ChunkLength, &Code, &Length);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Code == HTTP_STATUS_404_NOT_FOUND) {
    return kNotOnServer;
  }
  if (Code != HTTP_STATUS_200_OK) {
    return kRefused;
  }
  if (Length == MAX_UINT64) {
    return kRefused;  // a length is needed to tell a whole file from a cut one
  }
  // Matters where UINTN is 32 bits wide: the casts below would otherwise cut a length above 4 GB
  // down to a small one.
  if (Length > MAX_UINTN) {
    return kTooLarge;
  }
  // Applies the download limit to the announced length before the bulk of the body is read, and
  // makes the later reads fit without reallocation.
  Status = Into.Reserve(static_cast<UINTN>(Length));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // Holds the first part to the announced length, so the Append below stays inside the reserved
  // memory and cannot fail.
  if (ChunkLength > Length) {
    return kRefused;
  }
  Into.Append(Chunk, ChunkLength);
  Progress(Length, Into.Used());
  // For a length of 100000 with 1024 bytes in the first part, the reads ask for at most 65536 and
  // then 33440 bytes. A read may return less; the loop then asks again for what is left. An empty
  // file skips the loop.
  while (Into.Used() < Length) {
    EFI_HTTP_MESSAGE Body = {};
    // Never asks for more than is missing. Since the whole length is reserved, the driver cannot
    // write beyond the buffer behind Tail().
    Body.BodyLength = MIN(static_cast<UINTN>(Length) - Into.Used(), kChunkSize);
    Body.Body = Into.Tail();
    Received.Rearm();
    EFI_HTTP_TOKEN BodyToken = {Received.Event(), EFI_SUCCESS, &Body};
    if (EFI_ERROR(Http->Response(Http, &BodyToken))) {
      return kConnectionDropped;
    }
    if (!WaitFor(Received, [&] { Http->Poll(Http); })) {
      Http->Cancel(Http, &BodyToken);
      return kTimedOut;
    }
    // A read that completes with no bytes would make no progress, so it counts as the end of the
    // connection instead of looping on.
    if (EFI_ERROR(BodyToken.Status) || (Body.BodyLength == 0)) {
      DEBUG((DEBUG_INFO, "ZR-NET http connection closed after %lu of %lu bytes\n", UINT64{Into.Used()}, Length));
      return kConnectionDropped;
    }
    Into.Grow(Body.BodyLength);
    Progress(Length, Into.Used());
  }
  return EFI_SUCCESS;
}

constexpr CHAR8 kFormBoundary[] = "ZrUploadBoundary7f3c";

/// Sends the file: to the URL itself as a form field that carries its name,
/// or, when the URL names the file's place, as the body of a PUT.
EFI_STATUS HttpPut(EFI_HANDLE Interface, CONST ParsedUrl &Url, CONST CHAR8 *RemoteName, BOOLEAN ToUrl, CONST VOID *Data,
                   UINTN Size, ZR_TRANSFER_PROGRESS Progress)
{
  ServiceChild Child(Interface, &gEfiHttpServiceBindingProtocolGuid, &gEfiHttpProtocolGuid);
  auto *Http = Child.Get<EFI_HTTP_PROTOCOL>();
  if (Http == nullptr) {
    return kConnectFailed;
  }
  // Both parts stay empty for a PUT, whose body is the bare file. For a form they frame the file
  // data; UploadFile limits the name to 255 characters, with which the head still fits here.
  CHAR8 Head[512];
  CHAR8 Tail[64];
  Head[0] = '\0';
  Tail[0] = '\0';
  if (ToUrl) {
    AsciiSPrint(Head, sizeof(Head),
                "--%a\r\nContent-Disposition: form-data; name=\"file\"; filename=\"%a\"\r\n"
                "Content-Type: application/octet-stream\r\n\r\n",
                kFormBoundary, RemoteName);
    AsciiSPrint(Tail, sizeof(Tail), "\r\n--%a--\r\n", kFormBoundary);
  }
  UINTN HeadLength = AsciiStrLen(Head);
  UINTN TailLength = AsciiStrLen(Tail);
  // The subtraction form cannot overflow, and its extra 1 covers the spare byte of the allocation
  // below.
  if (Size > MAX_UINTN - HeadLength - TailLength - 1) {
    return kTooLarge;
  }
  UINTN BodyLength = HeadLength + Size + TailLength;
  // The spare byte keeps the request non-null and the allocation non-zero when an empty file is
  // sent with PUT.
  auto *Body = static_cast<UINT8 *>(AllocatePool(BodyLength + 1));
  if (Body == nullptr) {
    return kNoMemory;
  }
  CopyMem(Body, Head, HeadLength);
  CopyMem(Body + HeadLength, Data, Size);
  CopyMem(Body + HeadLength + Size, Tail, TailLength);
  CHAR8 ContentType[96];
  AsciiSPrint(ContentType, sizeof(ContentType), "multipart/form-data; boundary=%a", kFormBoundary);
  EFI_STATUS Status = HttpSendRequest(Http, Url, ToUrl ? HttpMethodPost : HttpMethodPut,
                                      ToUrl ? ContentType : "application/octet-stream", Body, BodyLength);
  // Possible at this point because HttpSendRequest returns after the driver has finished with the
  // body or the request was cancelled.
  FreePool(Body);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINTN ChunkLength = 0;
  EFI_HTTP_STATUS_CODE Code = HTTP_STATUS_UNSUPPORTED_STATUS;
  UINT64 Length = MAX_UINT64;
  SignalFlag Received;
  Status = HttpReadReply(Http, Received, nullptr, &ChunkLength, &Code, &Length);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Code == HTTP_STATUS_404_NOT_FOUND) {
    return kNotOnServer;
  }
  if ((Code != HTTP_STATUS_200_OK) && (Code != HTTP_STATUS_201_CREATED) && (Code != HTTP_STATUS_204_NO_CONTENT)) {
    return kRefused;
  }
  Progress(Size, Size);
  return EFI_SUCCESS;
}

// ---------------------------------------------------------------- TCP4, FTP

class TcpConnection {
public:
  explicit TcpConnection(EFI_HANDLE Interface)
    : mChild(Interface, &gEfiTcp4ServiceBindingProtocolGuid, &gEfiTcp4ProtocolGuid)
  {
    mTcp = mChild.Get<EFI_TCP4_PROTOCOL>();
  }
  // Drops the connection with a reset when nobody called Finish, which is the usual end after an
  // error or a download. The body runs before mChild is destroyed, so mTcp is still valid here.
  ~TcpConnection()
  {
    if (mTcp == nullptr) {
      return;
    }
    // The wait keeps Closed and Token alive until the driver has signalled; a failure is ignored,
    // since the Configure call below resets the instance in any case.
    if (mConnected) {
      SignalFlag Closed;
      EFI_TCP4_CLOSE_TOKEN Token = {};
      Token.CompletionToken.Event = Closed.Event();
      Token.AbortOnClose = TRUE;
      if (!EFI_ERROR(mTcp->Close(mTcp, &Token))) {
        WaitFor(Closed, [&] { mTcp->Poll(mTcp); });
      }
    }
    mTcp->Configure(mTcp, nullptr);
  }
  TcpConnection(const TcpConnection &) = delete;
  TcpConnection &operator=(const TcpConnection &) = delete;

  // Opens the connection actively from the interface's own address. mConnected becomes TRUE only
  // after the handshake has completed, and both Finish and the destructor depend on it. Call it
  // once, before Send and Receive.
  EFI_STATUS Connect(CONST UINT8 *Host, UINT16 Port)
  {
    if (mTcp == nullptr) {
      return kConnectFailed;
    }
    EFI_TCP4_CONFIG_DATA Config = {};
    Config.TimeToLive = 64;
    Config.AccessPoint.UseDefaultAddress = TRUE;
    CopyMem(&Config.AccessPoint.RemoteAddress, Host, 4);
    Config.AccessPoint.RemotePort = Port;
    Config.AccessPoint.ActiveFlag = TRUE;
    if (EFI_ERROR(mTcp->Configure(mTcp, &Config))) {
      return kConnectFailed;
    }
    SignalFlag Connected;
    EFI_TCP4_CONNECTION_TOKEN Token = {};
    Token.CompletionToken.Event = Connected.Event();
    if (EFI_ERROR(mTcp->Connect(mTcp, &Token))) {
      return kConnectFailed;
    }
    if (!WaitFor(Connected, [&] { mTcp->Poll(mTcp); })) {
      return kTimedOut;
    }
    if (EFI_ERROR(Token.CompletionToken.Status)) {
      return kConnectFailed;
    }
    mConnected = TRUE;
    return EFI_SUCCESS;
  }

  EFI_STATUS Send(CONST CHAR8 *Text) { return Send(Text, AsciiStrLen(Text)); }

  // Sends one block and waits until the driver is done with it, so the caller may reuse or wipe
  // Bytes after a completed send. Length has to fit 32 bits; the callers pass command lines or
  // pieces of at most 64 KB.
  EFI_STATUS Send(CONST VOID *Bytes, UINTN Length)
  {
    SignalFlag Sent;
    EFI_TCP4_TRANSMIT_DATA Data = {};
    Data.Push = TRUE;
    Data.DataLength = static_cast<UINT32>(Length);
    Data.FragmentCount = 1;
    Data.FragmentTable[0].FragmentLength = Data.DataLength;
    Data.FragmentTable[0].FragmentBuffer = const_cast<VOID *>(Bytes);
    EFI_TCP4_IO_TOKEN Token = {};
    Token.CompletionToken.Event = Sent.Event();
    Token.Packet.TxData = &Data;
    if (EFI_ERROR(mTcp->Transmit(mTcp, &Token))) {
      return kConnectionDropped;
    }
    if (!WaitFor(Sent, [&] { mTcp->Poll(mTcp); })) {
      return kTimedOut;
    }
    return EFI_ERROR(Token.CompletionToken.Status) ? kConnectionDropped : EFI_SUCCESS;
  }

  /// Closes without a reset, so that the peer sees the end of the data.
  EFI_STATUS Finish()
  {
    if (!mConnected) {
      return kConnectionDropped;
    }
    SignalFlag Closed;
    EFI_TCP4_CLOSE_TOKEN Token = {};
    Token.CompletionToken.Event = Closed.Event();
    Token.AbortOnClose = FALSE;
    // Cleared before the close is tried, so the destructor does not close the same connection a
    // second time, whatever the outcome here.
    mConnected = FALSE;
    if (EFI_ERROR(mTcp->Close(mTcp, &Token))) {
      return kConnectionDropped;
    }
    if (!WaitFor(Closed, [&] { mTcp->Poll(mTcp); })) {
      return kTimedOut;
    }
    return EFI_ERROR(Token.CompletionToken.Status) ? kConnectionDropped : EFI_SUCCESS;
  }

  /// Up to Capacity bytes; EFI_END_OF_FILE when the peer closed.
  EFI_STATUS Receive(VOID *Buffer, UINTN Capacity, UINTN *Received)
  {
    SignalFlag Arrived;
    EFI_TCP4_RECEIVE_DATA Data = {};
    // The token field has 32 bits, so a larger capacity is cut to the maximum instead of being
    // truncated to its low bits.
    Data.DataLength = static_cast<UINT32>(MIN(Capacity, UINTN{MAX_UINT32}));
    Data.FragmentCount = 1;
    Data.FragmentTable[0].FragmentLength = Data.DataLength;
    Data.FragmentTable[0].FragmentBuffer = Buffer;
    EFI_TCP4_IO_TOKEN Token = {};
    Token.CompletionToken.Event = Arrived.Event();
    Token.Packet.RxData = &Data;
    // The end of the stream can show up in two ways: at once from this call, when the peer has
    // already closed, or later in the token's status. Both give EFI_END_OF_FILE.
    EFI_STATUS Status = mTcp->Receive(mTcp, &Token);
    if (Status == EFI_CONNECTION_FIN) {
      return EFI_END_OF_FILE;
    }
    if (EFI_ERROR(Status)) {
      return kConnectionDropped;
    }
    if (!WaitFor(Arrived, [&] { mTcp->Poll(mTcp); })) {
      // The pending token points to locals and to the caller's buffer, so it is withdrawn before
      // this frame goes.
      mTcp->Cancel(mTcp, &Token.CompletionToken);
      return kTimedOut;
    }
    // A reset counts as the end too, so this result alone does not prove that all data arrived.
    // FtpGet checks the 226 reply and the size for that, and FtpControl turns it into a dropped
    // connection.
    if ((Token.CompletionToken.Status == EFI_CONNECTION_FIN) ||
        (Token.CompletionToken.Status == EFI_CONNECTION_RESET)) {
      return EFI_END_OF_FILE;
    }
    if (EFI_ERROR(Token.CompletionToken.Status)) {
      return kConnectionDropped;
    }
    *Received = Data.DataLength;
    return EFI_SUCCESS;
  }

private:
  ServiceChild mChild;
  EFI_TCP4_PROTOCOL *mTcp = nullptr;
  BOOLEAN mConnected = FALSE;
};

/// The control connection: commands and their replies.
class FtpControl {
public:
  explicit FtpControl(EFI_HANDLE Interface) : mTcp(Interface) {}
  EFI_STATUS Connect(CONST UINT8 *Host, UINT16 Port) { return mTcp.Connect(Host, Port); }

  /// Reads one reply; Code gets its number and Line its last line.
  EFI_STATUS Reply(UINTN *Code)
  {
    for (;;) {
      CHAR8 *End = static_cast<CHAR8 *>(ScanMem8(mBuffer, mUsed, '\n'));
      if (End != nullptr) {
        UINTN LineLength = static_cast<UINTN>(End - mBuffer) + 1;
        // Only a line of three digits and a space ends a reply. In "220-Welcome" followed by "220
        // Ready" the first line has a dash and is skipped. The length test keeps the look at the
        // fourth byte inside the line.
        BOOLEAN Final = (LineLength >= 4) && IsDigits(mBuffer) && (mBuffer[3] == ' ');
        if (Final) {
          *Code = static_cast<UINTN>((mBuffer[0] - '0') * 100 + (mBuffer[1] - '0') * 10 + (mBuffer[2] - '0'));
          UINTN Copy = MIN(LineLength, sizeof(mLine) - 1);
          CopyMem(mLine, mBuffer, Copy);
          mLine[Copy] = '\0';
        }
        // Moves the unread rest to the front. The two ranges may overlap, which CopyMem handles.
        CopyMem(mBuffer, mBuffer + LineLength, mUsed - LineLength);
        mUsed -= LineLength;
        if (Final) {
          return EFI_SUCCESS;
        }
        continue;
      }
      if (mUsed == sizeof(mBuffer)) {
        mUsed = 0;  // an overlong line: drop it
      }
      UINTN Received = 0;
      EFI_STATUS Status = mTcp.Receive(mBuffer + mUsed, sizeof(mBuffer) - mUsed, &Received);
      if (EFI_ERROR(Status)) {
        // A closed control connection in the middle of a reply is a failure here, whereas on a
        // data connection it is the normal end.
        return (Status == EFI_END_OF_FILE) ? kConnectionDropped : Status;
      }
      mUsed += Received;
    }
  }

  /// Sends "Verb Argument" and reads the reply.
  EFI_STATUS Command(CONST CHAR8 *Verb, CONST CHAR8 *Argument, UINTN *Code)
  {
    CHAR8 Line[1100];
    AsciiSPrint(Line, sizeof(Line), (Argument != nullptr) ? "%a %a\r\n" : "%a\r\n", Verb, Argument);
    EFI_STATUS Status = mTcp.Send(Line);
    // The line may have held a PASS command, so it is wiped on success and on failure alike.
    ZeroMem(Line, sizeof(Line));
    return EFI_ERROR(Status) ? Status : Reply(Code);
  }
  // Holds the final line of the latest reply, cut to 255 characters. The next reply overwrites it,
  // so a caller must parse it before sending another command.
  CONST CHAR8 *LastLine() const { return mLine; }

private:
  static BOOLEAN IsDigits(CONST CHAR8 *Text)
  {
    return (Text[0] >= '0') && (Text[0] <= '9') && (Text[1] >= '0') && (Text[1] <= '9') && (Text[2] >= '0') &&
           (Text[2] <= '9');
  }
  TcpConnection mTcp;
  // Received bytes not yet consumed; the first mUsed of them are valid and there is no terminator.
  CHAR8 mBuffer[1024] = {};
  UINTN mUsed = 0;
  CHAR8 mLine[256] = {};
};

/// The port of a "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)" reply.
BOOLEAN PassivePort(CONST CHAR8 *Line, UINT16 *Port)
{
  CONST CHAR8 *Open = AsciiStrStr(Line, "(");
  if (Open == nullptr) {
    return FALSE;
  }
  UINT32 Numbers[6] = {};
  CONST CHAR8 *P = Open + 1;
  for (UINTN Index = 0; Index < 6; Index++) {
    if ((*P < '0') || (*P > '9')) {
      return FALSE;
    }
    while ((*P >= '0') && (*P <= '9')) {
      Numbers[Index] = Numbers[Index] * 10 + static_cast<UINT32>(*P++ - '0');
      if (Numbers[Index] > 255) {
        return FALSE;
      }
    }
    // Each number must be followed by its exact separator, a comma or, after the sixth, the
    // closing parenthesis, so text that ends early fails on its terminator.
    if (*P++ != ((Index == 5) ? ')' : ',')) {
      return FALSE;
    }
  }
  *Port = static_cast<UINT16>(Numbers[4] * 256 + Numbers[5]);
  return *Port != 0;
}

/// Connects, logs in and switches to binary transfers.
EFI_STATUS FtpLogin(FtpControl &Control, CONST ParsedUrl &Url)
{
  UINTN Code = 0;
  EFI_STATUS Status = Control.Connect(Url.Host, Url.Port);
  // The server speaks first after the connection is made. Its greeting has to be read here, or
  // every later reply would be matched to the wrong command.
  if (EFI_ERROR(Status) || EFI_ERROR(Status = Control.Reply(&Code))) {
    return Status;
  }
  if (Code != 220) {
    return kRefused;
  }
  Status = Control.Command("USER", (Url.User[0] != '\0') ? Url.User : "anonymous", &Code);
  // 331 asks for a password. A server that accepts the name alone answers 230 at once, and PASS is
  // then left out.
  if (!EFI_ERROR(Status) && (Code == 331)) {
    Status = Control.Command("PASS", (Url.Password[0] != '\0') ? Url.Password : "anonymous@", &Code);
  }
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Code != 230) {
    DEBUG((DEBUG_INFO, "ZR-NET ftp login refused (%u)\n", Code));
    return kRefused;
  }
  return Control.Command("TYPE", "I", &Code);
}

/// PASV, then the data connection to the host we asked (never the one named).
EFI_STATUS FtpOpenData(FtpControl &Control, CONST ParsedUrl &Url, TcpConnection &Data)
{
  UINTN Code = 0;
  UINT16 DataPort = 0;
  // Has to come before RETR or STOR: the server names the port it listens on, and the data
  // connection must exist before the transfer command uses it.
  EFI_STATUS Status = Control.Command("PASV", nullptr, &Code);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Code != 227) || !PassivePort(Control.LastLine(), &DataPort)) {
    return kRefused;
  }
  return Data.Connect(Url.Host, DataPort);
}

// Logs in, asks for the size, opens the data connection, reads it to its end and then checks the
// closing reply. Unlike HTTP, a file of unknown size is accepted, because the 226 reply confirms
// that it is complete.
EFI_STATUS FtpGet(EFI_HANDLE Interface, CONST ParsedUrl &Url, Download &Into, ZR_TRANSFER_PROGRESS Progress)
{
  FtpControl Control(Interface);
  UINTN Code = 0;
  EFI_STATUS Status = FtpLogin(Control, Url);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT64 Length = MAX_UINT64;
  // SIZE is optional. A reply other than 213 leaves Length unknown, and only a broken control
  // connection ends the download here. In "213 2048" the number starts at offset 4.
  if (!EFI_ERROR(Status = Control.Command("SIZE", Url.Path, &Code)) && (Code == 213)) {
    Length = AsciiStrDecimalToUint64(Control.LastLine() + 4);
  } else if (EFI_ERROR(Status)) {
    return Status;
  }
  // The reservation is merely a head start: a size over the limit is final, but a lack of memory
  // is let through, since Append grows the buffer as data really arrives.
  if ((Length != MAX_UINT64) && EFI_ERROR(Status = Into.Reserve(static_cast<UINTN>(MIN(Length, UINT64{MAX_UINTN})))) &&
      (Status == kTooLarge)) {
    return Status;
  }
  // Declared after Control, so it is destroyed first and the data connection goes down before the
  // control connection.
  TcpConnection Data(Interface);
  if (EFI_ERROR(Status = FtpOpenData(Control, Url, Data))) {
    return Status;
  }
  if (EFI_ERROR(Status = Control.Command("RETR", Url.Path, &Code))) {
    return Status;
  }
  if (Code == 550) {
    return kNotOnServer;
  }
  if ((Code != 150) && (Code != 125)) {
    return kRefused;
  }
  UINT8 Chunk[16 * 1024];
  for (;;) {
    UINTN Received = 0;
    Status = Data.Receive(Chunk, sizeof(Chunk), &Received);
    if (Status == EFI_END_OF_FILE) {
      break;
    }
    if (EFI_ERROR(Status) || EFI_ERROR(Status = Into.Append(Chunk, Received))) {
      return Status;
    }
    // A total of 0 tells the progress callback that the size is not known.
    Progress((Length == MAX_UINT64) ? 0 : Length, Into.Used());
  }
  // 226 says the whole file went out; anything else is a cut transfer.
  if (EFI_ERROR(Control.Reply(&Code)) || (Code != 226) || ((Length != MAX_UINT64) && (Into.Used() != Length))) {
    DEBUG((DEBUG_INFO, "ZR-NET ftp transfer ended after %lu bytes without completion\n", UINT64{Into.Used()}));
    return kConnectionDropped;
  }
  // The file is already complete and checked, so the outcome of the farewell does not matter.
  Control.Command("QUIT", nullptr, &Code);
  Progress(Into.Used(), Into.Used());
  return EFI_SUCCESS;
}

/// The FTP path of an upload: the URL's path, decoded, and with ToUrl the
/// remote name inside it as a directory. FALSE when it does not fit or holds
/// a control character (it would split the command).
BOOLEAN FtpUploadPath(CONST ParsedUrl &Url, CONST CHAR8 *RemoteName, BOOLEAN ToUrl, CHAR8 *Out, UINTN Capacity)
{
  CHAR8 Joined[sizeof(Url.Path) + kTextMax + 1];
  UINTN PathLength = AsciiStrLen(Url.Path);
  CopyMem(Joined, Url.Path, PathLength + 1);
  if (ToUrl) {
    UINTN NameLength = AsciiStrLen(RemoteName);
    // The 2 covers a slash that may have to be added and the terminator. An empty name would leave
    // the path pointing to the directory itself.
    if ((NameLength == 0) || (PathLength + NameLength + 2 > sizeof(Joined))) {
      return FALSE;
    }
    // "/in" and "/in/" with the name "a.bin" both give "/in/a.bin". Path has at least its leading
    // slash, so the index cannot go below 0.
    if (Joined[PathLength - 1] != '/') {
      Joined[PathLength++] = '/';
    }
    CopyMem(Joined + PathLength, RemoteName, NameLength + 1);
  }
  if (!CopyDecoded(Joined, Joined + AsciiStrLen(Joined), Out, Capacity)) {
    return FALSE;
  }
  // ParseUrl has checked the raw text, but decoding can bring in new control characters: "%0D%0A"
  // turns into a line break only here.
  for (CONST CHAR8 *P = Out; *P != '\0'; P++) {
    if (static_cast<UINT8>(*P) < 0x20) {
      return FALSE;
    }
  }
  // A bare "/" names no file, so it cannot be the target of an upload.
  return AsciiStrCmp(Out, "/") != 0;
}

EFI_STATUS FtpPut(EFI_HANDLE Interface, CONST ParsedUrl &Url, CONST CHAR8 *RemoteName, BOOLEAN ToUrl, CONST VOID *Data,
                  UINTN Size, ZR_TRANSFER_PROGRESS Progress)
{
  CHAR8 Path[sizeof(Url.Path) + kTextMax + 1];
  // Built before any connection is opened, so a bad path fails without network traffic.
  if (!FtpUploadPath(Url, RemoteName, ToUrl, Path, sizeof(Path))) {
    return kBadUrl;
  }
  FtpControl Control(Interface);
  UINTN Code = 0;
  EFI_STATUS Status = FtpLogin(Control, Url);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  TcpConnection Channel(Interface);
  if (EFI_ERROR(Status = FtpOpenData(Control, Url, Channel))) {
    return Status;
  }
  if (EFI_ERROR(Status = Control.Command("STOR", Path, &Code))) {
    return Status;
  }
  if ((Code == 550) || (Code == 553)) {
    return kNotOnServer;
  }
  if ((Code != 150) && (Code != 125)) {
    return kRefused;
  }
  CONST UINT8 *Bytes = static_cast<CONST UINT8 *>(Data);
  // Sends at most 64 KB at a time: 150000 bytes go out as 65536, 65536 and 18928. With Size 0
  // nothing is sent, and the close below creates the empty file.
  for (UINTN Sent = 0; Sent < Size;) {
    UINTN Piece = MIN(Size - Sent, kChunkSize);
    if (EFI_ERROR(Status = Channel.Send(Bytes + Sent, Piece))) {
      return Status;
    }
    Sent += Piece;
    Progress(Size, Sent);
  }
  // The end of the data connection ends the file; 226 says it was stored.
  if (EFI_ERROR(Status = Channel.Finish())) {
    return Status;
  }
  if (EFI_ERROR(Control.Reply(&Code)) || (Code != 226)) {
    DEBUG((DEBUG_INFO, "ZR-NET ftp upload of %lu bytes not confirmed (%u)\n", UINT64{Size}, Code));
    return kConnectionDropped;
  }
  Control.Command("QUIT", nullptr, &Code);
  Progress(Size, Size);
  return EFI_SUCCESS;
}

// ---------------------------------------------------------------- protocol

EFI_STATUS EFIAPI GetNetworkErrorText(EFI_STATUS Code, CHAR16 **Text)
{
  if (Text == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  for (const auto &Entry : kErrorTexts) {
    if (Entry.Code == Code) {
      auto *Source = reinterpret_cast<CONST CHAR16 *>(Entry.Text);
      *Text = static_cast<CHAR16 *>(AllocateCopyPool(StrSize(Source), Source));
      return (*Text == nullptr) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

// Fills a slot of the protocol table that this client does not implement, so that a caller gets an
// error instead of jumping through a null pointer.
EFI_STATUS EFIAPI Reserved()
{
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI ReservedThis(ZR_NETWORK_CLIENT_PROTOCOL *)
{
  return EFI_UNSUPPORTED;
}

// Used when the caller gives no progress function, so the transfer code can report without testing
// for null.
EFI_STATUS EFIAPI NoProgress(UINT64, UINT64)
{
  return EFI_SUCCESS;
}

// Parses the URL, waits for an address and then tries the transfer up to the configured number of
// times. On success the caller owns *Buffer; on failure *Buffer is null and *Size is unchanged.
EFI_STATUS EFIAPI DownloadFile(ZR_NETWORK_CLIENT_PROTOCOL *, CHAR8 *UrlText, VOID **Buffer, UINTN *Size,
                               ZR_TRANSFER_PROGRESS Progress)
{
  if ((UrlText == nullptr) || (Buffer == nullptr) || (Size == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  *Buffer = nullptr;
  // *Size is also an input: a value other than 0 limits the download. With 0 the expected-size
  // option applies, and if that is unset or 0 too, there is no limit.
  UINT64 Limit = (*Size != 0) ? *Size : OptionOr(ZR_NET_OPTION_EXPECTED_SIZE, 0);
  auto *Url = static_cast<ParsedUrl *>(AllocateZeroPool(sizeof(ParsedUrl)));
  if (Url == nullptr) {
    return kNoMemory;
  }
  EFI_STATUS Status = ParseUrl(UrlText, Url);
  EFI_HANDLE Interface = nullptr;
  if (!EFI_ERROR(Status)) {
    Status = WaitForAddress(&Interface);
  }
  // Attempts of the transfer itself; faults of the request are not retried.
  UINT64 Attempts = MAX(OptionOr(ZR_NET_OPTION_RETRIES, 1), UINT64{1});
  // Skipped altogether when parsing or the address failed, so that error is returned as it is.
  for (UINT64 Attempt = 0; !EFI_ERROR(Status) && (Attempt < Attempts); Attempt++) {
    // Created anew for each attempt: a retry starts at byte 0, and what a failed attempt received
    // is freed at the end of the pass.
    Download Into(Limit);
    ZR_TRANSFER_PROGRESS Report = (Progress != nullptr) ? Progress : NoProgress;
    Status =
      (Url->Kind == Scheme::Http) ? HttpGet(Interface, *Url, Into, Report) : FtpGet(Interface, *Url, Into, Report);
    DEBUG((DEBUG_INFO, "ZR-NET %a download of %lu bytes: %r\n", (Url->Kind == Scheme::Http) ? "http" : "ftp",
           UINT64{Into.Used()}, Status));
    if (!EFI_ERROR(Status)) {
      Into.HandOver(Buffer, Size);
      break;
    }
    // The last attempt leaves the loop with its error. With three attempts, passes 0 and 1 may go
    // on, and pass 2 always ends here.
    if ((Status == kTooLarge) || (Status == kNotOnServer) || (Status == kNoMemory) || (Attempt + 1 == Attempts)) {
      break;
    }
    // The loop condition tests Status, so the error has to be cleared for the next attempt to
    // start.
    Status = EFI_SUCCESS;
  }
  Url->~ParsedUrl();
  FreePool(Url);
  return Status;
}

// Follows the same course as DownloadFile, with the checks of the name in front. An attempt that
// fails partway is repeated from the first byte.
EFI_STATUS EFIAPI UploadFile(ZR_NETWORK_CLIENT_PROTOCOL *, CHAR8 *RemoteName, CHAR8 *UrlText, VOID *Data, UINTN Size,
                             ZR_TRANSFER_PROGRESS Progress)
{
  if ((RemoteName == nullptr) || (UrlText == nullptr) || ((Data == nullptr) && (Size != 0))) {
    return EFI_INVALID_PARAMETER;
  }
  // The name travels in a command or a header: no quote, no control character.
  if (AsciiStrLen(RemoteName) >= kTextMax) {
    return kBadUrl;
  }
  for (CONST CHAR8 *P = RemoteName; *P != '\0'; P++) {
    // The quote would end the filename field of the form, and the slashes would move the file out
    // of the directory named by the URL.
    if ((static_cast<UINT8>(*P) < 0x20) || (*P == '"') || (*P == '/') || (*P == '\\')) {
      return kBadUrl;
    }
  }
  // Decides what the URL means: with ToUrl it is the place that receives a file called RemoteName,
  // otherwise it names the file itself and RemoteName is not used.
  const BOOLEAN ToUrl = OptionOr(ZR_NET_OPTION_UPLOAD_TO_URL, 0) != 0;
  auto *Url = static_cast<ParsedUrl *>(AllocateZeroPool(sizeof(ParsedUrl)));
  if (Url == nullptr) {
    return kNoMemory;
  }
  EFI_STATUS Status = ParseUrl(UrlText, Url);
  EFI_HANDLE Interface = nullptr;
  if (!EFI_ERROR(Status)) {
    Status = WaitForAddress(&Interface);
  }
  // Gives an upload of 0 bytes a valid address, so the code below can pass and offset the pointer
  // without a special case.
  UINT8 Empty = 0;
  CONST VOID *Bytes = (Data != nullptr) ? Data : &Empty;
  ZR_TRANSFER_PROGRESS Report = (Progress != nullptr) ? Progress : NoProgress;
  UINT64 Attempts = MAX(OptionOr(ZR_NET_OPTION_RETRIES, 1), UINT64{1});
  for (UINT64 Attempt = 0; !EFI_ERROR(Status) && (Attempt < Attempts); Attempt++) {
    Status = (Url->Kind == Scheme::Http) ? HttpPut(Interface, *Url, RemoteName, ToUrl, Bytes, Size, Report)
                                         : FtpPut(Interface, *Url, RemoteName, ToUrl, Bytes, Size, Report);
    DEBUG((DEBUG_INFO, "ZR-NET %a upload of %lu bytes: %r\n", (Url->Kind == Scheme::Http) ? "http" : "ftp",
           UINT64{Size}, Status));
    // A refusal ends an upload at once, unlike a download. What is left to retry are failed or
    // dropped connections and timeouts.
    if (!EFI_ERROR(Status) || (Status == kBadUrl) || (Status == kNotOnServer) || (Status == kNoMemory) ||
        (Status == kTooLarge) || (Status == kRefused) || (Attempt + 1 == Attempts)) {
      break;
    }
    Status = EFI_SUCCESS;
  }
  Url->~ParsedUrl();
  FreePool(Url);
  return Status;
}

// Copies the value out of the caller's memory, so the caller may free it afterwards. The option's
// kind fixes how many bytes are read; numbers are read unaligned, as Value may point anywhere.
EFI_STATUS EFIAPI SetClientOption(ZR_NETWORK_CLIENT_PROTOCOL *, UINTN Id, VOID *Value)
{
  Option *Entry = FindOption(Id);
  if (Entry == nullptr) {
    return EFI_UNSUPPORTED;
  }
  if (Value == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  switch (Entry->Kind) {
  case OptionKind::U64: Entry->Value = ReadUnaligned64(static_cast<UINT64 *>(Value)); break;
  case OptionKind::U16: Entry->Value = ReadUnaligned16(static_cast<UINT16 *>(Value)); break;
  case OptionKind::U8:
  case OptionKind::Boolean: Entry->Value = *static_cast<UINT8 *>(Value); break;
  case OptionKind::Text: {
    // The DNS list is passed as the string itself, the other text options as a pointer to a string
    // pointer. Mixing the two up would read characters as an address.
    CONST CHAR8 *Text = (Id == ZR_NET_OPTION_DNS_SERVERS) ? static_cast<CHAR8 *>(Value) : *static_cast<CHAR8 **>(Value);
    CHAR8 *Copy = (Text == nullptr) ? nullptr : static_cast<CHAR8 *>(AllocateCopyPool(AsciiStrSize(Text), Text));
    // The copy is made before the old text is freed, so running out of memory leaves the previous
    // value in force.
    if ((Text != nullptr) && (Copy == nullptr)) {
      return EFI_OUT_OF_RESOURCES;
    }
    if (Entry->Text != nullptr) {
      FreePool(Entry->Text);
    }
    Entry->Text = Copy;
    break;
  }
  }
  Entry->Set = TRUE;
  return EFI_SUCCESS;
}

// Writes as many bytes as the option's kind has. A text comes back as a new pool copy through a
// string pointer, and the caller frees it; it is null when a null text was stored. This holds for
// the DNS list as well, which is set in another form.
EFI_STATUS EFIAPI GetClientOption(ZR_NETWORK_CLIENT_PROTOCOL *, UINTN Id, VOID *Value)
{
  Option *Entry = FindOption(Id);
  if (Entry == nullptr) {
    return EFI_UNSUPPORTED;
  }
  if (Value == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (!Entry->Set) {
    return EFI_NOT_FOUND;
  }
  switch (Entry->Kind) {
  case OptionKind::U64: WriteUnaligned64(static_cast<UINT64 *>(Value), Entry->Value); break;
  case OptionKind::U16: WriteUnaligned16(static_cast<UINT16 *>(Value), static_cast<UINT16>(Entry->Value)); break;
  case OptionKind::U8:
  case OptionKind::Boolean: *static_cast<UINT8 *>(Value) = static_cast<UINT8>(Entry->Value); break;
  case OptionKind::Text: {
    CHAR8 *Copy = nullptr;
    if (Entry->Text != nullptr) {
      Copy = static_cast<CHAR8 *>(AllocateCopyPool(AsciiStrSize(Entry->Text), Entry->Text));
      if (Copy == nullptr) {
        return EFI_OUT_OF_RESOURCES;
      }
    }
    *static_cast<CHAR8 **>(Value) = Copy;
    break;
  }
  }
  return EFI_SUCCESS;
}

// The order has to match the members of ZR_NETWORK_CLIENT_PROTOCOL. The reserved functions keep
// the slots between the real ones filled.
constinit ZR_NETWORK_CLIENT_PROTOCOL gClient = {
  GetNetworkErrorText, Reserved, DownloadFile, UploadFile, ReservedThis, ReservedThis, SetClientOption, GetClientOption,
};

// ---------------------------------------------------------------- address view

struct NicAddress {
  ZR_NIC_ADDRESS_PROTOCOL Protocol;  ///< first, so This is the whole record
  EFI_HANDLE Interface;
};

// Works only for a This that OnInterface installed, as it casts back to the whole record. The
// protocol is looked up on each call instead of being kept, so a configuration driver that binds
// later is found. Null means there is none at present.
EFI_IP4_CONFIG2_PROTOCOL *ConfigOf(ZR_NIC_ADDRESS_PROTOCOL *This)
{
  EFI_IP4_CONFIG2_PROTOCOL *Config = nullptr;
  auto *Record = reinterpret_cast<NicAddress *>(This);
  return EFI_ERROR(
           gBS->HandleProtocol(Record->Interface, &gEfiIp4Config2ProtocolGuid, reinterpret_cast<VOID **>(&Config)))
           ? nullptr
           : Config;
}

EFI_STATUS EFIAPI GetAddressInfo(ZR_NIC_ADDRESS_PROTOCOL *This, EFI_IPv4_ADDRESS *Address, EFI_IPv4_ADDRESS *Mask,
                                 EFI_IPv4_ADDRESS *Gateway)
{
  if ((This == nullptr) || (Address == nullptr) || (Mask == nullptr) || (Gateway == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  ZeroMem(Address, sizeof(*Address));
  ZeroMem(Mask, sizeof(*Mask));
  ZeroMem(Gateway, sizeof(*Gateway));
  EFI_IP4_CONFIG2_PROTOCOL *Config = ConfigOf(This);
  if (Config == nullptr) {
    return EFI_NOT_FOUND;
  }
  UINTN Size = 0;
  if (Config->GetData(Config, Ip4Config2DataTypeInterfaceInfo, &Size, nullptr) == EFI_BUFFER_TOO_SMALL) {
    auto *Info = static_cast<EFI_IP4_CONFIG2_INTERFACE_INFO *>(AllocateZeroPool(Size));
    if ((Info != nullptr) && !EFI_ERROR(Config->GetData(Config, Ip4Config2DataTypeInterfaceInfo, &Size, Info))) {
      *Address = Info->StationAddress;
      *Mask = Info->SubnetMask;
    }
    if (Info != nullptr) {
      FreePool(Info);
    }
  }
  // Size was used for the interface info above and has to be set again to the room for one
  // address.
  Size = sizeof(*Gateway);
  Config->GetData(Config, Ip4Config2DataTypeGateway, &Size, Gateway);
  return EFI_SUCCESS;
}

// Returns the first one or two servers. The byte count tells how many there are: 4 means one, 8
// means two, and 12 does not fit the local array and takes the detour through a larger buffer. No
// server at all gives EFI_NOT_FOUND.
EFI_STATUS EFIAPI GetDnsServers(ZR_NIC_ADDRESS_PROTOCOL *This, BOOLEAN *HasSecond, EFI_IPv4_ADDRESS *First,
                                EFI_IPv4_ADDRESS *Second)
{
  if ((This == nullptr) || (HasSecond == nullptr) || (First == nullptr) || (Second == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_IP4_CONFIG2_PROTOCOL *Config = ConfigOf(This);
  EFI_IPv4_ADDRESS Servers[2] = {};
  UINTN Size = sizeof(Servers);
  EFI_STATUS Status =
    (Config == nullptr) ? EFI_NOT_FOUND : Config->GetData(Config, Ip4Config2DataTypeDnsServer, &Size, Servers);
  if ((Status == EFI_BUFFER_TOO_SMALL) && (Size > sizeof(Servers))) {
    // More than two: the first two are enough.
    auto *All = static_cast<EFI_IPv4_ADDRESS *>(AllocateZeroPool(Size));
    if (All == nullptr) {
      return EFI_OUT_OF_RESOURCES;
    }
    Status = Config->GetData(Config, Ip4Config2DataTypeDnsServer, &Size, All);
    CopyMem(Servers, All, sizeof(Servers));
    FreePool(All);
  }
  if (EFI_ERROR(Status) || (Size < sizeof(EFI_IPv4_ADDRESS))) {
    return EFI_NOT_FOUND;
  }
  *First = Servers[0];
  *HasSecond = Size >= sizeof(Servers);
  *Second = *HasSecond ? Servers[1] : EFI_IPv4_ADDRESS{};
  return EFI_SUCCESS;
}

// The view holds nothing per caller, so there is nothing to free; the record stays installed for
// other users.
EFI_STATUS EFIAPI ReleaseNicAddress(ZR_NIC_ADDRESS_PROTOCOL *This)
{
  return (This == nullptr) ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
}

constinit VOID *gInterfaceRegistration = nullptr;

/// Puts the address view on every interface that has none yet.
VOID EFIAPI OnInterface(EFI_EVENT, VOID *)
{
  UINTN Count = 0;
  EFI_HANDLE *Handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiManagedNetworkServiceBindingProtocolGuid, nullptr, &Count,
                                        &Handles))) {
    return;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    VOID *Present = nullptr;
    // Skips handles that have a view already; this is what makes repeated runs harmless.
    if (!EFI_ERROR(gBS->HandleProtocol(Handles[Index], &gZrNicAddressProtocolGuid, &Present))) {
      continue;
    }
    auto *Record = static_cast<NicAddress *>(AllocateZeroPool(sizeof(NicAddress)));
    if (Record == nullptr) {
      break;
    }
    Record->Protocol = {GetAddressInfo, GetDnsServers, ReleaseNicAddress};
    Record->Interface = Handles[Index];
    // A copy, because InstallProtocolInterface takes the address of a handle; a non-null value
    // adds the protocol to that existing handle instead of creating a new one.
    EFI_HANDLE Handle = Handles[Index];
    if (EFI_ERROR(gBS->InstallProtocolInterface(&Handle, &gZrNicAddressProtocolGuid, EFI_NATIVE_INTERFACE,
                                                &Record->Protocol))) {
      // Once installed, the record belongs to the interface, so it is freed only when the
      // installation failed.
      FreePool(Record);
    }
  }
  FreePool(Handles);
}

// ---------------------------------------------------------------- stack switch

/// Connects every controller so that the network drivers bind to the NICs.
EFI_STATUS EFIAPI StartNetworkStack()
{
  UINTN Count = 0;
  EFI_HANDLE *Handles = nullptr;
  if (!EFI_ERROR(gBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &Count, &Handles))) {
    for (UINTN Index = 0; Index < Count; Index++) {
      // TRUE connects recursively, so drivers are also bound to the child handles that appear on
      // the way. Many handles are no controllers, and their errors are expected and ignored.
      gBS->ConnectController(Handles[Index], nullptr, nullptr, TRUE);
    }
    FreePool(Handles);
  }
  // Called directly so that the views are in place when this function returns, without depending
  // on when, or whether, the notification runs.
  OnInterface(nullptr, nullptr);
  DEBUG((DEBUG_INFO, "ZR-NET stack started\n"));
  return EFI_SUCCESS;
}

// Leaves the drivers connected and only reports success, so transfers and address views keep
// working after a stop.
EFI_STATUS EFIAPI StopNetworkStack()
{
  return EFI_SUCCESS;
}

constinit ZR_NETWORK_STACK_PROTOCOL gStack = {StartNetworkStack, StopNetworkStack};

}  // namespace

// Publishes the client and the stack switch on one new handle and returns the status of that step.
// A failure to set up the notification does not stop it, as StartNetworkStack fills in the address
// views too.
extern "C" EFI_STATUS EFIAPI NetworkClientEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  EFI_EVENT Event = nullptr;
  // The event is not closed on purpose of lasting: interfaces may appear at any later time.
  // Registration alone does not run the handler, so interfaces that exist already get their views
  // at its next run.
  EFI_STATUS Status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnInterface, nullptr, &Event);
  if (!EFI_ERROR(Status)) {
    gBS->RegisterProtocolNotify(&gEfiManagedNetworkServiceBindingProtocolGuid, Event, &gInterfaceRegistration);
  }
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrNetworkClientProtocolGuid, &gClient,
                                                &gZrNetworkStackProtocolGuid, &gStack, nullptr);
}
