/** @file
  The DMAR table and the PCR 7 action events of the TPM log as debug-log
  lines:
    ZR-ACPI-TABLE DMAR <offset> <hex>   then   ZR-ACPI-TABLE DMAR end
    ZR-TCG-EVENT pcr=7 type=0x80000007 text=<event text>
  C, because the TPM headers do not compile as C++.
**/

#include <Uefi.h>
#include <IndustryStandard/UefiTcgPlatform.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/AcpiSystemDescriptionTable.h>
#include <Protocol/Tcg2Protocol.h>

#define DUMP_BYTES_PER_LINE  32

STATIC
VOID
DumpDmar (
  VOID
  )
{
  EFI_ACPI_SDT_PROTOCOL   *Sdt;
  EFI_ACPI_SDT_HEADER     *Table;
  EFI_ACPI_TABLE_VERSION  Version;
  UINTN                   Key;
  UINTN                   Index;
  UINTN                   Offset;
  UINTN                   Byte;
  CHAR8                   Line[2 * DUMP_BYTES_PER_LINE + 1];
  CONST CHAR8             *Hex = "0123456789abcdef";

  if (EFI_ERROR (gBS->LocateProtocol (&gEfiAcpiSdtProtocolGuid, NULL, (VOID **)&Sdt))) {
    return;
  }

  for (Index = 0; !EFI_ERROR (Sdt->GetAcpiTable (Index, &Table, &Version, &Key)); Index++) {
    if (Table->Signature != SIGNATURE_32 ('D', 'M', 'A', 'R')) {
      continue;
    }

    for (Offset = 0; Offset < Table->Length; Offset += DUMP_BYTES_PER_LINE) {
      ZeroMem (Line, sizeof (Line));
      for (Byte = 0; (Byte < DUMP_BYTES_PER_LINE) && (Offset + Byte < Table->Length); Byte++) {
        Line[2 * Byte]     = Hex[((UINT8 *)Table)[Offset + Byte] >> 4];
        Line[2 * Byte + 1] = Hex[((UINT8 *)Table)[Offset + Byte] & 0xF];
      }

      DEBUG ((DEBUG_INFO, "ZR-ACPI-TABLE DMAR %05x %a\n", (UINT32)Offset, Line));
    }

    DEBUG ((DEBUG_INFO, "ZR-ACPI-TABLE DMAR end\n"));
    return;
  }

  DEBUG ((DEBUG_INFO, "ZR-ACPI-TABLE DMAR none\n"));
}

STATIC
VOID
DumpActionEvents (
  VOID
  )
{
  EFI_TCG2_PROTOCOL     *Tcg2;
  EFI_PHYSICAL_ADDRESS  First;
  EFI_PHYSICAL_ADDRESS  Last;
  BOOLEAN               Truncated;
  TCG_PCR_EVENT_HDR     *Header;
  UINT8                 *At;
  UINT8                 *End;
  UINT32                DigestCount;
  UINT32                Digest;
  UINT16                AlgorithmId;
  UINT32                EventSize;
  CHAR8                 Text[64];

  if (EFI_ERROR (gBS->LocateProtocol (&gEfiTcg2ProtocolGuid, NULL, (VOID **)&Tcg2)) ||
      EFI_ERROR (Tcg2->GetEventLog (Tcg2, EFI_TCG2_EVENT_LOG_FORMAT_TCG_2, &First, &Last, &Truncated)) ||
      (First == 0))
  {
    DEBUG ((DEBUG_INFO, "ZR-TCG-EVENT none\n"));
    return;
  }

  //
  // The first record is the SHA-1 style spec-id event; crypto-agile records follow.
  //
  Header = (TCG_PCR_EVENT_HDR *)(UINTN)First;
  At     = (UINT8 *)(Header + 1) + Header->EventSize;
  End    = (UINT8 *)(UINTN)Last;
  while (At <= End) {
    UINT32  PcrIndex  = *(UINT32 *)At;
    UINT32  EventType = *(UINT32 *)(At + 4);

    DigestCount = *(UINT32 *)(At + 8);
    At         += 12;
    for (Digest = 0; Digest < DigestCount; Digest++) {
      AlgorithmId = *(UINT16 *)At;
      At         += 2;
      switch (AlgorithmId) {
        case TPM_ALG_SHA1: At   += SHA1_DIGEST_SIZE;
          break;
        case TPM_ALG_SHA256: At += SHA256_DIGEST_SIZE;
          break;
        case TPM_ALG_SHA384: At += SHA384_DIGEST_SIZE;
          break;
        case TPM_ALG_SHA512: At += SHA512_DIGEST_SIZE;
          break;
        case TPM_ALG_SM3_256: At += SM3_256_DIGEST_SIZE;
          break;
        default:
          return;
      }
    }

    EventSize = *(UINT32 *)At;
    At       += 4;
    if ((PcrIndex == 7) && (EventType == EV_EFI_ACTION)) {
      ZeroMem (Text, sizeof (Text));
      CopyMem (Text, At, MIN (EventSize, sizeof (Text) - 1));
      DEBUG ((DEBUG_INFO, "ZR-TCG-EVENT pcr=7 type=0x%08x text=%a\n", EventType, Text));
    }

    At += EventSize;
  }

  DEBUG ((DEBUG_INFO, "ZR-TCG-EVENT end\n"));
}

VOID
EFIAPI
DumpPolicyEvidence (
  VOID
  )
{
  DumpDmar ();
  DumpActionEvents ();
}
