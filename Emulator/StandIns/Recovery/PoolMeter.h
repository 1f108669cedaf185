/** @file
  Peak pool use from a point in the boot on, for make bench.
**/

#pragma once

extern "C" {
#include <Uefi.h>
}

/// Counts every pool allocation made from now on that is still held, and
/// logs each new peak that is at least a MiB above the last one logged.
VOID StartPoolMeter();
