/** @file
  The console's largest graphics mode, for images that expect the full screen.
**/

#include <Zr/Pool.h>

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrBootOptionLib.h>
#include <Protocol/GraphicsOutput.h>
}

extern "C" VOID EFIAPI SetLargestGraphicsMode(VOID)
{
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = nullptr;
  if ((gST->ConsoleOutHandle == nullptr) ||
      EFI_ERROR(
        gBS->HandleProtocol(gST->ConsoleOutHandle, &gEfiGraphicsOutputProtocolGuid, reinterpret_cast<VOID **>(&Gop)))) {
    return;
  }
  BOOLEAN Found = FALSE;
  UINT32 Best = 0;
  UINT32 BestWidth = 0;
  UINT32 BestHeight = 0;
  for (UINT32 Mode = 0; Mode < Gop->Mode->MaxMode; Mode++) {
    UINTN InfoSize = 0;
    Zr::PoolPtr<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION> Info;
    if (EFI_ERROR(Gop->QueryMode(Gop, Mode, &InfoSize, Info.Slot())) || !Info) {
      continue;
    }
    UINT32 Width = Info->HorizontalResolution;
    UINT32 Height = Info->VerticalResolution;
    // Strictly larger only, so the first of equal modes wins.
    if (!Found || (Width > BestWidth) || ((Width == BestWidth) && (Height > BestHeight))) {
      Found = TRUE;
      Best = Mode;
      BestWidth = Width;
      BestHeight = Height;
    }
  }
  if (Found) {
    Gop->SetMode(Gop, Best);
  }
}
