/** @file
  The fake's core: the tables and globals, injected failures, configuration
  tables and the boot services that belong to no other part.
**/

#include "Services.h"

#include <cstring>

#include <FakeFirmware/FileSystem.h>
#include <FakeFirmware/Hii.h>
#include <FakeFirmware/HostBus.h>
#include <FakeFirmware/Platform.h>
#include <FakeFirmware/Smm.h>

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiHiiServicesLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <HostPcds.h>
}

// The globals of UefiBootServicesTableLib, UefiRuntimeServicesTableLib and
// UefiHiiServicesLib, which the fake stands in for.
extern "C" {
// Builds the UEFI tables a test runs against and points the library globals at them for as long as
// one Firmware object lives. The constructor registers the object as the current one, fills the
// tables and installs the basic protocols; the destructor undoes this in a fixed order. Services
// called through the tables reach the object by way of Fw() and report to Enter, which counts the
// call, runs the hook and picks an injected status. Configuration tables live in a vector that the
// system table mirrors.
EFI_HANDLE gImageHandle = nullptr;
EFI_SYSTEM_TABLE *gST = nullptr;
EFI_BOOT_SERVICES *gBS = nullptr;
EFI_RUNTIME_SERVICES *gRT = nullptr;
EFI_HII_STRING_PROTOCOL *gHiiString = nullptr;
EFI_HII_DATABASE_PROTOCOL *gHiiDatabase = nullptr;
// The constructor sets the string and database pointers above, but not this one or the two below,
// which start as null.
EFI_HII_CONFIG_ROUTING_PROTOCOL *gHiiConfigRouting = nullptr;
EFI_HII_FONT_PROTOCOL *gHiiFont = nullptr;
EFI_HII_IMAGE_PROTOCOL *gHiiImage = nullptr;
}

namespace Zr::Host {
namespace {

// The one live Firmware, not owned here. The constructor sets it and the destructor clears it.
Firmware *gCurrent = nullptr;

UINT32 Crc32(const UINT8 *Data, UINTN Size)
{
  UINT32 Crc = 0xFFFFFFFFu;
  for (UINTN Index = 0; Index < Size; Index++) {
    Crc ^= Data[Index];
    for (int Bit = 0; Bit < 8; Bit++) {
      // Subtracting the low bit from zero gives a mask: a 1 becomes 0xFFFFFFFF and lets the
      // polynomial through, a 0 stays 0 and leaves a plain shift.
      Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1)));
    }
  }
  return ~Crc;
}

EFI_STATUS EFIAPI FakeCalculateCrc32(VOID *Data, UINTN DataSize, UINT32 *Crc32Out)
{
  EFI_STATUS Status = Fw().Enter("CalculateCrc32");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Data == nullptr) || (DataSize == 0) || (Crc32Out == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  *Crc32Out = Crc32(static_cast<const UINT8 *>(Data), DataSize);
  return EFI_SUCCESS;
}

VOID EFIAPI FakeCopyMem(VOID *Destination, VOID *Source, UINTN Length)
{
  // The service returns nothing, so an injected status has no effect here; the call is only
  // counted.
  Fw().Enter("CopyMem");
  // Source and destination may overlap in this service, which memcpy would not allow.
  memmove(Destination, Source, Length);
}

VOID EFIAPI FakeSetMem(VOID *Buffer, UINTN Size, UINT8 Value)
{
  Fw().Enter("SetMem");
  memset(Buffer, Value, Size);
}

EFI_STATUS EFIAPI FakeStall(UINTN Microseconds)
{
  EFI_STATUS Status = Fw().Enter("Stall");
  // No real waiting: the fake clock moves by the microseconds times 1000, so a stall of 5 advances
  // it by 5000. It moves even if a failure is injected.
  Fw().Advance(static_cast<UINT64>(Microseconds) * 1000);
  return Status;
}

EFI_STATUS EFIAPI FakeSetWatchdogTimer(UINTN Timeout, UINT64 Code, UINTN DataSize, CHAR16 *Data)
{
  (VOID) Timeout;
  (VOID) Code;
  (VOID) DataSize;
  (VOID) Data;
  // No timer is armed. The arguments are ignored and the call succeeds unless a failure is
  // injected.
  return Fw().Enter("SetWatchdogTimer");
}

EFI_STATUS EFIAPI FakeGetNextMonotonicCount(UINT64 *Count)
{
  EFI_STATUS Status = Fw().Enter("GetNextMonotonicCount");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Count == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *Count = Fw().NextMonotonicCount();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeInstallConfigurationTable(EFI_GUID *Guid, VOID *Table)
{
  EFI_STATUS Status = Fw().Enter("InstallConfigurationTable");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Guid == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return Fw().InstallConfigurationTable(*Guid, Table);
}

// Image services are not modelled: a test that needs them replaces the member.
EFI_STATUS EFIAPI FakeLoadImage(BOOLEAN, EFI_HANDLE, EFI_DEVICE_PATH_PROTOCOL *, VOID *, UINTN, EFI_HANDLE *)
{
  // Enter still runs, so a test can count the call or inject a status of its own. Otherwise the
  // answer is unsupported; the services below follow the same pattern.
  EFI_STATUS Status = Fw().Enter("LoadImage");
  return EFI_ERROR(Status) ? Status : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FakeStartImage(EFI_HANDLE, UINTN *, CHAR16 **)
{
  EFI_STATUS Status = Fw().Enter("StartImage");
  return EFI_ERROR(Status) ? Status : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FakeExit(EFI_HANDLE, EFI_STATUS, UINTN, CHAR16 *)
{
  EFI_STATUS Status = Fw().Enter("Exit");
  return EFI_ERROR(Status) ? Status : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FakeUnloadImage(EFI_HANDLE)
{
  EFI_STATUS Status = Fw().Enter("UnloadImage");
  return EFI_ERROR(Status) ? Status : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FakeExitBootServices(EFI_HANDLE, UINTN)
{
  EFI_STATUS Status = Fw().Enter("ExitBootServices");
  return EFI_ERROR(Status) ? Status : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FakeGetMemoryMap(UINTN *, EFI_MEMORY_DESCRIPTOR *, UINTN *, UINTN *, UINT32 *)
{
  EFI_STATUS Status = Fw().Enter("GetMemoryMap");
  return EFI_ERROR(Status) ? Status : EFI_UNSUPPORTED;
}

}  // namespace

// The parts are built before gCurrent is set, so their constructors cannot reach this object
// through Current().
Firmware::Firmware()
  : mHii(std::make_unique<HiiDatabase>()), mFiles(std::make_unique<FileSystems>()),
    mSmm(std::make_unique<SmmCommunication>()), mBus(std::make_unique<HostBus>()),
    mPlatform(std::make_unique<FakePlatform>())
{
  if (gCurrent != nullptr) {
    ZR_FAKE_FAULT("a second fake firmware while one exists");
  }
  // Set before the tables are built and the protocols installed, so that code reached from here on
  // finds the firmware.
  gCurrent = this;
  ZrHostPcdResetAll();
  BuildTables();

  mLoadedImage.Revision = EFI_LOADED_IMAGE_PROTOCOL_REVISION;
  mLoadedImage.SystemTable = &mSystem;
  // The handle that carries the loaded image protocol also serves as the product's image handle.
  mImageHandle = Install(gEfiLoadedImageProtocolGuid, &mLoadedImage);
  gImageHandle = mImageHandle;
  gHiiDatabase = &mHii->DatabaseProtocol();
  gHiiString = &mHii->StringProtocol();
  Install(gEfiHiiDatabaseProtocolGuid, gHiiDatabase);
  Install(gEfiHiiStringProtocolGuid, gHiiString);

  // A constant instead of the host's clock, so results that depend on it repeat from run to run.
  mTimeBase = {2026, 1, 1, 8, 0, 0, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
}

Firmware::~Firmware()
{
  // The other fakes may still call back in while they go.
  mPlatform.reset();
  mSmm.reset();
  mFiles.reset();
  mBus.reset();
  mHii.reset();
  // Releases the blocks still on record, after the parts that might have used them are gone.
  for (auto &Block : mBlocks) {
    free(const_cast<void *>(Block.first));
  }
  gImageHandle = nullptr;
  gST = nullptr;
  gBS = nullptr;
  gRT = nullptr;
  gHiiDatabase = nullptr;
  gHiiString = nullptr;
  gCurrent = nullptr;
}

Firmware &Firmware::Current()
{
  if (gCurrent == nullptr) {
    // Product code ran outside a test's fixture: no firmware to answer.
    fprintf(stderr, "firmware service called with no fake firmware in place\n");
    // There is no object to take a status from, so the process stops here instead of following a
    // null pointer.
    abort();
  }
  return *gCurrent;
}

BOOLEAN Firmware::Exists()
{
  return gCurrent != nullptr;
}

VOID Firmware::BuildTables()
{
  const char16_t Vendor[] = u"ZrHostFirmware";
  // The size covers the terminator. The copy is needed because the system table keeps a pointer to
  // the text, which must outlive this function.
  memcpy(mVendor, Vendor, sizeof(Vendor));

  mBoot.Hdr.Signature = EFI_BOOT_SERVICES_SIGNATURE;
  mBoot.Hdr.Revision = EFI_2_70_SYSTEM_TABLE_REVISION;
  mBoot.Hdr.HeaderSize = sizeof(mBoot);
  // The memory, protocol and event services are filled in elsewhere; the assignments below add the
  // remaining ones.
  FillMemoryServices(mBoot);
  FillProtocolServices(mBoot);
  FillEventServices(mBoot);
  mBoot.CalculateCrc32 = FakeCalculateCrc32;
  mBoot.CopyMem = FakeCopyMem;
  mBoot.SetMem = FakeSetMem;
  mBoot.Stall = FakeStall;
  mBoot.SetWatchdogTimer = FakeSetWatchdogTimer;
  mBoot.GetNextMonotonicCount = FakeGetNextMonotonicCount;
  mBoot.InstallConfigurationTable = FakeInstallConfigurationTable;
  mBoot.LoadImage = FakeLoadImage;
  mBoot.StartImage = FakeStartImage;
  mBoot.Exit = FakeExit;
  mBoot.UnloadImage = FakeUnloadImage;
  mBoot.ExitBootServices = FakeExitBootServices;
  mBoot.GetMemoryMap = FakeGetMemoryMap;

  mRuntime.Hdr.Signature = EFI_RUNTIME_SERVICES_SIGNATURE;
  mRuntime.Hdr.Revision = EFI_2_70_SYSTEM_TABLE_REVISION;
  mRuntime.Hdr.HeaderSize = sizeof(mRuntime);
  FillRuntimeServices(mRuntime);

  FillConsole(mConIn, mConOut, mConsoleMode);

  mSystem.Hdr.Signature = EFI_SYSTEM_TABLE_SIGNATURE;
  mSystem.Hdr.Revision = EFI_2_70_SYSTEM_TABLE_REVISION;
  mSystem.Hdr.HeaderSize = sizeof(mSystem);
  mSystem.FirmwareVendor = mVendor;
  mSystem.FirmwareRevision = 0x00010000;
  mSystem.ConIn = &mConIn;
  mSystem.ConOut = &mConOut;
  // Errors and normal output share one console, and further down also one handle.
  mSystem.StdErr = &mConOut;
  mSystem.BootServices = &mBoot;
  mSystem.RuntimeServices = &mRuntime;
  mSystem.NumberOfTableEntries = 0;
  mSystem.ConfigurationTable = nullptr;

  // The globals are in place before the console protocols are installed.
  gST = &mSystem;
  gBS = &mBoot;
  gRT = &mRuntime;

  mSystem.ConsoleInHandle = Install(gEfiSimpleTextInProtocolGuid, &mConIn);
  mSystem.ConsoleOutHandle = Install(gEfiSimpleTextOutProtocolGuid, &mConOut);
  mSystem.StandardErrorHandle = mSystem.ConsoleOutHandle;
}

VOID Firmware::Fail(Failure Injected)
{
  mFailures.push_back(std::move(Injected));
}

VOID Firmware::ClearFailures()
{
  mFailures.clear();
}

// Returns 0 for a service that was never called, without adding an entry for it.
UINT64 Firmware::CallCount(std::string_view Service) const
{
  auto Found = mCallCounts.find(Service);
  return (Found == mCallCounts.end()) ? 0 : Found->second;
}

UINT64 Firmware::CallCount(std::string_view Service, std::string_view Detail) const
{
  // Has to match the key that Enter composes, for example "File.Close#\A.TXT".
  std::string Key = std::string(Service) + "#" + std::string(Detail);
  auto Found = mCallCounts.find(Key);
  return (Found == mCallCounts.end()) ? 0 : Found->second;
}

// The gate for the fake services. The total for the service is counted first, then the count for
// service and detail, so even a call that is made to fail is included.
EFI_STATUS Firmware::Enter(std::string_view Service, std::string_view Detail)
{
  auto Count = [this](std::string_view Key) {
    auto Found = mCallCounts.find(Key);
    if (Found == mCallCounts.end()) {
      Found = mCallCounts.emplace(std::string(Key), 0).first;
    }
    Found->second++;
  };
  Count(Service);
  if (!Detail.empty()) {
    Count(std::string(Service) + "#" + std::string(Detail));
  }
  if (mEnterHook) {
    // Runs before the failures are searched, so a failure the hook adds can already hit this call,
    // and the list does not change during the loop.
    mEnterHook(Service, Detail);
  }
  for (Failure &Entry : mFailures) {
    // An entry without a detail matches the service whatever the detail is.
    if ((Entry.Service != Service) || (!Entry.Detail.empty() && (Entry.Detail != Detail))) {
      continue;
    }
    // With Skip 1 and Times 2 the first matching call passes, the second and third fail, and the
    // fourth passes again. A skipping or used-up entry does not end the search, so a later entry
    // can still fail the same call.
    if (Entry.Skip > 0) {
      Entry.Skip--;
      continue;
    }
    if (Entry.Times == 0) {
      continue;
    }
    if (Entry.Times != kForever) {
      Entry.Times--;
    }
    return Entry.Status;
  }
  return EFI_SUCCESS;
}

// Adds, replaces or, with a null Table, removes the entry for Guid. Removing one that is not there
// gives not found and signals nothing.
EFI_STATUS Firmware::InstallConfigurationTable(const EFI_GUID &Guid, VOID *Table)
{
  auto Found = std::find_if(mConfigurationTables.begin(), mConfigurationTables.end(),
                            [&](const EFI_CONFIGURATION_TABLE &Entry) { return SameGuid(Entry.VendorGuid, Guid); });
  if (Table == nullptr) {
    if (Found == mConfigurationTables.end()) {
      return EFI_NOT_FOUND;
    }
    mConfigurationTables.erase(Found);
  } else if (Found != mConfigurationTables.end()) {
    Found->VendorTable = Table;
  } else {
    mConfigurationTables.push_back({Guid, Table});
  }
  // The vector may have moved or shrunk, so count and pointer are refreshed together. Stale values
  // would lead the product into freed memory.
  mSystem.NumberOfTableEntries = mConfigurationTables.size();
  mSystem.ConfigurationTable = mConfigurationTables.empty() ? nullptr : mConfigurationTables.data();
  // Comes last, so that a listener who looks at the system table sees the new state.
  SignalGroup(Guid);
  return EFI_SUCCESS;
}

VOID *Firmware::ConfigurationTable(const EFI_GUID &Guid) const
{
  for (const EFI_CONFIGURATION_TABLE &Entry : mConfigurationTables) {
    if (SameGuid(Entry.VendorGuid, Guid)) {
      return Entry.VendorTable;
    }
  }
  return nullptr;
}

}  // namespace Zr::Host
