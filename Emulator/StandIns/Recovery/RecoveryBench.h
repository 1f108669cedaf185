/** @file
  The mark that a boot is a bench boot (make bench): a volatile variable
  that the platform's recovery side sets and the agent stand-in reads.
**/

#pragma once

#include <Zr/Cxx.h>

constexpr CONST CHAR16 *kZrRecoveryBenchVariableName = u"ZrRecoveryBench"_c16;

constexpr EFI_GUID kZrRecoveryBenchVariableGuid = {
  0x3B7E61D0, 0x8C25, 0x4F9A, {0xB4, 0x12, 0x6D, 0xE0, 0x53, 0x9F, 0x21, 0xC8}};
