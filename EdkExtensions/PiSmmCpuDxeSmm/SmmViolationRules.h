/** @file
  What the SMM CPU driver's violation handling decides, apart from the
  processor state it reads and the exit it performs: the class of a page
  fault, the record, the image tag and the processor's own index.
**/

#ifndef SMM_VIOLATION_RULES_H_
#define SMM_VIOLATION_RULES_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Guid/EventLogRecord.h>
#include <Guid/SmmImageList.h>
}

namespace SmmViolation {

enum Code : UINT8 {
  ForbiddenAccess = 0x1E,   ///< #GP, or a page fault on a forbidden communication-buffer address
  SmramAccess = 0x1F,       ///< data access inside SMRAM
  SmramExecute = 0x20,      ///< instruction fetch inside SMRAM
  CodeOutsideSmram = 0x22,  ///< instruction fetch outside SMRAM, or #MC
};

constexpr UINT32 NoImageTag = 0xFFFFFFFF;
constexpr UINT8 FlagsBase = 0x60;
constexpr UINT8 FlagBootProcessor = 0x08;
constexpr UINT8 FlagAllAcknowledged = 0x10;

/// A page fault as the handler sees it.
struct PageFault {
  UINT64 Address;  ///< CR2
  BOOLEAN InstructionFetch;
  BOOLEAN StaticPageTable;
  UINT8 PhysicalAddressBits;
  UINT64 SmrrBase;
  UINT64 SmrrSize;
  UINT64 GuardPage;  ///< the current processor's stack guard page
  BOOLEAN ForbiddenCommBuffer;
};

enum class Action : UINT8 {
  Default,     ///< EDK II's handler (on-demand paging) and return
  Stop,        ///< dump and dead loop, no record
  LogAndExit,  ///< dump, record and leave SMM (a dead loop when logging is off)
};

struct Decision {
  Action What;
  UINT8 Code;
  UINT64 Address;  ///< for the image tag; NoAddress when none
};

constexpr UINT64 NoAddress = MAX_UINT64;

Decision ClassifyPageFault(const PageFault &Fault);

/// The record of a violation: category 0x82, Code, qualifier 0x06, flags and image tag.
ZR_EVENT_LOG_RECORD BuildRecord(UINT8 Code, BOOLEAN BootProcessor, BOOLEAN AllAcknowledged, UINT32 ImageTag);

/// One entry of the platform's list of loaded SMM images.
using ImageEntry = ZR_SMM_IMAGE_LIST_ENTRY;

/// At most this many entries are walked: a list that does not close by then is damaged.
constexpr UINTN MaxImages = 1024;

/// Memory that the walk may read: in SMM, SMRAM alone, since other memory may be unmapped.
struct MemoryRange {
  UINT64 Base;
  UINT64 Size;
};
constexpr MemoryRange AnyMemory = {0, MAX_UINT64};

/**
  Data1 of the file GUID of the first image whose range [Base, Base + Size]
  holds the low 32 bits of Address; NoImageTag for NoAddress, no image, or a
  damaged list (a NULL link, an entry outside Readable, or a list that does
  not close), so that the exit still happens.
**/
UINT32 ImageTagOf(const LIST_ENTRY *Head, UINT64 Address, const MemoryRange &Readable = AnyMemory);

/// Index of the processor with Own APIC id in ApicIds, or Count when it is not there.
UINTN CpuIndexOf(const UINT32 *ApicIds, UINTN Count, UINT32 Own);

/// What the monitor's exception dispatch does for Vector.
Decision MonitorModeDecision(UINT8 Vector);

}  // namespace SmmViolation

#endif
