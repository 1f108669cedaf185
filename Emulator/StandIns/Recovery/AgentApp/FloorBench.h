/** @file
  The recovery copy's floor for make bench.
**/

#pragma once

extern "C" {
#include <Uefi.h>
}

/// Reads, writes, reads back and hashes the files of the volume labelled
/// SourceLabel against the image's own volume; marks both ends in the log.
VOID MeasureCopyFloor(EFI_HANDLE ImageHandle, CONST CHAR16 *SourceLabel);
