/** @file
  Library probe, DXE side: when the scenario's fw_cfg file opt/zr/probe
  holds "library", it exercises the common library on the board once the
  console is up (at the first ReadyToBoot), logs one line per check and lets
  the boot go on.
**/

#include "Probe.h"
#include <Zr/Tpl.h>

extern "C" {
#include <Library/DebugLib.h>
#include <Library/PrintLib.h>
#include <Library/QemuFwCfgLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
}

namespace Zr::Probe {

VOID EFIAPI CheckResult::Set(BOOLEAN Passed, CONST CHAR8 *Format, ...)
{
  Pass = Passed;
  VA_LIST Marker;
  VA_START(Marker, Format);
  AsciiVSPrint(Detail, sizeof(Detail), Format, Marker);
  VA_END(Marker);
}

BOOLEAN TextIs(ByteView Bytes, CONST CHAR8 *Word)
{
  UINTN Length = Bytes.Size();
  while ((Length > 0) && ((Bytes[Length - 1] == ' ') || (Bytes[Length - 1] == '\n') || (Bytes[Length - 1] == '\r') ||
                          (Bytes[Length - 1] == '\t') || (Bytes[Length - 1] == 0))) {
    Length--;
  }
  UINTN Index = 0;
  for (; (Index < Length) && (Word[Index] != 0); Index++) {
    if (Bytes[Index] != static_cast<UINT8>(Word[Index])) {
      return FALSE;
    }
  }
  return (Index == Length) && (Word[Index] == 0);
}

namespace {

constexpr CHAR8 kProbeFile[] = "opt/zr/probe";
constexpr CHAR8 kProbeName[] = "library";

// In order: strings first, since the dialogs take their texts from them.
constexpr Check kChecks[] = {
  {"hii", CheckHiiPackage},
  {"messagebox", CheckMessageBox},
  {"progress", CheckProgress},
  {"confirm", CheckConfirmCode},
  {"smmcall", CheckSmmCall},
  {"smmcall-size", CheckSmmCallSize},
  {"smmcall-scrub", CheckCommBuffersScrubbed},
  {"files", CheckFiles},
  {"buttonmask", CheckButtonMask},
};

constinit ProbeContext gContext = {};
constinit EFI_EVENT gReadyToBoot = nullptr;

BOOLEAN ScenarioAsksForProbe()
{
  FIRMWARE_CONFIG_ITEM Item;
  UINTN Size = 0;
  if (!QemuFwCfgIsAvailable() || RETURN_ERROR(QemuFwCfgFindFile(kProbeFile, &Item, &Size))) {
    return FALSE;
  }
  UINT8 Text[32];
  if (Size > sizeof(Text)) {
    return FALSE;
  }
  QemuFwCfgSelectItem(Item);
  QemuFwCfgReadBytes(Size, Text);
  return TextIs(ByteView(Text, Size), kProbeName);
}

VOID EFIAPI RunProbe(EFI_EVENT Event, VOID *Context)
{
  (VOID) Context;
  gBS->CloseEvent(Event);  // the first boot attempt only
  // Dialogs wait for keys: run as an application would.
  ApplicationTplScope Tpl;
  UINTN Failed = 0;
  for (const Check &Item : kChecks) {
    CheckResult Result = {FALSE, {}};
    Item.Run(gContext, Result);
    Failed += Result.Pass ? 0 : 1;
    DEBUG((DEBUG_INFO, "ZR-PROBE dxe.%a %a %a\n", Item.Name, Result.Pass ? "PASS" : "FAIL", Result.Detail));
  }
  DEBUG((DEBUG_INFO, "ZR-PROBE dxe.done %d of %d failed\n", Failed, CountOf(kChecks)));
}

}  // namespace
}  // namespace Zr::Probe

extern "C" EFI_STATUS EFIAPI LibraryProbeDxeEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) SystemTable;
  if (!Zr::Probe::ScenarioAsksForProbe()) {
    return EFI_SUCCESS;  // stays resident but idle
  }
  Zr::Probe::gContext.ImageHandle = ImageHandle;
  DEBUG((DEBUG_INFO, "ZR-PROBE dxe armed\n"));
  return EfiCreateEventReadyToBootEx(TPL_CALLBACK, Zr::Probe::RunProbe, nullptr, &Zr::Probe::gReadyToBoot);
}
