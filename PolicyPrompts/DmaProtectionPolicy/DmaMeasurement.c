/** @file
  "DMA Protection Disabled" measured into PCR 7 when VT-d is off.

  This one file is C: the TPM headers use names that are C++ keywords.
**/

#include <Uefi.h>
#include <IndustryStandard/UefiTcgPlatform.h>
#include <Library/BaseMemoryLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/Tcg2Protocol.h>
#include <Protocol/TcgService.h>

#define DMA_EVENT_PCR  7

STATIC CONST CHAR8  mEventText[] = {
  'D', 'M', 'A', ' ', 'P', 'r', 'o', 't', 'e', 'c', 't', 'i', 'o', 'n', ' ', 'D', 'i', 's', 'a', 'b', 'l', 'e', 'd'
};

#pragma pack(push, 1)
typedef struct {
  UINT32                   Size;
  EFI_TCG2_EVENT_HEADER    Header;
  UINT8                    Text[sizeof (mEventText)];
} DMA_TCG2_ACTION_EVENT;

typedef struct {
  TCG_PCR_EVENT_HDR    Header;
  UINT8                Text[sizeof (mEventText)];
} DMA_TCG_ACTION_EVENT;
#pragma pack(pop)

STATIC_ASSERT (sizeof (mEventText) == 23, "the text without a terminator");
STATIC_ASSERT (sizeof (DMA_TCG2_ACTION_EVENT) == 41, "EFI_TCG2_EVENT of the action");

STATIC
BOOLEAN
MeasureWithTcg2 (
  VOID
  )
{
  EFI_TCG2_PROTOCOL      *Tcg2;
  DMA_TCG2_ACTION_EVENT  Event;

  if (EFI_ERROR (gBS->LocateProtocol (&gEfiTcg2ProtocolGuid, NULL, (VOID **)&Tcg2))) {
    return FALSE;
  }

  ZeroMem (&Event, sizeof (Event));
  Event.Size                 = sizeof (Event);
  Event.Header.HeaderSize    = sizeof (EFI_TCG2_EVENT_HEADER);
  Event.Header.HeaderVersion = EFI_TCG2_EVENT_HEADER_VERSION;
  Event.Header.PCRIndex      = DMA_EVENT_PCR;
  Event.Header.EventType     = EV_EFI_ACTION;
  CopyMem (Event.Text, mEventText, sizeof (mEventText));
  return !EFI_ERROR (
            Tcg2->HashLogExtendEvent (
                    Tcg2,
                    0,
                    (EFI_PHYSICAL_ADDRESS)(UINTN)mEventText,
                    sizeof (mEventText),
                    (EFI_TCG2_EVENT *)&Event
                    )
            );
}

STATIC
VOID
MeasureWithTcg (
  VOID
  )
{
  EFI_TCG_PROTOCOL      *Tcg;
  DMA_TCG_ACTION_EVENT  Event;
  UINT32                Number;
  EFI_PHYSICAL_ADDRESS  Last;

  if (EFI_ERROR (gBS->LocateProtocol (&gEfiTcgProtocolGuid, NULL, (VOID **)&Tcg))) {
    return;
  }

  ZeroMem (&Event, sizeof (Event));
  Event.Header.PCRIndex  = DMA_EVENT_PCR;
  Event.Header.EventType = EV_EFI_ACTION;
  Event.Header.EventSize = sizeof (mEventText);
  CopyMem (Event.Text, mEventText, sizeof (mEventText));
  Tcg->HashLogExtendEvent (
         Tcg,
         (EFI_PHYSICAL_ADDRESS)(UINTN)mEventText,
         sizeof (mEventText),
         TPM_ALG_SHA,
         (TCG_PCR_EVENT *)&Event,
         &Number,
         &Last
         );
}

VOID
EFIAPI
MeasureDmaProtectionDisabled (
  IN EFI_EVENT  Event,
  IN VOID       *Context
  )
{
  gBS->CloseEvent (Event);
  if (!MeasureWithTcg2 ()) {
    MeasureWithTcg ();
  }
}
