/** @file
  Handing images to device updaters: verification, the power check once per
  boot with its prompt, and the DEVFW backup copy.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>
#include <vector>

#include "DeviceImageLayout.h"

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Library/DevFwUpdateLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/AcAdapter.h>
#include <Protocol/BatteryInfo.h>
#include <Protocol/DeviceUpdater.h>
#include <Protocol/ImageSizeLimit.h>
}

namespace {

using Zr::Host::FirmwareTest;
using Bytes = std::vector<UINT8>;

constexpr EFI_GUID kDevice = {0x5A5A5A5A, 0x1234, 0x4321, {1, 1, 2, 2, 3, 3, 4, 4}};

// The platform side of one test: update manager, device updater, power.
struct Platform {
  static inline Platform *Current = nullptr;

  BOOLEAN Authentic = TRUE;
  BOOLEAN InnerAuthentic = FALSE;
  std::vector<UINT32> Reports;  // last-attempt statuses
  std::vector<Bytes> Applied;
  ZR_BATTERY_STATUS_ENTRY Status[2] = {};
  ZR_BATTERY_INFO_RECORD Info[2] = {};
  UINT8 Batteries = 0;
  BOOLEAN AcPresent = FALSE;

  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL Manager = {};
  ZR_DEVICE_UPDATER_PROTOCOL Updater = {};
  ZR_BATTERY_INFO_PROTOCOL Battery = {};
  ZR_AC_ADAPTER_PROTOCOL Ac = {};

  static EFI_STATUS EFIAPI Verify(ZR_UPDATE_IMAGE_HEADER *Image, UINTN)
  {
    // The inner image of a wrapper is the one 64 bytes in.
    BOOLEAN Inner = Image->Capsule.HeaderSize == 32 && Image->Version == 0x1111;
    return (Inner ? Current->InnerAuthentic : Current->Authentic) ? EFI_SUCCESS : EFI_SECURITY_VIOLATION;
  }
  static EFI_STATUS EFIAPI Report(EFI_GUID *, UINT32, UINT32 Status, UINT32)
  {
    Current->Reports.push_back(Status);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Versions(EFI_GUID *, UINT32 *A, UINT32 *B, UINT32 *C)
  {
    *A = *B = *C = 1;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Apply(ZR_UPDATE_IMAGE_HEADER *Image)
  {
    const UINT8 *Raw = reinterpret_cast<const UINT8 *>(Image);
    Current->Applied.emplace_back(Raw, Raw + Image->Capsule.CapsuleImageSize);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI BatteryStatus(ZR_BATTERY_STATUS_ENTRY **Entries, UINT8 *Count)
  {
    *Entries = Current->Status;
    *Count = Current->Batteries;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI BatteryInfo(ZR_BATTERY_INFO_RECORD **Records, UINT8 *Count)
  {
    *Records = Current->Info;
    *Count = Current->Batteries;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetAc(BOOLEAN *Present)
  {
    *Present = Current->AcPresent;
    return EFI_SUCCESS;
  }

  Platform()
  {
    Current = this;
    Manager.VerifyImage = Verify;
    Manager.ReportUpdateStatus = Report;
    Manager.GetVersionInfo = Versions;
    Updater.DeviceGuid = kDevice;
    Updater.ApplyImage = Apply;
    Battery.GetBatteryStatus = BatteryStatus;
    Battery.GetBatteryInfo = BatteryInfo;
    Ac.GetAcPresent = GetAc;
  }
  ~Platform() { Current = nullptr; }

  VOID Install()
  {
    EFI_HANDLE Handle = nullptr;
    ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrFirmwareUpdateManagerProtocolGuid, &Manager,
                                                     &gZrDeviceUpdaterProtocolGuid, &Updater, nullptr),
              EFI_SUCCESS);
  }
  VOID InstallPower()
  {
    EFI_HANDLE Handle = nullptr;
    ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrBatteryInfoProtocolGuid, &Battery,
                                                     &gZrAcAdapterProtocolGuid, &Ac, nullptr),
              EFI_SUCCESS);
  }
  VOID SetBattery(UINT8 Index, UINT16 Remaining, UINT16 Full, UINT8 Present = 1)
  {
    Status[Index] = {Remaining, Present};
    Info[Index].FullChargeCapacity = Full;
    Batteries = static_cast<UINT8>(MAX(Batteries, Index + 1));
  }
};

Bytes Image(UINT32 Size, UINT8 Fill, UINT32 HeaderSize = 32, UINT32 Version = 7)
{
  Bytes B(Size, Fill);
  std::memcpy(B.data(), &kDevice, sizeof kDevice);
  std::memcpy(&B[16], &HeaderSize, 4);
  std::memcpy(&B[24], &Size, 4);
  std::memcpy(&B[28], &Version, 4);
  return B;
}

ZR_UPDATE_IMAGE_HEADER *Header(Bytes &B)
{
  return reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(B.data());
}

class DeviceHandOverTest : public FirmwareTest {
protected:
  VOID SetFirmwareUpdate(const char *FileName, UINT32 Flags = DevFw::kKeepBackupFlag)
  {
    Bytes Variable(DevFw::kFirmwareUpdateEntriesOffset, 0);
    Variable[0] = 1;
    DevFw::FirmwareUpdateEntry Entry{};
    Entry.DeviceGuid = kDevice;
    Entry.Flags = Flags;
    std::memcpy(Entry.FileName, FileName, std::strlen(FileName) + 1);
    const UINT8 *Raw = reinterpret_cast<const UINT8 *>(&Entry);
    Variable.insert(Variable.end(), Raw, Raw + sizeof Entry);
    ASSERT_EQ(gRT->SetVariable(MutableText(u"FirmwareUpdate"_c16), &gZrSetupVariableGuid,
                               EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_NON_VOLATILE, Variable.size(),
                               Variable.data()),
              EFI_SUCCESS);
  }

  /// A volume on a GPT partition when Gpt is set (hard-drive node, signature type 2).
  Zr::Host::FakeVolume &Volume(BOOLEAN Gpt, std::u16string Label = u"DISK")
  {
    Zr::Host::FakeVolume &V = Fw().Files().AddVolume(Label);
    HARDDRIVE_DEVICE_PATH Node = {};
    Node.Header.Type = MEDIA_DEVICE_PATH;
    Node.Header.SubType = MEDIA_HARDDRIVE_DP;
    SetDevicePathNodeLength(&Node.Header, sizeof Node);
    Node.MBRType = Gpt ? MBR_TYPE_EFI_PARTITION_TABLE_HEADER : MBR_TYPE_PCAT;
    Node.SignatureType = Gpt ? SIGNATURE_TYPE_GUID : SIGNATURE_TYPE_MBR;
    mPaths.emplace_back(AppendDevicePathNode(nullptr, &Node.Header));
    EFI_HANDLE Handle = V.Handle();
    EXPECT_EQ(gBS->InstallProtocolInterface(&Handle, &gEfiDevicePathProtocolGuid, EFI_NATIVE_INTERFACE, mPaths.back()),
              EFI_SUCCESS);
    return V;
  }

  VOID TearDown() override
  {
    for (VOID *Path : mPaths) {
      FreePool(Path);
    }
    FirmwareTest::TearDown();
  }

  std::vector<VOID *> mPaths;
};

TEST_F(DeviceHandOverTest, BackupOverALongerFileLeavesNoStaleTail)
{
  Platform P;
  P.Install();
  SetFirmwareUpdate("PdFirmware");
  Zr::Host::FakeVolume &Esp = Volume(TRUE);
  Esp.PutFile(u"\\EFI\\Boot\\x.efi", "x");
  Esp.PutFile(u"\\EFI\\ZR\\DEVFW\\PdFirmware.bin", std::string(4096, 'Z'));

  Bytes Small = Image(256, 0x42);
  ASSERT_EQ(UpdateDeviceFromImage(Header(Small)), EFI_SUCCESS);
  ASSERT_EQ(P.Applied.size(), 1u);
  EXPECT_EQ(Esp.File(u"\\EFI\\ZR\\DEVFW\\PdFirmware.bin"), Small);
}

TEST_F(DeviceHandOverTest, NamesThatLeaveTheFolderGiveNoBackup)
{
  Platform P;
  P.Install();
  Zr::Host::FakeVolume &Esp = Volume(TRUE);
  Esp.PutFile(u"\\EFI\\Boot\\bootx64.efi", "loader");
  const char *Names[] = {"..\\..\\EFI\\Boot\\bootx64", "sub\\x", "a/b", ".."};
  for (const char *Name : Names) {
    SetFirmwareUpdate(Name);
    P.Applied.clear();
    Bytes I = Image(128, 0x11);
    EXPECT_EQ(UpdateDeviceFromImage(Header(I)), EFI_SUCCESS) << Name;
    EXPECT_EQ(P.Applied.size(), 1u) << Name;  // the update itself goes on
    EXPECT_EQ(Esp.File(u"\\EFI\\Boot\\bootx64.efi"), Bytes({'l', 'o', 'a', 'd', 'e', 'r'})) << Name;
    EXPECT_FALSE(Esp.Exists(u"\\EFI\\Boot\\bootx64.bin")) << Name;
    EXPECT_FALSE(Esp.Exists(u"\\EFI\\ZR\\DEVFW")) << Name;
  }
}

TEST_F(DeviceHandOverTest, BackupGoesToTheFirstGptVolumeWithAnEfiFolder)
{
  Platform P;
  P.Install();
  SetFirmwareUpdate("Pd");
  Zr::Host::FakeVolume &Mbr = Volume(FALSE, u"USB");
  Mbr.PutFile(u"\\ZR\\keep", "k");
  Zr::Host::FakeVolume &NoEfi = Volume(TRUE, u"DATA");
  Zr::Host::FakeVolume &Esp = Volume(TRUE, u"ESP");
  Esp.PutFile(u"\\EFI\\Boot\\x.efi", "x");
  Bytes I = Image(100, 0x33);
  ASSERT_EQ(UpdateDeviceFromImage(Header(I)), EFI_SUCCESS);
  EXPECT_FALSE(NoEfi.Exists(u"\\EFI"));  // never created
  EXPECT_EQ(Esp.File(u"\\EFI\\ZR\\DEVFW\\Pd.bin"), I);
  EXPECT_FALSE(Mbr.Exists(u"\\ZR\\DEVFW\\Pd.bin"));

  // Without the backup flag nothing is written.
  SetFirmwareUpdate("Other", 0);
  ASSERT_EQ(UpdateDeviceFromImage(Header(I)), EFI_SUCCESS);
  EXPECT_FALSE(Esp.Exists(u"\\EFI\\ZR\\DEVFW\\Other.bin"));
}

TEST_F(DeviceHandOverTest, PowerIsCheckedOncePerBoot)
{
  Platform P;
  P.Install();
  P.InstallPower();
  Fw().Platform().InstallDialogService();
  P.SetBattery(0, 49, 100);  // below half, no AC

  Bytes I = Image(64, 1);
  EXPECT_EQ(UpdateDeviceFromImage(Header(I)), EFI_NOT_READY);
  EXPECT_TRUE(P.Applied.empty());
  EXPECT_EQ(P.Reports, std::vector<UINT32>({ZR_LAST_ATTEMPT_PWR_EVT_BATT}));
  ASSERT_EQ(Fw().Platform().DialogCalls().size(), 1u);
  const Zr::Host::DialogCall &Prompt = Fw().Platform().DialogCalls()[0];
  EXPECT_EQ(Prompt.Title, u"Firmware Update");
  EXPECT_EQ(Prompt.Lines.size(), 2u);
  EXPECT_EQ(Prompt.Timeout, 30);

  // The next image of this boot is refused at once, without a second prompt.
  P.AcPresent = TRUE;
  EXPECT_EQ(UpdateDeviceFromImage(Header(I)), EFI_NOT_READY);
  EXPECT_EQ(Fw().Platform().DialogCalls().size(), 1u);
  EXPECT_EQ(P.Reports.size(), 2u);
}

TEST_F(DeviceHandOverTest, TwoBatteriesAtHalfTogetherPass)
{
  Platform P;
  P.Install();
  P.InstallPower();
  P.SetBattery(0, 30, 100);
  P.SetBattery(1, 80, 100);
  P.SetBattery(1, 80, 100);
  EXPECT_EQ(CheckUpdatePower(), EFI_SUCCESS);
  P.SetBattery(1, 69, 100);  // 99 of 200
  EXPECT_EQ(CheckUpdatePower(), EFI_NOT_READY);
  P.AcPresent = TRUE;
  EXPECT_EQ(CheckUpdatePower(), EFI_SUCCESS);
}

TEST_F(DeviceHandOverTest, UnverifiedImagesAreNotApplied)
{
  Platform P;
  P.Install();
  P.Authentic = FALSE;
  Bytes I = Image(64, 1);
  EXPECT_EQ(UpdateDeviceFromImage(Header(I)), EFI_SECURITY_VIOLATION);
  EXPECT_TRUE(P.Applied.empty());
  EXPECT_TRUE(P.Reports.empty());

  // A wrapper whose inner image (same GUID, at HeaderSize) verifies: the inner one is applied.
  P.InnerAuthentic = TRUE;
  Bytes Inner = Image(96, 0x77, 32, 0x1111);
  Bytes Outer = Image(64, 0, 64);
  Outer.insert(Outer.end(), Inner.begin(), Inner.end());
  UINT32 Size = static_cast<UINT32>(Outer.size());
  std::memcpy(&Outer[24], &Size, 4);
  EXPECT_EQ(UpdateDeviceFromImage(Header(Outer)), EFI_SUCCESS);
  ASSERT_EQ(P.Applied.size(), 1u);
  EXPECT_EQ(P.Applied[0], Inner);

  // An inner header that claims more than the wrapper holds is not tried.
  UINT32 Huge = 0x100000;
  std::memcpy(&Outer[64 + 24], &Huge, 4);
  EXPECT_EQ(UpdateDeviceFromImage(Header(Outer)), EFI_SECURITY_VIOLATION);
}

}  // namespace
