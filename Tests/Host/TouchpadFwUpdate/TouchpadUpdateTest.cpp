/** @file
  The touchpad updater: its record and registration per vendor, updates
  through the vendor's FMP driver started from the own volume (equal
  versions written, lower ones refused), and the update-package walk that
  stops at an entry of size 0 or one reaching past the file.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "TouchpadFwUpdate.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/DeviceUpdater.h>
}

// The string package the build makes from the driver's .uni; HII is not under test.
extern "C" {
UINT8 TouchpadFwUpdateStrings[] = {0};
}

namespace {

using Zr::Host::FirmwareTest;

constexpr UINT32 kAttributes =
  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

struct Registration {
  EFI_GUID Guid;
  UINT32 Version;
  ZR_DEVICE_UPDATE_CALLBACK Callback;
};
struct Report {
  UINT32 Attempt, Status, Current;
};

class TouchpadUpdateTest : public FirmwareTest {
protected:
  static TouchpadUpdateTest *Current;
  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL Manager = {};
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL Fmp = {};
  std::vector<Registration> Registered;
  std::vector<Report> Reports;
  EFI_GUID FmpType = {};
  UINT32 FmpDescriptorVersion = 0;
  UINT32 Updatable = 0;
  EFI_STATUS SetImageStatus = EFI_SUCCESS;
  UINTN SetImages = 0;
  UINTN LoadedDrivers = 0;
  std::vector<UINT8> PackageFile;  ///< "Firmware.BIN"; empty: none
  UINTN PackageReads = 0;
  std::deque<ZR_DEVICE_UPDATER_PROTOCOL> Updaters;

  /// The manager: each registered device gets an updater that hands images to its callback.
  static EFI_STATUS EFIAPI RegisterDevice(EFI_GUID *Guid, UINT32, UINT32 Version, UINT32, UINT32, UINT32, CHAR8 *,
                                          CHAR8 *, ZR_DEVICE_UPDATE_CALLBACK Callback)
  {
    Current->Registered.push_back({*Guid, Version, Callback});
    Current->Updaters.push_back({*Guid, ApplyImage});
    EFI_HANDLE Handle = nullptr;
    return gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrDeviceUpdaterProtocolGuid, &Current->Updaters.back(),
                                                  nullptr);
  }
  static EFI_STATUS EFIAPI ApplyImage(ZR_UPDATE_IMAGE_HEADER *Image)
  {
    for (const Registration &Device : Current->Registered) {
      if (CompareGuid(&Device.Guid, &Image->Capsule.CapsuleGuid)) {
        return Device.Callback(Image);
      }
    }
    return EFI_NOT_FOUND;
  }
  static EFI_STATUS EFIAPI ReadUpdateFile(VOID **Buffer, UINTN *Size, CHAR16 *)
  {
    Current->PackageReads++;
    if (Current->PackageFile.empty()) {
      return EFI_NOT_FOUND;
    }
    *Buffer = AllocateCopyPool(Current->PackageFile.size(), Current->PackageFile.data());
    *Size = Current->PackageFile.size();
    return (*Buffer != nullptr) ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
  }
  static EFI_STATUS EFIAPI VerifyImage(ZR_UPDATE_IMAGE_HEADER *, UINTN) { return EFI_SUCCESS; }
  static EFI_STATUS EFIAPI ReportStatus(EFI_GUID *, UINT32 Attempt, UINT32 Status, UINT32 Version)
  {
    Current->Reports.push_back({Attempt, Status, Version});
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI ShowProgress(EFI_GUID *, UINT16, UINT16, UINT16, UINT16, CHAR16 *, CHAR16 *, UINT8, UINT8)
  {
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetImageInfo(EFI_FIRMWARE_MANAGEMENT_PROTOCOL *, UINTN *Size,
                                        EFI_FIRMWARE_IMAGE_DESCRIPTOR *Info, UINT32 *, UINT8 *Count, UINTN *DescSize,
                                        UINT32 *, CHAR16 **)
  {
    *Info = {};
    Info->ImageTypeId = Current->FmpType;
    Info->Version = Current->FmpDescriptorVersion;
    *Count = 1;
    *DescSize = sizeof *Info;
    *Size = sizeof *Info;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI CheckImage(EFI_FIRMWARE_MANAGEMENT_PROTOCOL *, UINT8, CONST VOID *, UINTN, UINT32 *Flags)
  {
    *Flags = Current->Updatable;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetImage(EFI_FIRMWARE_MANAGEMENT_PROTOCOL *, UINT8, CONST VOID *, UINTN, CONST VOID *,
                                    EFI_FIRMWARE_MANAGEMENT_UPDATE_IMAGE_PROGRESS Progress, CHAR16 **)
  {
    Current->SetImages++;
    Progress(100);
    return Current->SetImageStatus;
  }
  /// The vendor driver: loading it installs its FMP instance.
  static EFI_STATUS EFIAPI LoadImage(BOOLEAN, EFI_HANDLE, EFI_DEVICE_PATH_PROTOCOL *, VOID *, UINTN, EFI_HANDLE *Image)
  {
    Current->LoadedDrivers++;
    *Image = nullptr;
    return gBS->InstallMultipleProtocolInterfaces(Image, &gEfiFirmwareManagementProtocolGuid, &Current->Fmp, nullptr);
  }
  static EFI_STATUS EFIAPI StartImage(EFI_HANDLE, UINTN *, CHAR16 **) { return EFI_SUCCESS; }

  void SetUp() override
  {
    FirmwareTest::SetUp();
    Current = this;
    Manager.RegisterDevice = RegisterDevice;
    Manager.ReportUpdateStatus = ReportStatus;
    Manager.ShowUpdateProgress = ShowProgress;
    Manager.ReadUpdateFile = ReadUpdateFile;
    Manager.VerifyImage = VerifyImage;
    Fmp.GetImageInfo = GetImageInfo;
    Fmp.CheckImage = CheckImage;
    Fmp.SetImage = SetImage;
    Fw().BootServices().LoadImage = LoadImage;
    Fw().BootServices().StartImage = StartImage;
    EFI_HANDLE Handle = nullptr;
    ASSERT_EQ(
      gBS->InstallProtocolInterface(&Handle, &gZrFirmwareUpdateManagerProtocolGuid, EFI_NATIVE_INTERFACE, &Manager),
      EFI_SUCCESS);
    Touchpad::gTouchpad.Strings = reinterpret_cast<EFI_HII_HANDLE>(1);  // the package is HII's business
  }

  void TearDown() override
  {
    EndDriver();
    FirmwareTest::TearDown();
  }

  /// The texts live as long as the driver; the test ends its life here.
  static void EndDriver()
  {
    for (CHAR16 **Text : {&Touchpad::gTouchpad.CurrentText, &Touchpad::gTouchpad.NewText}) {
      if (*Text != nullptr) {
        gBS->FreePool(*Text);
        *Text = nullptr;
      }
    }
  }

  /// One boot of the driver: load, then the two signals in the given
  /// order. TRUE when it ended with a cold reset.
  BOOLEAN Boot(BOOLEAN DisplayFirst)
  {
    EndDriver();
    Touchpad::gTouchpad = {};
    Touchpad::gTouchpad.Strings = reinterpret_cast<EFI_HII_HANDLE>(1);
    Registered.clear();
    static UINT8 Signal = 0;
    std::vector<std::pair<EFI_HANDLE, const EFI_GUID *>> Signals;
    auto Raise = [&](const EFI_GUID &Guid) { Signals.push_back({Fw().Install(Guid, &Signal), &Guid}); };
    BOOLEAN Reset = FALSE;
    try {
      if (DisplayFirst) {
        Raise(gZrDisplayReadySignalGuid);
      }
      EXPECT_EQ(Touchpad::ClickPadUpdateEntry(), EFI_SUCCESS);
      Raise(gZrPreBootTasksReadySignalGuid);
      if (!DisplayFirst) {
        Raise(gZrDisplayReadySignalGuid);
      }
    } catch (const Zr::Host::ResetRequested &Requested) {
      EXPECT_EQ(Requested.Type, EfiResetCold);
      gBS->RestoreTPL(TPL_APPLICATION);  // the reset left from inside a notification
      Reset = TRUE;
    }
    // The signals belong to this boot.
    for (auto &[Handle, Guid] : Signals) {
      gBS->UninstallMultipleProtocolInterfaces(Handle, const_cast<EFI_GUID *>(Guid), &Signal, nullptr);
    }
    return Reset;
  }

  static UINTN PendingWorkMarkers()
  {
    UINTN Count = 0;
    EFI_HANDLE *Handles = nullptr;
    if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gZrPendingWorkMarkerGuid, nullptr, &Count, &Handles))) {
      return 0;
    }
    gBS->FreePool(Handles);
    return Count;
  }

  /// "Firmware.BIN": its head, another device's entry, then Entry.
  void SetPackage(const std::vector<UINT8> &Entry)
  {
    PackageFile.assign(0x200, 0);
    std::vector<UINT8> Other = Image({0x55555555, 0x6666, 0x7777, {8, 8, 8, 8, 8, 8, 8, 8}}, 0x01000000, 0x20);
    PackageFile.insert(PackageFile.end(), Other.begin(), Other.end());
    PackageFile.insert(PackageFile.end(), Entry.begin(), Entry.end());
  }

  void SetVendor(UINT16 Vendor)
  {
    UINT8 VidPid[4] = {0x34, 0x12, static_cast<UINT8>(Vendor), static_cast<UINT8>(Vendor >> 8)};
    ASSERT_EQ(
      gRT->SetVariable(MutableText(u"ZrClickPadVidPid"_c16), &gZrSetupVariableGuid, kAttributes, sizeof VidPid, VidPid),
      EFI_SUCCESS);
    FmpType = *Touchpad::FindVendor(Vendor)->ImageGuid;
  }

  void SetRecord(Touchpad::ClickPadDeviceInfoRecord Record)
  {
    ASSERT_EQ(gRT->SetVariable(MutableText(u"ZrClickPadDeviceInfo"_c16), &gZrSetupVariableGuid, kAttributes,
                               sizeof Record, &Record),
              EFI_SUCCESS);
  }

  Touchpad::ClickPadDeviceInfoRecord Record()
  {
    Touchpad::ClickPadDeviceInfoRecord Stored = {};
    UINTN Size = sizeof Stored;
    EXPECT_EQ(
      gRT->GetVariable(MutableText(u"ZrClickPadDeviceInfo"_c16), &gZrSetupVariableGuid, nullptr, &Size, &Stored),
      EFI_SUCCESS);
    return Stored;
  }

  UINT32 StoredVersion()
  {
    Touchpad::ClickPadDeviceInfoRecord Stored = Record();
    UINT32 Version = Stored.Version;
    return Version;
  }

  /// An image of the manager: header and a payload carrying Version at 0x10.
  static std::vector<UINT8> Image(const EFI_GUID &Guid, UINT32 Version, UINTN PayloadSize = 0x40)
  {
    std::vector<UINT8> Bytes(sizeof(ZR_UPDATE_IMAGE_HEADER) + PayloadSize, 0x6E);
    auto *Header = reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Bytes.data());
    Header->Capsule.CapsuleGuid = Guid;
    Header->Capsule.HeaderSize = sizeof(ZR_UPDATE_IMAGE_HEADER);
    Header->Capsule.CapsuleImageSize = static_cast<UINT32>(Bytes.size());
    if (PayloadSize >= 0x14) {
      std::memcpy(Bytes.data() + sizeof(ZR_UPDATE_IMAGE_HEADER) + 0x10, &Version, 4);
    }
    return Bytes;
  }

  EFI_STATUS Deliver(UINT16 Vendor, std::vector<UINT8> Bytes)
  {
    const Touchpad::Vendor *Row = Touchpad::FindVendor(Vendor);
    return Row->Callback(reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Bytes.data()));
  }
};

TouchpadUpdateTest *TouchpadUpdateTest::Current = nullptr;

TEST_F(TouchpadUpdateTest, ARecordIsMadeForThePresentVendor)
{
  struct Row {
    const char *Name;
    BOOLEAN HasRecord;
    Touchpad::ClickPadDeviceInfoRecord Old;
    UINT32 RegisteredVersion;
  };
  const Row Rows[] = {
    {"first boot", FALSE, {}, 0x14010000},
    {"record of the other vendor", TRUE, {0x04F3, 0x22000000, 0}, 0x14010000},
    {"own record", TRUE, {0x06CB, 0x15000001, 1}, 0x15000001},
  };
  for (const Row &Case : Rows) {
    SCOPED_TRACE(Case.Name);
    gRT->SetVariable(MutableText(u"ZrClickPadDeviceInfo"_c16), &gZrSetupVariableGuid, 0, 0, nullptr);
    if (Case.HasRecord) {
      SetRecord(Case.Old);
    }
    SetVendor(0x06CB);
    Registered.clear();
    Touchpad::OnClickPadVidPid(nullptr, nullptr);
    ASSERT_EQ(Registered.size(), 1u);
    EXPECT_TRUE(CompareGuid(&Registered[0].Guid, &gZrClickPadImageGuid06CB));
    EXPECT_EQ(Registered[0].Version, Case.RegisteredVersion);
    Touchpad::ClickPadDeviceInfoRecord Stored = Record();
    UINT16 StoredVendor = Stored.VendorId;
    UINT32 StoredVersion = Stored.Version;
    EXPECT_EQ(StoredVendor, 0x06CB);
    EXPECT_EQ(StoredVersion, Case.RegisteredVersion);
  }
  // Another vendor is not served.
  SetVendor(0x04F3);
  UINT8 Other[4] = {0, 0, 0x11, 0x11};
  gRT->SetVariable(MutableText(u"ZrClickPadVidPid"_c16), &gZrSetupVariableGuid, kAttributes, sizeof Other, Other);
  Registered.clear();
  Touchpad::OnClickPadVidPid(nullptr, nullptr);
  EXPECT_TRUE(Registered.empty());
}

TEST_F(TouchpadUpdateTest, EqualVersionsAreWrittenLowerOnesRefused)
{
  for (UINT16 Vendor : {Touchpad::kVendor04F3, Touchpad::kVendor06CB}) {
    SCOPED_TRACE(Vendor);
    const EFI_GUID &Guid = *Touchpad::FindVendor(Vendor)->ImageGuid;
    SetRecord({Vendor, 0x15000000, 0});
    SetVendor(Vendor);
    Touchpad::OnClickPadVidPid(nullptr, nullptr);
    Touchpad::gTouchpad.Fmp = nullptr;
    Touchpad::gTouchpad.FmpDriverImage = nullptr;
    SetImages = 0;
    Reports.clear();

    EXPECT_EQ(Deliver(Vendor, Image(Guid, 0x14FFFFFF)), EFI_SUCCESS);
    EXPECT_EQ(SetImages, 0u) << "a downgrade is never written";
    EXPECT_TRUE(Reports.empty());
    EXPECT_EQ(StoredVersion(), 0x15000000u);

    Deliver(Vendor, Image(Guid, 0x15000000));
    EXPECT_EQ(SetImages, 1u);
    ASSERT_EQ(Reports.size(), 2u);
    EXPECT_EQ(Reports[0].Status, ZR_LAST_ATTEMPT_UNSUCCESSFUL);
    EXPECT_EQ(Reports[1].Status, ZR_LAST_ATTEMPT_SUCCESS);
    EXPECT_EQ(StoredVersion(), 0x15000000u);
    EXPECT_TRUE(Touchpad::gTouchpad.ResetRequired);
  }
  EXPECT_EQ(LoadedDrivers, 2u) << "each vendor's driver started from the own volume";
}

TEST_F(TouchpadUpdateTest, ImagesThatCannotBeUsedAreIgnored)
{
  SetRecord({0x04F3, 0x15000000, 0});
  SetVendor(0x04F3);
  Touchpad::OnClickPadVidPid(nullptr, nullptr);
  // A payload too short for its version.
  Deliver(0x04F3, Image(gZrClickPadImageGuid04F3, 0, 0x12));
  // A check that says the image is not for this touchpad.
  Updatable = IMAGE_UPDATABLE_INVALID;
  Deliver(0x04F3, Image(gZrClickPadImageGuid04F3, 0x16000000));
  // An update pending from the package: the manager's images wait.
  Updatable = 0;
  Touchpad::gTouchpad.Record.Flags = Touchpad::kPackagePending;
  Deliver(0x04F3, Image(gZrClickPadImageGuid04F3, 0x16000000));
  EXPECT_EQ(SetImages, 0u);
  EXPECT_TRUE(Reports.empty());
}

// What the vendor's check says decides the write: 0x06CB also takes an image
// marked invalid when its own bit 16 is set, and writes nothing for 0x10002.
TEST_F(TouchpadUpdateTest, EachVendorFollowsItsOwnCheckRule)
{
  struct Row {
    UINT16 Vendor;
    UINT32 Updatable;
    UINTN Writes;
    BOOLEAN Updated;
  };
  const Row Rows[] = {
    {Touchpad::kVendor04F3, 0, 1, TRUE},
    {Touchpad::kVendor04F3, IMAGE_UPDATABLE_INVALID_OLD, 0, FALSE},
    {Touchpad::kVendor04F3, IMAGE_UPDATABLE_INVALID | Touchpad::kUpdatableVendorBit, 0, FALSE},
    {Touchpad::kVendor06CB, IMAGE_UPDATABLE_INVALID, 0, FALSE},
    {Touchpad::kVendor06CB, IMAGE_UPDATABLE_INVALID_OLD | Touchpad::kUpdatableVendorBit, 1, TRUE},
    {Touchpad::kVendor06CB, Touchpad::kUpdatableSkipWrite, 0, TRUE},
  };
  for (const Row &Case : Rows) {
    SCOPED_TRACE(testing::Message() << std::hex << Case.Vendor << " updatable " << Case.Updatable);
    const EFI_GUID &Guid = *Touchpad::FindVendor(Case.Vendor)->ImageGuid;
    SetRecord({Case.Vendor, 0x15000000, 0});
    SetVendor(Case.Vendor);
    Touchpad::OnClickPadVidPid(nullptr, nullptr);
    Touchpad::gTouchpad.Fmp = nullptr;
    Touchpad::gTouchpad.FmpDriverImage = nullptr;
    Touchpad::gTouchpad.ResetRequired = FALSE;
    Updatable = Case.Updatable;
    SetImages = 0;
    Reports.clear();

    EXPECT_EQ(Deliver(Case.Vendor, Image(Guid, 0x15000100)), EFI_SUCCESS);
    EXPECT_EQ(SetImages, Case.Writes);
    EXPECT_EQ(StoredVersion(), Case.Updated ? 0x15000100u : 0x15000000u);
    EXPECT_EQ(Touchpad::gTouchpad.ResetRequired, Case.Updated);
    // The manager hears of an attempt only once the image passed the check.
    ASSERT_EQ(Reports.size(), Case.Updated ? 2u : 0u);
    if (Case.Updated) {
      EXPECT_EQ(Reports[0].Status, ZR_LAST_ATTEMPT_UNSUCCESSFUL);
      EXPECT_EQ(Reports[1].Status, ZR_LAST_ATTEMPT_SUCCESS);
      EXPECT_EQ(Reports[1].Current, 0x15000100u);
    }
  }
}

TEST_F(TouchpadUpdateTest, PackageWalkStopsAtEntriesThatDoNotFit)
{
  const EFI_GUID Wanted = gZrClickPadImageGuid06CB;
  const EFI_GUID System = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
  const EFI_GUID Other = {0x55555555, 0x6666, 0x7777, {8, 8, 8, 8, 8, 8, 8, 8}};
  auto Entry = [](std::vector<UINT8> &Package, const EFI_GUID &Guid, UINT32 AtTen, UINT32 Size, UINTN Room) {
    size_t At = Package.size();
    Package.resize(At + Room, 0xA5);
    std::memcpy(&Package[At], &Guid, sizeof Guid);
    std::memcpy(&Package[At + 0x10], &AtTen, 4);
    std::memcpy(&Package[At + 0x18], &Size, 4);
  };
  struct Row {
    const char *Name;
    std::function<void(std::vector<UINT8> &)> Build;
    BOOLEAN Found;
  };
  const Row Rows[] = {
    {"after the system image and another device",
     [&](auto &P) {
       Entry(P, System, 0x40, 0, 0x240);
       Entry(P, Other, 0, 0x60, 0x60);
       Entry(P, Wanted, 0, 0x80, 0x80);
     },
     TRUE},
    {"an entry of size 0", [&](auto &P) { Entry(P, Other, 0, 0, 0x60), Entry(P, Wanted, 0, 0x80, 0x80); }, FALSE},
    {"an entry past the end", [&](auto &P) { Entry(P, Other, 0, 0x10000, 0x60), Entry(P, Wanted, 0, 0x80, 0x80); },
     FALSE},
    {"the touchpad entry past the end", [&](auto &P) { Entry(P, Wanted, 0, 0x1000, 0x80); }, FALSE},
    {"a truncated entry", [&](auto &P) { P.resize(P.size() + 0x12, 0); }, FALSE},
  };
  for (const Row &Case : Rows) {
    SCOPED_TRACE(Case.Name);
    std::vector<UINT8> Package(0x200, 0);
    Case.Build(Package);
    Zr::ByteView Found;
    EXPECT_EQ(Touchpad::FindPackageEntry(Zr::ByteView(Package.data(), Package.size()), Wanted, System, &Found),
              Case.Found);
    if (Case.Found) {
      EXPECT_EQ(Found.Size(), 0x80u);
      EXPECT_EQ(std::memcmp(Found.Data(), &Wanted, sizeof Wanted), 0);
    }
  }
}

TEST_F(TouchpadUpdateTest, EveryAllocationOfEntryRegistrationAndUpdateRefusedInTurn)
{
  SetRecord({Touchpad::kVendor06CB, 0x15000000, 0});
  SetVendor(Touchpad::kVendor06CB);
  const EFI_GUID &Guid = *Touchpad::FindVendor(Touchpad::kVendor06CB)->ImageGuid;
  // The version texts live as long as the driver.
  auto Texts = [] { return std::vector<const void *>{Touchpad::gTouchpad.CurrentText, Touchpad::gTouchpad.NewText}; };
  // An update reported as done was written; a whole run writes and reports it.
  auto Written = [this](EFI_STATUS, BOOLEAN Refused) {
    BOOLEAN Reported = FALSE;
    for (const Report &Each : Reports) {
      Reported = Reported || (Each.Status == ZR_LAST_ATTEMPT_SUCCESS);
    }
    EXPECT_TRUE(!Reported || (SetImages == 1)) << "success reported for an image never written";
    EXPECT_TRUE(Refused || Reported);
  };
  UINT8 Signal = 0;
  const Zr::Host::AllocationFlow Entry = {"entry and registration",
                                          [this, &Signal] {
                                            EFI_STATUS Status = Touchpad::ClickPadUpdateEntry();
                                            Fw().Install(gZrPreBootTasksReadySignalGuid, &Signal);
                                            return Status;
                                          },
                                          [this](EFI_STATUS Status, BOOLEAN) {
                                            EXPECT_EQ(Status, EFI_SUCCESS);
                                            EXPECT_EQ(Registered.size(), 1u)
                                              << "the touchpad is registered, with or without its version text";
                                          },
                                          Texts};
  EXPECT_GT(SweepAllocationFailuresApart(Entry), 0u);

  Touchpad::OnClickPadVidPid(nullptr, nullptr);
  const Zr::Host::AllocationFlow Update = {"update of the same version",
                                           [&] { return Deliver(Touchpad::kVendor06CB, Image(Guid, 0x15000000)); },
                                           Written, Texts};
  EXPECT_GT(SweepAllocationFailuresApart(Update), 0u);
}

// An update pending from the package (the stored mark set outside) is taken
// from "Firmware.BIN" in whichever order the two signals come; the store
// forgets the mark only once the image is written.
struct PendingCase {
  const char *Name;
  UINT16 Vendor;
  BOOLEAN DisplayFirst;
  EFI_STATUS SetImageStatus;
};

class TouchpadPendingUpdateTest : public TouchpadUpdateTest, public testing::WithParamInterface<PendingCase> {};

TEST_P(TouchpadPendingUpdateTest, IsTakenFromThePackageOnce)
{
  const PendingCase &Case = GetParam();
  const BOOLEAN Written = !EFI_ERROR(Case.SetImageStatus);
  SetImageStatus = Case.SetImageStatus;
  SetVendor(Case.Vendor);
  SetRecord({Case.Vendor, 0x15000000, Touchpad::kPackagePending});
  SetPackage(Image(*Touchpad::FindVendor(Case.Vendor)->ImageGuid, 0x15000100));

  EXPECT_EQ(Boot(Case.DisplayFirst), Written);
  EXPECT_EQ(PackageReads, 1u);
  EXPECT_EQ(SetImages, 1u);
  EXPECT_EQ(PendingWorkMarkers(), 1u);
  Touchpad::ClickPadDeviceInfoRecord Stored = Record();
  UINT32 Version = Stored.Version;
  UINT32 Flags = Stored.Flags;
  EXPECT_EQ(Version, Written ? 0x15000100u : 0x15000000u);
  EXPECT_EQ(Flags, Written ? 0u : Touchpad::kPackagePending);

  // The next boot: a written update leaves no work behind; a failed one is tried again.
  EXPECT_FALSE(Boot(Case.DisplayFirst) && Written);
  EXPECT_EQ(PendingWorkMarkers(), Written ? 1u : 2u);
  EXPECT_EQ(PackageReads, Written ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(
  , TouchpadPendingUpdateTest,
  testing::Values(PendingCase{"Written04F3DisplayAfterCheck", Touchpad::kVendor04F3, FALSE, EFI_SUCCESS},
                  PendingCase{"Written06CBDisplayBeforeCheck", Touchpad::kVendor06CB, TRUE, EFI_SUCCESS},
                  PendingCase{"FailedDisplayAfterCheck", Touchpad::kVendor06CB, FALSE, EFI_DEVICE_ERROR},
                  PendingCase{"FailedDisplayBeforeCheck", Touchpad::kVendor04F3, TRUE, EFI_DEVICE_ERROR}),
  [](const testing::TestParamInfo<PendingCase> &Info) { return std::string(Info.param.Name); });

TEST_F(TouchpadUpdateTest, WhileAnUpdateIsPendingTheManagersImagesWait)
{
  SetVendor(Touchpad::kVendor04F3);
  SetRecord({Touchpad::kVendor04F3, 0x15000000, Touchpad::kPackagePending});
  SetPackage({});  // a package without the touchpad's image
  EXPECT_FALSE(Boot(FALSE));
  EXPECT_EQ(PackageReads, 1u);
  EXPECT_EQ(Deliver(Touchpad::kVendor04F3, Image(gZrClickPadImageGuid04F3, 0x16000000)), EFI_SUCCESS);
  EXPECT_EQ(SetImages, 0u);
  EXPECT_TRUE(Reports.empty());
  Touchpad::ClickPadDeviceInfoRecord Stored = Record();
  UINT32 Flags = Stored.Flags;
  EXPECT_EQ(Flags, Touchpad::kPackagePending);
}

TEST_F(TouchpadUpdateTest, NoPackageWalkWithoutThePresentTouchpadsMark)
{
  struct Row {
    const char *Name;
    Touchpad::ClickPadDeviceInfoRecord Old;
    BOOLEAN DisplayFirst;
  };
  const Row Rows[] = {
    {"no mark", {Touchpad::kVendor06CB, 0x15000000, 0}, FALSE},
    {"no mark, display first", {Touchpad::kVendor06CB, 0x15000000, 0}, TRUE},
    {"the mark of the other vendor's touchpad", {Touchpad::kVendor04F3, 0x15000000, Touchpad::kPackagePending}, FALSE},
  };
  SetVendor(Touchpad::kVendor06CB);
  SetPackage(Image(gZrClickPadImageGuid06CB, 0x15000100));
  for (const Row &Case : Rows) {
    SCOPED_TRACE(Case.Name);
    SetRecord(Case.Old);
    PackageReads = 0;
    EXPECT_FALSE(Boot(Case.DisplayFirst));
    EXPECT_EQ(PackageReads, 0u);
    EXPECT_EQ(SetImages, 0u);
    ASSERT_EQ(Registered.size(), 1u);
  }
  // The manager's images are taken again.
  EXPECT_EQ(Deliver(Touchpad::kVendor06CB, Image(gZrClickPadImageGuid06CB, 0x15000100)), EFI_SUCCESS);
  EXPECT_EQ(SetImages, 1u);
}

}  // namespace
