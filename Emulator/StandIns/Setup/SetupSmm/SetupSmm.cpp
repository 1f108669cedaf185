/** @file
  The board's SMM receivers of the setup driver's requests: factory data
  (check and store the Feature Byte, store the Build ID) and the setup
  query (a platform-support byte, the clear-password jumper).

  The Feature Byte check of this board: the text ends in "." and two
  upper-case hex digits, the low byte of the sum of the characters before
  the dot.

  The clear-password jumper is the board's volatile variable
  ZrPasswordJumperRemoved, which the setup platform writes at entry from
  the scenario.

  Every buffer the requests name comes from outside SMRAM and is checked
  before use; texts are copied in, bounded by their field size.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <PiSmm.h>
#include <Guid/ZrFactoryVariables.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/SmmMemLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Protocol/SmmVariable.h>
}

namespace {

#pragma pack(push, 1)
struct FactoryDataMessage {
  UINT8 Function;
  UINT8 Reserved[7];
  UINT64 Data;
  UINT64 Status;
};
struct SetupQueryMessage {
  UINT8 Command;
  UINT8 Result;
};
#pragma pack(pop)
static_assert(sizeof(FactoryDataMessage) == 24, "factory data message");

constexpr UINTN kFeatureByteChars = 250;
constexpr UINTN kBuildIdChars = 55;
constexpr UINT8 kPlatformSupportByte = 1;

/// Vendor of the board's own setup variables (the setup platform's store).
constexpr EFI_GUID kBoardSetupGuid = {0x8E0D3B52, 0x16C4, 0x4A9F, {0xB2, 0x7D, 0x45, 0xE9, 0x1C, 0x60, 0xA3, 0x8B}};

constinit EFI_SMM_VARIABLE_PROTOCOL *mVariables = nullptr;

BOOLEAN JumperRemoved()
{
  UINT8 Removed = 0;
  UINTN Size = sizeof(Removed);
  return (mVariables != nullptr) &&
         !EFI_ERROR(mVariables->SmmGetVariable(MutableText(u"ZrPasswordJumperRemoved"_c16),
                                               const_cast<EFI_GUID *>(&kBoardSetupGuid), nullptr, &Size, &Removed)) &&
         (Removed != 0);
}

/// Copies the NUL-terminated text at Address (outside SMRAM) into Text, at most MaxChars characters.
BOOLEAN CopyText(UINT64 Address, CHAR16 *Text, UINTN MaxChars)
{
  ZeroMem(Text, MaxChars * sizeof(CHAR16));
  for (UINTN Index = 0; Index < MaxChars; Index++) {
    UINT64 At = Address + Index * sizeof(CHAR16);
    if ((At < Address) || !SmmIsBufferOutsideSmmValid(At, sizeof(CHAR16))) {
      return FALSE;
    }
    CHAR16 C = *reinterpret_cast<volatile CHAR16 *>(static_cast<UINTN>(At));
    if (C == 0) {
      return TRUE;
    }
    Text[Index] = C;
  }
  return FALSE;  // no NUL inside the field
}

UINT8 HexValue(CHAR16 C)
{
  if ((C >= '0') && (C <= '9')) {
    return static_cast<UINT8>(C - '0');
  }
  if ((C >= 'A') && (C <= 'F')) {
    return static_cast<UINT8>(C - 'A' + 10);
  }
  return 0xFF;
}

BOOLEAN FeatureByteValid(CONST CHAR16 *Text, UINTN MaxChars)
{
  UINTN Length = StrnLenS(Text, MaxChars);
  if ((Length < 3) || (Text[Length - 3] != '.')) {
    return FALSE;
  }
  UINT8 High = HexValue(Text[Length - 2]);
  UINT8 Low = HexValue(Text[Length - 1]);
  UINT8 Sum = 0;
  for (UINTN Index = 0; Index + 3 < Length; Index++) {
    Sum = static_cast<UINT8>(Sum + Text[Index]);
  }
  return (High != 0xFF) && (Low != 0xFF) && (Sum == ((High << 4) | Low));
}

EFI_STATUS StoreText(CONST CHAR16 *Name, CHAR16 *Text, UINTN Size)
{
  if (mVariables == nullptr) {
    return EFI_NOT_READY;
  }
  return mVariables->SmmSetVariable(
    MutableText(Name), &gZrFactoryConfigGuid,
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, Size, Text);
}

EFI_STATUS EFIAPI OnFactoryData(EFI_HANDLE, CONST VOID *, VOID *CommBuffer, UINTN *CommBufferSize)
{
  if ((CommBuffer == nullptr) || (CommBufferSize == nullptr) || (*CommBufferSize < sizeof(FactoryDataMessage)) ||
      !SmmIsBufferOutsideSmmValid(reinterpret_cast<UINTN>(CommBuffer), sizeof(FactoryDataMessage))) {
    return EFI_SUCCESS;
  }
  FactoryDataMessage Message;
  CopyMem(&Message, CommBuffer, sizeof(Message));
  EFI_STATUS Status = EFI_INVALID_PARAMETER;
  CHAR16 Text[kFeatureByteChars];
  switch (Message.Function) {
  case 0:
  case 1:
    if (CopyText(Message.Data, Text, kFeatureByteChars)) {
      Status = FeatureByteValid(Text, kFeatureByteChars) ? EFI_SUCCESS : EFI_CRC_ERROR;
      if (!EFI_ERROR(Status) && (Message.Function == 1)) {
        Status = StoreText(u"FactoryConfig"_c16, Text, sizeof(Text));
      }
    }
    break;
  case 2:
    if (CopyText(Message.Data, Text, kBuildIdChars + 1)) {
      ZeroMem(Text + kBuildIdChars + 1, (kFeatureByteChars - kBuildIdChars - 1) * sizeof(CHAR16));
      Status = StoreText(u"BuildId"_c16, Text, (kBuildIdChars + 1) * sizeof(CHAR16));
    }
    break;
  default: break;
  }
  DEBUG((DEBUG_INFO, "ZR-SETUP-SMM factory data function %u: %r\n", Message.Function, Status));
  reinterpret_cast<FactoryDataMessage *>(CommBuffer)->Status = Status;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI OnSetupQuery(EFI_HANDLE, CONST VOID *, VOID *CommBuffer, UINTN *CommBufferSize)
{
  if ((CommBuffer == nullptr) || (CommBufferSize == nullptr) || (*CommBufferSize < sizeof(SetupQueryMessage)) ||
      !SmmIsBufferOutsideSmmValid(reinterpret_cast<UINTN>(CommBuffer), sizeof(SetupQueryMessage))) {
    return EFI_SUCCESS;
  }
  auto *Message = static_cast<SetupQueryMessage *>(CommBuffer);
  UINT8 Command = Message->Command;
  Message->Result = (Command == 0) ? kPlatformSupportByte : (Command == 1) ? (JumperRemoved() ? 1 : 0) : 0;
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI SetupSmmEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *)
{
  gSmst->SmmLocateProtocol(&gEfiSmmVariableProtocolGuid, nullptr, reinterpret_cast<VOID **>(&mVariables));
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = gSmst->SmiHandlerRegister(OnFactoryData, &gZrFactoryDataSmmRequestGuid, &Handle);
  if (!EFI_ERROR(Status)) {
    Status = gSmst->SmiHandlerRegister(OnSetupQuery, &gZrSetupSmmQueryGuid, &Handle);
  }
  DEBUG((DEBUG_INFO, "ZR-SETUP-SMM handlers: %r\n", Status));
  return Status;
}
