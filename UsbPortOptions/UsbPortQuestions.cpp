/** @file
  The per-port checkboxes of the Advanced formset, the port-string table for
  SMM and the refresh of the texts after a language change.
**/

#include "UsbPortOptionsDriver.h"

#include <Zr/Pool.h>
#include <Zr/Scopes.h>

extern "C" {
#include <Guid/MdeModuleHii.h>
#include <Guid/RadioSmmMessages.h>
#include <Guid/ZrSetupFormsets.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ReportStatusCodeLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/SetupFormsetHandle.h>
}

extern "C" UINT8 UsbPortOptionsStrings[];

namespace UsbPorts {
namespace {

/// EDK II's HiiUpdateForm matches the form id exactly: the labels sit in "Port Options".
constexpr EFI_FORM_ID kPortOptionsFormId = 0x7;
constexpr UINT32 kRefreshBegin = 0xF0F08529;
constexpr UINT32 kRefreshEnd = 0xF0F09529;

constinit EFI_HII_HANDLE mOwnPackage = nullptr;
constinit UsbPortStringTable *mTable = nullptr;

EFI_HII_HANDLE AdvancedPackage()
{
  ZR_SETUP_FORMSET_HANDLE_PROTOCOL *Formsets = nullptr;
  if (EFI_ERROR(
        gBS->LocateProtocol(&gZrSetupFormsetHandleProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Formsets)))) {
    return nullptr;
  }
  return Formsets->GetFormsetHiiHandle(&gZrAdvancedFormsetGuid);
}

/// An opcode buffer that frees itself.
class OpCodes {
public:
  OpCodes() : mHandle(HiiAllocateOpCodeHandle()) {}
  ~OpCodes()
  {
    if (mHandle != nullptr) {
      HiiFreeOpCodeHandle(mHandle);
    }
  }
  OpCodes(const OpCodes &) = delete;
  OpCodes &operator=(const OpCodes &) = delete;
  VOID *Get() const { return mHandle; }

  BOOLEAN AddLabel(UINT16 Number)
  {
    if (mHandle == nullptr) {
      return FALSE;
    }
    auto *Label = reinterpret_cast<EFI_IFR_GUID_LABEL *>(
      HiiCreateGuidOpCode(mHandle, &gEfiIfrTianoGuid, nullptr, sizeof(EFI_IFR_GUID_LABEL)));
    if (Label == nullptr) {
      return FALSE;
    }
    Label->ExtendOpCode = EFI_IFR_EXTEND_OP_LABEL;
    Label->Number = Number;
    return TRUE;
  }

private:
  VOID *mHandle;
};

/// Sends the table; the borrowed buffer is scrubbed and handed back after the message.
EFI_STATUS SendStringTable()
{
  Zr::CommBufferScope Borrowed;
  VOID *Buffer = nullptr;
  EFI_STATUS Status = AcquireCommBuffer(&Buffer, sizeof(UsbPortStringsMessage));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  auto *Message = static_cast<UsbPortStringsMessage *>(Buffer);
  CopyGuid(&Message->HeaderGuid, &gZrUsbPortStringsSmmGuid);
  Message->MessageLength = sizeof(UsbPortStringTable);
  CopyUsbPortStringTable(&Message->Table);
  UINTN Size = sizeof(UsbPortStringsMessage);
  return SmmCommunicateAndRecycle(Buffer, &Size);
}

VOID FreeRowTexts()
{
  for (UINTN Row = 0; Row < mTable->RowCount; Row++) {
    FreeAndNull(reinterpret_cast<VOID **>(&mTable->Row[Row].Text));
  }
}

}  // namespace

VOID CopyUsbPortStringTable(VOID *Destination)
{
  if ((Destination == nullptr) || (mTable == nullptr) || (Destination == mTable)) {
    return;
  }
  CopyMem(Destination, mTable, sizeof(*mTable));
}

EFI_STATUS BuildUsbPortQuestions()
{
  mOwnPackage = HiiAddPackages(&gEfiCallerIdGuid, nullptr, UsbPortOptionsStrings, nullptr);
  if (mOwnPackage == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_HII_HANDLE Advanced = AdvancedPackage();
  EFI_STRING_ID Title = 0;
  if (Advanced != nullptr) {
    Zr::PoolPtr<CHAR16> Help(GetHiiStringWithFallback(mOwnPackage, kTitleStringId));
    if (Help) {
      Title = HiiSetString(Advanced, 0, Help.Get(), nullptr);
    }
  }
  if (EFI_ERROR(AllocateZeroPoolInto(reinterpret_cast<VOID **>(&mTable), sizeof(*mTable)))) {
    return EFI_OUT_OF_RESOURCES;
  }
  mTable->TitleStringId = Title;

  UINT8 Counts[kGroupCount];
  ReadPortCounts(Counts);
  PortRow Rows[kTableRows];
  UINTN RowCount = PlanPortRows(Counts, Rows);

  EFI_STATUS Status = EFI_SUCCESS;
  UINTN Row = 0;
  while (Row < RowCount) {
    UINT8 Group = Rows[Row].Group;
    OpCodes Start;
    OpCodes End;
    OpCodes Default;
    BOOLEAN Buffers = Start.AddLabel(static_cast<UINT16>(kFirstStartLabel + Group - 1)) &&
                      End.AddLabel(static_cast<UINT16>(kFirstEndLabel + Group - 1));
    if ((Default.Get() != nullptr) && (HiiCreateDefaultOpCode(Default.Get(), EFI_HII_DEFAULT_CLASS_STANDARD,
                                                              EFI_IFR_TYPE_NUM_SIZE_8, 1) == nullptr)) {
      Status = EFI_OUT_OF_RESOURCES;
    }
    BOOLEAN Checkboxes = FALSE;
    for (; (Row < RowCount) && (Rows[Row].Group == Group); Row++) {
      UINT8 Port = Rows[Row].Port;
      EFI_STRING_ID Own = OwnStringId(Group, Port);
      Zr::PoolPtr<CHAR16> Prompt(GetHiiStringWithFallback(mOwnPackage, Own));
      EFI_STRING_ID AdvancedId = 0;
      if ((Port != 0) && (Advanced != nullptr) && Prompt && Buffers) {
        AdvancedId = HiiSetString(Advanced, 0, Prompt.Get(), nullptr);
        if ((AdvancedId != 0) &&
            (HiiCreateCheckBoxOpCode(Start.Get(), static_cast<EFI_QUESTION_ID>(kFirstQuestionId + Row),
                                     kPortConfigVarStoreId, static_cast<UINT16>(ConfigOffset(Group, Port)), AdvancedId,
                                     Title, 0, 0, Default.Get()) != nullptr)) {
          Checkboxes = TRUE;
        }
      }
      // The receiver copies the English text during the call; it is freed after it.
      CHAR16 *English = HiiGetString(mOwnPackage, Own, "en-US");
      mTable->Row[Row] = {static_cast<UINT8>(Group - 1), Port, {}, mOwnPackage, Own, AdvancedId, {}, English};
    }
    if (Checkboxes) {
      Status = HiiUpdateForm(Advanced, nullptr, kPortOptionsFormId, Start.Get(), End.Get());
    }
  }
  mTable->RowCount = static_cast<UINT8>(RowCount);

  if (RowCount != 0) {
    Status = SendStringTable();
    FreeRowTexts();
  }
  return Status;
}

VOID EFIAPI RefreshUsbPortStrings(EFI_EVENT Event, VOID *Context)
{
  (VOID) Event;
  (VOID) Context;
  ReportStatusCodeEx(EFI_PROGRESS_CODE, kRefreshBegin, 0, &gEfiCallerIdGuid, nullptr, nullptr, 0);
  EFI_HII_HANDLE Advanced = AdvancedPackage();
  if ((Advanced != nullptr) && (mTable != nullptr) && (mOwnPackage != nullptr)) {
    if (mTable->TitleStringId != 0) {
      Zr::PoolPtr<CHAR16> Help(GetHiiStringWithFallback(mOwnPackage, kTitleStringId));
      if (Help) {
        HiiSetString(Advanced, mTable->TitleStringId, Help.Get(), nullptr);
      }
    }
    for (UINTN Row = 0; Row < mTable->RowCount; Row++) {
      CONST UsbPortStringEntry &Entry = mTable->Row[Row];
      if (Entry.AdvancedStringId == 0) {
        continue;
      }
      Zr::PoolPtr<CHAR16> Text(GetHiiStringWithFallback(Entry.OwnPackage, Entry.OwnStringId));
      if (Text) {
        HiiSetString(Advanced, Entry.AdvancedStringId, Text.Get(), nullptr);
      }
    }
  }
  ReportStatusCodeEx(EFI_PROGRESS_CODE, kRefreshEnd, 0, &gEfiCallerIdGuid, nullptr, nullptr, 0);
}

}  // namespace UsbPorts
