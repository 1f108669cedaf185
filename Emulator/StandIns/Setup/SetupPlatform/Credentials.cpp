/** @file
  The credential service: the setup passwords as salted SHA-256 hashes in
  variables of the stand-in's own GUID, checked against the password
  policy of ZR_SecurityOptions. Creates, changes and clears stay pending
  until the platform's form save commits them (or "Ignore Changes" drops
  them).
**/

#include "SetupPlatform.h"

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Library/BaseCryptLib.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/RngLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
}

namespace SetupPlatform {

namespace {

constexpr UINTN kSaltSize = 16;
constexpr UINTN kMaxPasswordLength = 32;

#pragma pack(push, 1)
struct StoredCredential {
  UINT8 Salt[kSaltSize];
  UINT8 Hash[SHA256_DIGEST_SIZE];
};
#pragma pack(pop)
static_assert(sizeof(StoredCredential) == 48, "stored credential");

enum class Pending : UINT8 { None, Set, Cleared };

struct Credential {
  const char16_t *Text;
  CONST CHAR16 *Name() const { return reinterpret_cast<CONST CHAR16 *>(Text); }
  Pending Change;
  StoredCredential Record;  ///< the pending record when Change is Set
};

constinit Credential mCredentials[] = {
  {u"AdminPW", Pending::None, {}},
  {u"PowerOnPW", Pending::None, {}},
  {u"QorvLocalUser1", Pending::None, {}},
};

constexpr UINT64 HandleOf(UINTN Index)
{
  return Index + 1;
}

Credential *ByHandle(UINT64 Handle)
{
  return ((Handle == 0) || (Handle > ARRAY_SIZE(mCredentials))) ? nullptr : &mCredentials[Handle - 1];
}

Credential *ByName(CONST CHAR16 *Name, UINT64 *Handle)
{
  for (UINTN Index = 0; (Name != nullptr) && (Index < ARRAY_SIZE(mCredentials)); Index++) {
    if (StrnCmp(mCredentials[Index].Name(), Name, kMaxPasswordLength) == 0) {
      *Handle = HandleOf(Index);
      return &mCredentials[Index];
    }
  }
  return nullptr;
}

/// The record in force: the pending one, else the stored one.
BOOLEAN Effective(const Credential &Entry, StoredCredential *Record)
{
  if (Entry.Change == Pending::Set) {
    *Record = Entry.Record;
    return TRUE;
  }
  if (Entry.Change == Pending::Cleared) {
    return FALSE;
  }
  UINTN Size = sizeof(*Record);
  return !EFI_ERROR(gRT->GetVariable(MutableText(Entry.Name()), const_cast<EFI_GUID *>(&kCredentialStoreGuid), nullptr,
                                     &Size, Record)) &&
         (Size == sizeof(*Record));
}

UINTN PasswordLength(CONST CHAR16 *Password)
{
  return (Password == nullptr) ? 0 : StrnLenS(Password, kMaxPasswordLength + 1);
}

BOOLEAN HashPassword(CONST UINT8 *Salt, CONST CHAR16 *Password, UINTN ByteLength, UINT8 *Hash)
{
  UINT8 Input[kSaltSize + kMaxPasswordLength * sizeof(CHAR16)];
  if (ByteLength > kMaxPasswordLength * sizeof(CHAR16)) {
    return FALSE;
  }
  CopyMem(Input, Salt, kSaltSize);
  CopyMem(Input + kSaltSize, Password, ByteLength);
  BOOLEAN Done = Sha256HashAll(Input, kSaltSize + ByteLength, Hash);
  ZeroMem(Input, sizeof(Input));
  return Done;
}

BOOLEAN Matches(const StoredCredential &Record, CONST CHAR16 *Password, UINTN ByteLength)
{
  UINT8 Hash[SHA256_DIGEST_SIZE];
  BOOLEAN Match =
    HashPassword(Record.Salt, Password, ByteLength, Hash) && (CompareMem(Hash, Record.Hash, sizeof(Hash)) == 0);
  ZeroMem(Hash, sizeof(Hash));
  return Match;
}

BOOLEAN MeetsPolicy(CONST CHAR16 *Password)
{
  UINTN Length = PasswordLength(Password);
  if ((Length == 0) || (Length > kMaxPasswordLength)) {
    return FALSE;
  }
  ZR_SECURITY_OPTIONS Policy;
  UINTN Size = sizeof(Policy);
  if (EFI_ERROR(
        gRT->GetVariable(MutableText(u"ZR_SecurityOptions"_c16), &gZrSetupVariableGuid, nullptr, &Size, &Policy)) ||
      (Size != sizeof(Policy))) {
    return TRUE;  // no policy stored: any non-empty password
  }
  BOOLEAN Symbol = FALSE, Number = FALSE, Upper = FALSE, Lower = FALSE, Space = FALSE;
  for (UINTN Index = 0; Index < Length; Index++) {
    CHAR16 C = Password[Index];
    Number |= (C >= '0') && (C <= '9');
    Upper |= (C >= 'A') && (C <= 'Z');
    Lower |= (C >= 'a') && (C <= 'z');
    Space |= (C == ' ');
    Symbol |= (C > ' ') && (C < 0x7F) && !((C >= '0') && (C <= '9')) && !((C >= 'A') && (C <= 'Z')) &&
              !((C >= 'a') && (C <= 'z'));
  }
  return (Length >= Policy.MinimumLength) && (!Policy.SymbolRequired || Symbol) && (!Policy.NumberRequired || Number) &&
         (!Policy.UpperCaseRequired || Upper) && (!Policy.LowerCaseRequired || Lower) &&
         (Policy.SpacesAllowed || !Space);
}

BOOLEAN NewRecord(CONST CHAR16 *Password, StoredCredential *Record)
{
  UINT64 Salt[2];
  if (!GetRandomNumber64(&Salt[0]) || !GetRandomNumber64(&Salt[1])) {
    return FALSE;
  }
  CopyMem(Record->Salt, Salt, sizeof(Salt));
  return HashPassword(Record->Salt, Password, PasswordLength(Password) * sizeof(CHAR16), Record->Hash);
}

EFI_STATUS SetPending(Credential &Entry, CONST CHAR16 *Password)
{
  if (!MeetsPolicy(Password)) {
    return EFI_SECURITY_VIOLATION;
  }
  StoredCredential Record;
  if (!NewRecord(Password, &Record)) {
    return EFI_DEVICE_ERROR;
  }
  Entry.Record = Record;
  Entry.Change = Pending::Set;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetCredential(CHAR16 *Name, CHAR16 *Password, UINT32 *)
{
  UINT64 Handle = 0;
  Credential *Entry = ByName(Name, &Handle);
  StoredCredential Record;
  if (Entry == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (Effective(*Entry, &Record)) {
    return EFI_ALREADY_STARTED;
  }
  return SetPending(*Entry, Password);
}

EFI_STATUS EFIAPI ChangeCredential(UINT64 Handle, UINT8, CHAR16 *OldPassword, CHAR16 *NewPassword)
{
  Credential *Entry = ByHandle(Handle);
  StoredCredential Record;
  if ((Entry == nullptr) || !Effective(*Entry, &Record)) {
    return EFI_NOT_FOUND;
  }
  if (!Matches(Record, OldPassword, PasswordLength(OldPassword) * sizeof(CHAR16))) {
    return EFI_ACCESS_DENIED;
  }
  return SetPending(*Entry, NewPassword);
}

BOOLEAN EFIAPI ClearCredential(UINT64 Handle)
{
  Credential *Entry = ByHandle(Handle);
  if (Entry == nullptr) {
    return FALSE;
  }
  Entry->Change = Pending::Cleared;
  return TRUE;
}

BOOLEAN EFIAPI VerifyCredential(UINT64 Handle, UINT8, UINT64, CHAR16 *Password, UINTN ByteLength)
{
  Credential *Entry = ByHandle(Handle);
  StoredCredential Record;
  return (Entry != nullptr) && (Password != nullptr) && Effective(*Entry, &Record) &&
         Matches(Record, Password, ByteLength);
}

EFI_STATUS EFIAPI QueryCredential(CHAR16 *Name, CHAR16 *, UINTN *Size, ZR_CREDENTIAL_RECORD *Record, UINT64 *State)
{
  if ((Size == nullptr) || (Record == nullptr) || (State == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if (*Size < sizeof(*Record)) {
    *Size = sizeof(*Record);
    return EFI_BUFFER_TOO_SMALL;
  }
  UINT64 Handle = 0;
  Credential *Entry = ByName(Name, &Handle);
  StoredCredential Stored;
  *State = 0;
  if ((Entry == nullptr) || !Effective(*Entry, &Stored)) {
    return EFI_NOT_FOUND;
  }
  ZeroMem(Record, sizeof(*Record));
  Record->Handle = Handle;
  *State = 1;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI CheckCredentialWritable()
{
  return EFI_SUCCESS;
}

VOID EFIAPI FinishCredentialChanges(UINT8 Commit)
{
  FinishPendingCredentials(Commit != 0);
}

}  // namespace

constinit ZR_CREDENTIAL_QUERY_PROTOCOL gCredentials = {
  SetCredential,           ChangeCredential,        ClearCredential, VerifyCredential, {}, QueryCredential, {},
  CheckCredentialWritable, FinishCredentialChanges,
};

VOID FinishPendingCredentials(BOOLEAN Commit)
{
  for (Credential &Entry : mCredentials) {
    if (Commit && (Entry.Change == Pending::Set)) {
      gRT->SetVariable(MutableText(Entry.Name()), const_cast<EFI_GUID *>(&kCredentialStoreGuid),
                       EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(Entry.Record),
                       &Entry.Record);
    } else if (Commit && (Entry.Change == Pending::Cleared)) {
      gRT->SetVariable(MutableText(Entry.Name()), const_cast<EFI_GUID *>(&kCredentialStoreGuid), 0, 0, nullptr);
    }
    if (Entry.Change != Pending::None) {
      DEBUG((DEBUG_INFO, "ZR-SETUP credential %s %a %a\n", Entry.Name(),
             (Entry.Change == Pending::Set) ? "set" : "cleared", Commit ? "committed" : "dropped"));
    }
    Entry.Change = Pending::None;
    ZeroMem(&Entry.Record, sizeof(Entry.Record));
  }
}

BOOLEAN AdminCredentialAccepts(CONST CHAR16 *Password)
{
  StoredCredential Record;
  if (!Effective(mCredentials[0], &Record)) {
    return TRUE;
  }
  return (Password != nullptr) && Matches(Record, Password, PasswordLength(Password) * sizeof(CHAR16));
}

}  // namespace SetupPlatform
