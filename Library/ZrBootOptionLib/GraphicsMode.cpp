/** @file
  Graphics modes of the console: the largest for images that expect the full
  screen, or one of a given resolution.
**/

#include <Zr/Pool.h>

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrBootOptionLib.h>
#include <Protocol/GraphicsOutput.h>
}

namespace {

/// Calls Visit(mode, width, height) for each mode of the console-out
/// handle's Graphics Output, then sets the mode Visit last chose; nothing
/// without Graphics Output on that handle.
template <typename Visitor>
VOID SetChosenMode(Visitor Visit)
{
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = nullptr;
  if ((gST->ConsoleOutHandle == nullptr) ||
      EFI_ERROR(
        gBS->HandleProtocol(gST->ConsoleOutHandle, &gEfiGraphicsOutputProtocolGuid, reinterpret_cast<VOID **>(&Gop)))) {
    return;
  }
  BOOLEAN Found = FALSE;
  UINT32 Chosen = 0;
  for (UINT32 Mode = 0; Mode < Gop->Mode->MaxMode; Mode++) {
    UINTN InfoSize = 0;
    Zr::PoolPtr<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION> Info;
    if (EFI_ERROR(Gop->QueryMode(Gop, Mode, &InfoSize, Info.Slot())) || !Info) {
      continue;
    }
    if (Visit(Found, Info->HorizontalResolution, Info->VerticalResolution)) {
      Found = TRUE;
      Chosen = Mode;
    }
  }
  if (Found) {
    Gop->SetMode(Gop, Chosen);
  }
}

}  // namespace

extern "C" VOID EFIAPI SetLargestGraphicsMode(VOID)
{
  UINT32 BestWidth = 0;
  UINT32 BestHeight = 0;
  SetChosenMode([&](BOOLEAN Found, UINT32 Width, UINT32 Height) {
    // Strictly larger only, so the first of equal modes wins.
    if (Found && ((Width < BestWidth) || ((Width == BestWidth) && (Height <= BestHeight)))) {
      return FALSE;
    }
    BestWidth = Width;
    BestHeight = Height;
    return TRUE;
  });
}

extern "C" VOID EFIAPI SetGraphicsModeOfSize(UINT32 Width, UINT32 Height)
{
  SetChosenMode([=](BOOLEAN Found, UINT32 ModeWidth, UINT32 ModeHeight) {
    return !Found && (ModeWidth == Width) && (ModeHeight == Height);
  });
}
