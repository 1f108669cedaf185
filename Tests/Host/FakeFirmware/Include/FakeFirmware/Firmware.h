/** @file
  One compact fake of the DXE firmware that product code runs on in host
  tests: boot and runtime services, the system table, handles, events with
  virtual time, variables, the console, HII, file systems, SMM communication
  and the I/O bus. One instance exists per test; the fixture makes it.

  Failures can be injected into any service by name (see Failure), and the
  Nth pool allocation can be made to fail.
**/

#ifndef ZR_FAKE_FIRMWARE_FIRMWARE_H_
#define ZR_FAKE_FIRMWARE_FIRMWARE_H_

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <FakeFirmware/Text.h>

extern "C" {
#include <PiDxe.h>
#include <Protocol/LoadedImage.h>
}

namespace Zr::Host {

class HiiDatabase;
class FileSystems;
class FakeVolume;
class SmmCommunication;
class HostBus;
class FakePlatform;

inline constexpr UINT32 kForever = 0xFFFFFFFFu;

/// Makes calls of one service fail. Service names are the member names of
/// the tables ("AllocatePool", "CreateEvent", "SetVariable", ...) and, for
/// protocols of the fake, "Protocol.Member" ("File.Read", "Hii.NewPackageList",
/// "Smm.Communicate", "ConIn.ReadKeyStroke").
struct Failure {
  std::string Service;
  EFI_STATUS Status = EFI_DEVICE_ERROR;
  UINT32 Skip = 0;          ///< Matching calls let through first.
  UINT32 Times = kForever;  ///< Matching calls failed after that.
  std::string Detail = {};  ///< Empty: any call. Else the variable name, the
                            ///< protocol GUID (GuidText) or the file name.
};

/// Thrown by ResetSystem, so a test can expect a reset and unwind.
struct ResetRequested : std::exception {
  ResetRequested(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, std::vector<UINT8> ResetData)
    : Type(ResetType), Status(ResetStatus), Data(std::move(ResetData))
  {}
  const char *what() const noexcept override { return "ResetSystem"; }
  EFI_RESET_TYPE Type;
  EFI_STATUS Status;
  std::vector<UINT8> Data;
};

/// Thrown when product code would wait for ever (an event that nothing can
/// signal) or spins in a loop that the fake can see never ends.
struct Hang : std::exception {
  explicit Hang(std::string Reason) : Why(std::move(Reason)) {}
  const char *what() const noexcept override { return Why.c_str(); }
  std::string Why;
};

/// Thrown by CpuDeadLoop.
struct DeadLoop : std::exception {
  const char *what() const noexcept override { return "CpuDeadLoop"; }
};

/// What AsmReadMsr64 of Index returns from now on (0 until set).
VOID SetMsr(UINT32 Index, UINT64 Value);

struct PoolBlock {
  UINT64 Serial;  ///< 1 for the first allocation of the test.
  UINTN Size;
  EFI_MEMORY_TYPE Type;
  BOOLEAN Pages;
  std::vector<void *> Stack;
};

struct StoredVariable {
  UINT32 Attributes;
  std::vector<UINT8> Data;
};

struct StatusCodeRecord {
  EFI_STATUS_CODE_TYPE Type;
  EFI_STATUS_CODE_VALUE Value;
  std::optional<EFI_GUID> DataGuid;
  std::vector<UINT8> Data;
};

class Firmware {
public:
  Firmware();
  ~Firmware();
  Firmware(const Firmware &) = delete;
  Firmware &operator=(const Firmware &) = delete;

  /// The instance of the running test.
  static Firmware &Current();
  static BOOLEAN Exists();

  //
  // Calls and injected failures.
  //
  void Fail(Failure Injected);
  void ClearFailures();
  UINT64 CallCount(std::string_view Service) const;
  /// Calls of Service whose detail was Detail (e.g. LocateProtocol of one GUID).
  UINT64 CallCount(std::string_view Service, std::string_view Detail) const;
  /// Called by every fake service first: counts the call and returns the
  /// injected status, or EFI_SUCCESS.
  EFI_STATUS Enter(std::string_view Service, std::string_view Detail = {});
  /// Notable calls of platform protocols, in order ("AcquireConsole", ...).
  std::vector<std::string> &Journal() { return mJournal; }
  /// Runs at every Enter, after the count: a test may throw from it, so that
  /// the machine stops right there (a power cut).
  void OnEnter(std::function<void(std::string_view Service, std::string_view Detail)> Hook)
  {
    mEnterHook = std::move(Hook);
  }

  //
  // Pool and pages. Pool is filled with 0xAF on allocation: it is not zeroed.
  //
  /// The Nth allocation attempt from now (1 = the next) fails.
  void FailAllocation(UINT64 Nth);
  /// Code that uses what it allocates unchecked (named by a part of its
  /// function or file:line, as in a leak report): a refusal that falls on
  /// one of its allocations passes to the next allocation after it.
  void SpareAllocationsIn(std::vector<std::string> Places) { mSparedPlaces = std::move(Places); }
  /// Allocation attempts (pool and pages) since the test began.
  UINT64 AllocationAttempts() const { return mAllocationAttempts; }
  /// Allocations refused since the test began.
  UINT64 AllocationsRefused() const { return mAllocationsRefused; }
  UINTN OutstandingAllocations() const { return mBlocks.size(); }
  /// A description of every outstanding block, "" when there is none.
  /// The blocks still allocated, with their stacks; Since skips those of
  /// the first Since allocation attempts, Except those a run may keep.
  std::string DescribeLeaks(UINT64 Since = 0, const std::vector<const void *> &Except = {}) const;
  /// The blocks of allocation attempts after Since made under Function.
  std::vector<const void *> BlocksAllocatedIn(UINT64 Since, std::string_view Function) const;
  BOOLEAN IsPool(const void *Buffer) const;
  /// The outstanding block at Buffer; NULL when there is none.
  const PoolBlock *Block(const void *Buffer) const;
  VOID *AllocateForTest(UINTN Size);  ///< Pool that the test hands to product code.

  //
  // Handles and protocols.
  //
  /// Installs Interface on Handle (a new handle when NULL) and returns the handle.
  EFI_HANDLE Install(const EFI_GUID &Protocol, VOID *Interface, EFI_HANDLE Handle = nullptr);
  VOID Uninstall(EFI_HANDLE Handle, const EFI_GUID &Protocol);
  BOOLEAN HasProtocol(EFI_HANDLE Handle, const EFI_GUID &Protocol) const;
  UINTN HandleCount() const { return mHandles.size(); }
  EFI_HANDLE ImageHandle() const { return mImageHandle; }

  //
  // Events, TPL and virtual time.
  //
  UINT64 NowNs() const { return mNowNs; }
  /// Moves virtual time on; due timers fire and their notifications run
  /// as the current TPL allows.
  VOID Advance(UINT64 Nanoseconds);
  EFI_TPL Tpl() const { return mTpl; }
  VOID SignalGroup(const EFI_GUID &Group);
  UINTN EventCount() const { return mEvents.size(); }

  //
  // Configuration tables.
  //
  VOID *ConfigurationTable(const EFI_GUID &Guid) const;

  //
  // Variables.
  //
  VOID PutVariable(std::u16string_view Name, const EFI_GUID &Vendor, UINT32 Attributes, const VOID *Data, UINTN Size);
  std::optional<StoredVariable> Variable(std::u16string_view Name, const EFI_GUID &Vendor) const;
  /// PlatformLang, as the firmware's language setting stores it.
  VOID SetPlatformLang(std::string_view Language);

  //
  // Console.
  //
  VOID QueueKey(CHAR16 Unicode, UINT16 Scan = 0);
  VOID QueueText(std::u16string_view Keys);
  UINTN PendingKeys() const { return mKeys.size(); }
  std::string ConsoleText() const;

  //
  // Diagnostics captured from the libraries.
  //
  std::string &DebugLog() { return mDebugLog; }
  std::vector<StatusCodeRecord> &StatusCodes() { return mStatusCodes; }

  //
  // The other fakes.
  //
  HiiDatabase &Hii() { return *mHii; }
  FileSystems &Files() { return *mFiles; }
  SmmCommunication &Smm() { return *mSmm; }
  HostBus &Bus() { return *mBus; }
  FakePlatform &Platform() { return *mPlatform; }

  EFI_SYSTEM_TABLE &SystemTable() { return mSystem; }
  EFI_BOOT_SERVICES &BootServices() { return mBoot; }
  EFI_RUNTIME_SERVICES &RuntimeServices() { return mRuntime; }

  // -------------------------------------------------------------------------
  // State of the services. The EFI tables call in here; tests use the API
  // above.
  // -------------------------------------------------------------------------

  struct Interface {
    EFI_GUID Guid;
    VOID *Pointer;
  };
  struct Handle {
    UINT64 Signature;
    UINT64 Serial;
    std::vector<Interface> Interfaces;
  };
  struct Event {
    UINT64 Signature;
    UINT32 Type;
    EFI_TPL NotifyTpl;
    EFI_EVENT_NOTIFY Notify;
    VOID *Context;
    std::optional<EFI_GUID> Group;
    BOOLEAN Signaled = FALSE;
    BOOLEAN Queued = FALSE;
    BOOLEAN TimerArmed = FALSE;
    UINT64 DueNs = 0;
    UINT64 PeriodNs = 0;
    UINT64 Serial = 0;
  };
  struct NotifyRegistration {
    EFI_GUID Guid;
    Event *Target;
    std::deque<Handle *> Pending;
  };

  Handle *FindHandle(EFI_HANDLE Value) const;
  Event *FindEvent(EFI_EVENT Value) const;
  Interface *FindInterface(Handle &Owner, const EFI_GUID &Guid);

  EFI_STATUS AllocateBlock(EFI_MEMORY_TYPE Type, UINTN Size, BOOLEAN Pages, VOID **Buffer);
  BOOLEAN InSparedPlace() const;
  EFI_STATUS FreeBlock(VOID *Buffer, BOOLEAN Pages, UINTN PageCount);

  EFI_STATUS InstallInterface(EFI_HANDLE *Handle, const EFI_GUID &Guid, VOID *Pointer);
  EFI_STATUS UninstallInterface(EFI_HANDLE Handle, const EFI_GUID &Guid, VOID *Pointer);
  EFI_STATUS ReinstallInterface(EFI_HANDLE Handle, const EFI_GUID &Guid, VOID *Old, VOID *New);
  VOID NotifyInstalled(Handle &Owner, const EFI_GUID &Guid);
  std::vector<Handle *> HandlesWith(const EFI_GUID *Guid) const;
  EFI_STATUS LocateInterface(const EFI_GUID &Guid, VOID *Registration, VOID **Pointer);
  EFI_STATUS RegisterNotify(const EFI_GUID &Guid, EFI_EVENT Target, VOID **Registration);
  NotifyRegistration *FindRegistration(VOID *Registration) const;

  EFI_STATUS CreateEvent(UINT32 Type, EFI_TPL Tpl, EFI_EVENT_NOTIFY Notify, VOID *Context, const EFI_GUID *Group,
                         EFI_EVENT *Created);
  EFI_STATUS CloseEvent(EFI_EVENT Value);
  EFI_STATUS SignalEvent(EFI_EVENT Value);
  EFI_STATUS CheckEvent(EFI_EVENT Value);
  EFI_STATUS WaitForEvent(UINTN Count, EFI_EVENT *Events, UINTN *Index);
  EFI_STATUS SetTimer(EFI_EVENT Value, EFI_TIMER_DELAY Type, UINT64 TriggerTime);
  EFI_TPL RaiseTpl(EFI_TPL NewTpl);
  VOID RestoreTpl(EFI_TPL OldTpl);
  VOID DispatchNotifications();

  EFI_STATUS InstallConfigurationTable(const EFI_GUID &Guid, VOID *Table);

  std::map<std::pair<std::string, std::u16string>, StoredVariable> &VariableMap() { return mVariables; }
  std::vector<std::pair<std::string, std::u16string>> &VariableOrder() { return mVariableOrder; }
  UINT64 NextMonotonicCount() { return ++mMonotonicCount; }
  EFI_TIME &TimeBase() { return mTimeBase; }

  std::deque<EFI_INPUT_KEY> &Keys() { return mKeys; }
  std::u16string &ConsoleOutput() { return mConsoleOutput; }
  EFI_SIMPLE_TEXT_OUTPUT_MODE &ConsoleMode() { return mConsoleMode; }

private:
  VOID BuildTables();
  VOID SignalOne(Event &Target);
  VOID FireDueTimers(UINT64 UntilNs);
  VOID RemoveHandle(Handle *Owner);

  std::vector<std::string> mJournal;
  std::function<void(std::string_view, std::string_view)> mEnterHook;
  std::map<std::string, UINT64, std::less<>> mCallCounts;
  std::vector<Failure> mFailures;

  UINT64 mAllocationAttempts = 0;
  UINT64 mFailAllocationAt = 0;
  UINT64 mAllocationsRefused = 0;
  std::vector<std::string> mSparedPlaces;
  std::map<const void *, PoolBlock> mBlocks;

  std::vector<std::unique_ptr<Handle>> mHandles;
  UINT64 mHandleSerial = 0;
  EFI_HANDLE mImageHandle = nullptr;
  EFI_LOADED_IMAGE_PROTOCOL mLoadedImage = {};
  std::vector<std::unique_ptr<NotifyRegistration>> mRegistrations;

  std::vector<std::unique_ptr<Event>> mEvents;
  UINT64 mEventSerial = 0;
  EFI_TPL mTpl = TPL_APPLICATION;
  UINT64 mNowNs = 0;
  UINT32 mDispatchDepth = 0;

  std::vector<EFI_CONFIGURATION_TABLE> mConfigurationTables;

  std::map<std::pair<std::string, std::u16string>, StoredVariable> mVariables;
  std::vector<std::pair<std::string, std::u16string>> mVariableOrder;
  UINT64 mMonotonicCount = 0;
  EFI_TIME mTimeBase = {};

  std::deque<EFI_INPUT_KEY> mKeys;
  std::u16string mConsoleOutput;
  EFI_SIMPLE_TEXT_OUTPUT_MODE mConsoleMode = {};
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL mConIn = {};
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL mConOut = {};

  std::string mDebugLog;
  std::vector<StatusCodeRecord> mStatusCodes;

  std::unique_ptr<HiiDatabase> mHii;
  std::unique_ptr<FileSystems> mFiles;
  std::unique_ptr<SmmCommunication> mSmm;
  std::unique_ptr<HostBus> mBus;
  std::unique_ptr<FakePlatform> mPlatform;

  EFI_SYSTEM_TABLE mSystem = {};
  EFI_BOOT_SERVICES mBoot = {};
  EFI_RUNTIME_SERVICES mRuntime = {};
  CHAR16 mVendor[16] = {};
};

/// The instance of the running test (Firmware::Current()).
inline Firmware &Fw()
{
  return Firmware::Current();
}

}  // namespace Zr::Host

#endif
