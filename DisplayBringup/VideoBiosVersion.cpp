/** @file
  Setup services of the graphics driver: the video firmware's version text
  for the system-information page, and the warning when the integrated
  graphics memory is too small for a 4K panel.
**/

#include "DisplayBringup.h"

#include <Zr/Pool.h>

extern "C" {
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/ComponentName.h>
#include <Protocol/ComponentName2.h>
#include <Protocol/PromptDialog.h>
#include <Protocol/QuestionCallbackRegistry.h>
#include <Protocol/SetupInfoString.h>
}

namespace Display {

extern EFI_HII_HANDLE gStrings;

namespace {

constexpr UINT32 kStepVersionText = 0x318;
constexpr UINT32 kVersionItem = 24;
constexpr UINTN kUmaVideoMemorySize = 13;
constexpr UINT16 kVideoMemoryQuestions[] = {0x9307, 0x9308, 0x9309, 0x930A, 0x930B};

/// The last agent that opened a protocol of Controller BY_DRIVER.
EFI_HANDLE ManagingAgent(EFI_HANDLE Controller)
{
  EFI_HANDLE Agent = nullptr;
  UINTN HandleCount = 0;
  EFI_HANDLE *Handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &HandleCount, &Handles))) {
    return nullptr;
  }
  for (UINTN H = 0; H < HandleCount; H++) {
    ForEachOpening(Handles[H], [&](const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY &Entry) {
      if (((Entry.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) != 0) && (Entry.ControllerHandle == Controller)) {
        Agent = Entry.AgentHandle;
      }
    });
  }
  FreePool(Handles);
  return Agent;
}

/// The agent's driver or controller name, Component Name 2 first.
CHAR16 *AgentName(EFI_HANDLE Agent, EFI_HANDLE Controller, BOOLEAN ControllerName)
{
  CHAR16 *Name = nullptr;
  EFI_COMPONENT_NAME2_PROTOCOL *Name2 = nullptr;
  EFI_COMPONENT_NAME_PROTOCOL *Name1 = nullptr;
  if (!EFI_ERROR(gBS->HandleProtocol(Agent, &gEfiComponentName2ProtocolGuid, reinterpret_cast<VOID **>(&Name2)))) {
    if (ControllerName) {
      Name2->GetControllerName(Name2, Controller, nullptr, Name2->SupportedLanguages, &Name);
    } else {
      Name2->GetDriverName(Name2, Name2->SupportedLanguages, &Name);
    }
  } else if (!EFI_ERROR(
               gBS->HandleProtocol(Agent, &gEfiComponentNameProtocolGuid, reinterpret_cast<VOID **>(&Name1)))) {
    if (ControllerName) {
      Name1->GetControllerName(Name1, Controller, nullptr, Name1->SupportedLanguages, &Name);
    } else {
      Name1->GetDriverName(Name1, Name1->SupportedLanguages, &Name);
    }
  }
  return Name;
}

VOID BuildUefiVersionText(const VgaRecord &Primary, CHAR16 *Text)
{
  EFI_HANDLE Controller = reinterpret_cast<EFI_HANDLE>(static_cast<UINTN>(Primary.Handle));
  BOOLEAN Nvidia = (Primary.VendorId == ZR_PCI_VENDOR_NVIDIA);
  if (Nvidia) {
    AppendCut(Text, kVersionTextChars, u"nVidia "_c16);
  }
  EFI_HANDLE Agent = ManagingAgent(Controller);
  if (Agent != nullptr) {
    AppendCut(Text, kVersionTextChars, AgentName(Agent, Controller, Nvidia));
  }
}

extern "C" EFI_STATUS EFIAPI OnVideoMemoryQuestion(ZR_QUESTION_CALLBACK_BLOCK *)
{
  UINT8 Block[kUmaVideoMemorySize] = {};
  if (!HiiGetBrowserData(&gZrSetupVariableGuid, u"UmaVideoMemory"_c16, sizeof(Block), Block) || (Block[0] != 0)) {
    return EFI_SUCCESS;
  }
  ZR_PROMPT_DIALOG_PROTOCOL *Dialog = nullptr;
  EFI_STATUS Status = gBS->LocateProtocol(&gZrPromptDialogProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Dialog));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  Zr::PoolPtr<CHAR16> Title(HiiGetString(gStrings, STRING_TOKEN(STR_VIDEO_MEMORY_TITLE), nullptr));
  Zr::PoolPtr<CHAR16> Line(HiiGetString(gStrings, STRING_TOKEN(STR_VIDEO_MEMORY_WARNING), nullptr));
  Zr::PoolPtr<CHAR16> Empty(HiiGetString(gStrings, STRING_TOKEN(STR_EMPTY), nullptr));
  Zr::PoolPtr<CHAR16> Ok(HiiGetString(gStrings, STRING_TOKEN(STR_OK), nullptr));
  Zr::PoolPtr<CHAR16 *> Lines = Zr::AllocateZeroed<CHAR16 *>(3);
  if (!Lines) {
    return EFI_OUT_OF_RESOURCES;
  }
  Lines[0] = Line.Get();
  Lines[1] = Empty.Get();
  CHAR16 *Buttons[1] = {Ok.Get()};
  return Dialog->ShowMessage(Title.Get(), 3, Lines.Get(), 1, Buttons, 0, 0);
}

}  // namespace

extern "C" VOID EFIAPI PublishVideoBiosVersion(EFI_EVENT Event, VOID *)
{
  ReportCheckpoint(kStepVersionText, FALSE);
  Zr::PoolPtr<CHAR16> Text = Zr::AllocateZeroed<CHAR16>(kVersionTextChars);
  if (Text) {
    VgaTable *Table = Inventory();
    UINTN Index = 0;
    const VgaRecord *Primary = EFI_ERROR(FindPrimaryController(Table, &Index)) ? nullptr : &Table->Controllers[Index];
    if (BootType() == ZR_BOOT_TYPE_LEGACY) {
      if ((Primary != nullptr) && (Primary->RomImage != 0)) {
        Zr::ByteView Rom(
          reinterpret_cast<CONST UINT8 *>(static_cast<UINTN>(Primary->RomImage)),
          static_cast<UINTN>((Primary->RomSize < kVersionSearchLimit) ? Primary->RomSize : kVersionSearchLimit));
        BuildLegacyVersionText(Primary->VendorId, Rom, Text.Get(), kVersionTextChars);
      }
    } else if (Primary != nullptr) {
      BuildUefiVersionText(*Primary, Text.Get());
    }
    auto *Info = Locate<ZR_SETUP_INFO_STRING_PROTOCOL>(&gZrSetupInfoStringProtocolGuid);
    if ((Info != nullptr) && (Info->SetInfoString != nullptr)) {
      Info->SetInfoString(kVersionItem, Text.Get());
    }
  }
  gBS->CloseEvent(Event);
  ReportCheckpoint(kStepVersionText, TRUE);
}

extern "C" VOID EFIAPI RegisterGraphicsQuestions(EFI_EVENT, VOID *)
{
  auto *Registry = Locate<ZR_QUESTION_CALLBACK_REGISTRY_PROTOCOL>(&gZrQuestionCallbackRegistryProtocolGuid);
  if (Registry == nullptr) {
    return;
  }
  for (UINT16 Question : kVideoMemoryQuestions) {
    Registry->RegisterQuestionHandler(Question, OnVideoMemoryQuestion);
  }
}

}  // namespace Display
