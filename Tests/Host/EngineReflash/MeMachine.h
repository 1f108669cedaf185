/** @file
  A machine for the ME driver's flows: the board's ME model behind a HECI
  interface over it, the recovery state in an SMM handler of the test (it
  survives resets and power cuts), an update manager that takes images whose
  last byte is the sum of the others, and a GPT system disk. Every
  persistent write (the state, a file written or deleted, a block of
  firmware sent to the ME) is counted, and the power can be cut at any one.
**/

#ifndef TESTS_ENGINE_REFLASH_ME_MACHINE_H_
#define TESTS_ENGINE_REFLASH_ME_MACHINE_H_

#include <FakeFirmware/FakeFirmware.h>

#include <BoardModel/BoardState.h>
#include <BoardModel/MeHost.h>

#include <cstring>
#include <set>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "EngineReflash.h"
#include "MeImageBuilder.h"

extern "C" {
#include <Guid/MeRecoveryStateMessage.h>
#include <Library/DevicePathLib.h>
#include <Library/DxeServicesTableLib.h>
#include <Library/IoLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/ImageSizeLimit.h>
#include <Protocol/MeInterface.h>
#include <Protocol/PciRootBridgeIo.h>
}

namespace MeMachine {

using Bytes = std::vector<UINT8>;
using Zr::Host::FirmwareTest;
using Zr::Host::ResetRequested;

struct PowerCut {};

inline constexpr MeTestImage::Version kRunning = {16, 1, 25, 2000};
inline constexpr MeTestImage::Version kNew = {16, 1, 30, 2100};
inline constexpr EFI_GUID kMeGuid = {0xDA876D4B, 0x4345, 0x4936, {0x93, 0x14, 0xEC, 0x9D, 0x65, 0x5F, 0xFD, 0x96}};
inline constexpr UINT8 kUpdateClient = 0x0C;  // the model's firmware-update client

/// The update manager's image of an ME version: header, room to 288, the
/// full ME image; authentic when its last byte is the sum of the others.
inline Bytes ManagerImage(MeTestImage::Version V)
{
  Bytes Image(288, 0);
  std::memcpy(Image.data(), &kMeGuid, sizeof kMeGuid);
  MeTestImage::Put32(Image, 16, 288);
  Bytes Me = MeTestImage::FullImage(MeTestImage::RequiredPartitions(V));
  Image.insert(Image.end(), Me.begin(), Me.end());
  Image.push_back(0);
  MeTestImage::Put32(Image, 24, static_cast<uint32_t>(Image.size()));
  UINT8 Sum = 0;
  for (size_t I = 0; I + 1 < Image.size(); I++) {
    Sum = static_cast<UINT8>(Sum + Image[I]);
  }
  Image.back() = Sum;
  return Image;
}

class MeMachineTest : public FirmwareTest {
protected:
  static inline MeMachineTest *Current = nullptr;

  VOID SetUp() override
  {
    FirmwareTest::SetUp();
    Current = this;
    mManager.VerifyImage = Verify;
    mManager.ReportUpdateStatus = Report;
    mManager.ShowUpdateProgress = Progress;
    mManager.GetVersionInfo = VersionInfo;
    mManager.RegisterDevice = Register;
    mLimit.GetLimitRecord = Limit;
    mHeci = {SendWithAck, ReadMessage, SendMessage, ResetInterface, {}, GetMeMode};
    mRootBridge.Pci.Read = ReadConfig;
    EFI_HANDLE Handle = nullptr;
    ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(
                &Handle, &gZrFirmwareUpdateManagerProtocolGuid, &mManager, &gZrImageSizeLimitProtocolGuid, &mLimit,
                &gZrMeInterfaceProtocolGuid, &mHeci, &gEfiPciRootBridgeIoProtocolGuid, &mRootBridge, nullptr),
              EFI_SUCCESS);
    Fw().Smm().Install();
    Fw().Smm().InstallRegionTable({{EfiConventionalMemory, 1}, {EfiConventionalMemory, 1}});
    Fw().Smm().Handle(gZrMeRecoveryStateSmmGuid, [this](VOID *Body, UINTN *Size) {
      auto *Message = static_cast<ZR_ME_RECOVERY_STATE_MESSAGE *>(Body);
      EXPECT_EQ(*Size, sizeof *Message);
      Message->Status = EFI_SUCCESS;
      switch (Message->Command) {
      case ZR_ME_RECOVERY_GET_STATE: Message->State = mState; break;
      case ZR_ME_RECOVERY_GET_SECOND_STATE: Message->State = 0; break;
      case ZR_ME_RECOVERY_QUERY_RESET: Message->ResetNeeded = 0; break;
      case ZR_ME_RECOVERY_SET_STATE:
        if (Persisted("state " + std::to_string(Message->NewState))) {
          mState = Message->NewState;
        }
        break;
      default: Message->Status = EFI_UNSUPPORTED; break;
      }
      return EFI_SUCCESS;
    });
    Fw().OnEnter([this](std::string_view Service, std::string_view Detail) {
      // Not from calls that clean up (closing, freeing): those run in destructors.
      if (mPowerGone && (std::uncaught_exceptions() == 0) &&
          ((Service == "File.Open") || (Service == "File.Read") || (Service == "File.Write") ||
           (Service == "File.Delete") || (Service == "LocateProtocol") || (Service == "LocateHandleBuffer") ||
           (Service.substr(0, 4) == "Smm."))) {
        throw PowerCut{};
      }
      if ((Service == "File.Write") || (Service == "File.Delete")) {
        Persist(std::string(Service.substr(5)) + " " + std::string(Detail));
      }
    });
  }

  VOID TearDown() override
  {
    Fw().OnEnter(nullptr);
    for (VOID *Path : mPaths) {
      FreePool(Path);
    }
    FirmwareTest::TearDown();
  }

  /// Every persistent write comes here first; the CutAt-th never happens.
  VOID Persist(std::string What)
  {
    if (!Persisted(What)) {
      throw PowerCut{};
    }
  }

  /// FALSE when the power goes before this write. Code that must not throw
  /// (the SMM handler, inside the fake's dispatch) skips the write instead;
  /// the machine then stops at its next call of a firmware service.
  BOOLEAN Persisted(std::string What)
  {
    mLog.push_back(What);
    if (++mWrites == mCutAt) {
      mPowerGone = TRUE;
      return FALSE;
    }
    return TRUE;
  }

  Zr::Board::BoardState &Board() { return *Fw().Bus().Board(); }

  // -- the update manager and the HECI interface --------------------------

  static EFI_STATUS EFIAPI Verify(ZR_UPDATE_IMAGE_HEADER *Image, UINTN Size)
  {
    const UINT8 *Raw = reinterpret_cast<const UINT8 *>(Image);
    UINT8 Sum = 0;
    for (UINTN I = 0; I + 1 < Size; I++) {
      Sum = static_cast<UINT8>(Sum + Raw[I]);
    }
    return (Size > 288 && Raw[Size - 1] == Sum) ? EFI_SUCCESS : EFI_SECURITY_VIOLATION;
  }
  static EFI_STATUS EFIAPI Register(EFI_GUID *, UINT32, UINT32 Version, UINT32, UINT32, UINT32, CHAR8 *,
                                    CHAR8 *ShortName, ZR_DEVICE_UPDATE_CALLBACK)
  {
    Current->mRegistered.push_back({ShortName, Version});
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Report(EFI_GUID *, UINT32 Attempt, UINT32 Status, UINT32 CurrentVersion)
  {
    Current->mReports.push_back({Attempt, Status, CurrentVersion});
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Progress(EFI_GUID *, UINT16, UINT16, UINT16, UINT16, CHAR16 *, CHAR16 *, UINT8, UINT8)
  {
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI VersionInfo(EFI_GUID *, UINT32 *VersionA, UINT32 *VersionB, UINT32 *CurrentVersion)
  {
    *VersionA = Current->mSystemVersionA;
    *VersionB = 0;
    *CurrentVersion = Current->mSystemCurrent;
    return Current->mSystemVersionStatus;
  }
  static EFI_STATUS EFIAPI Limit(ZR_IMAGE_LIMIT_RECORD *Record)
  {
    Record->HalfMaxImageSize = 1024 * 1024;
    return EFI_SUCCESS;
  }

  /// Configuration reads of bus 0 through the ECAM window that the models serve.
  static EFI_STATUS EFIAPI ReadConfig(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH Width,
                                      UINT64 Address, UINTN Count, VOID *Buffer)
  {
    if (Width != EfiPciWidthUint8) {
      return EFI_UNSUPPORTED;
    }
    UINT64 Function = (Address >> 8) & 0xFFFF;  // device << 3 | function, as the address packs them
    for (UINTN Index = 0; Index < Count; Index++) {
      static_cast<UINT8 *>(Buffer)[Index] = MmioRead8(0xF0000000 + (Function << 12) + (Address & 0xFF) + Index);
    }
    return EFI_SUCCESS;
  }

  static EFI_STATUS EFIAPI SendMessage(UINT32, UINT32 *Message, UINT32 Length, UINT8 HostAddress, UINT8 MeAddress)
  {
    // Firmware sent to the update client is written into the ME's flash.
    if ((HostAddress == 1) && (MeAddress == kUpdateClient) && ((Message[0] == 4) || (Message[0] == 6))) {
      Current->Persist((Message[0] == 4) ? "firmware block" : "firmware end");
    }
    return Zr::Board::MeHostSend(Current->Board(), HostAddress, MeAddress, reinterpret_cast<UINT8 *>(Message), Length)
             ? EFI_SUCCESS
             : EFI_DEVICE_ERROR;
  }
  static EFI_STATUS EFIAPI ReadMessage(UINT32, UINT32, UINT32 *Buffer, UINT32 *Length)
  {
    UINT32 Size = 0;
    switch (Zr::Board::MeHostReceive(Current->Board(), reinterpret_cast<UINT8 *>(Buffer), *Length, &Size, nullptr)) {
    case Zr::Board::MeAnswer::Message: *Length = Size; return EFI_SUCCESS;
    case Zr::Board::MeAnswer::TooLong: return EFI_BUFFER_TOO_SMALL;
    default: return EFI_TIMEOUT;
    }
  }
  static EFI_STATUS EFIAPI SendWithAck(UINT32 Device, UINT32 *Message, UINT32 Length, UINT32 *ResponseLength,
                                       UINT8 HostAddress, UINT8 MeAddress)
  {
    EFI_STATUS Status = SendMessage(Device, Message, Length, HostAddress, MeAddress);
    return EFI_ERROR(Status) ? Status : ReadMessage(Device, 1, Message, ResponseLength);
  }
  static EFI_STATUS EFIAPI ResetInterface(UINT32)
  {
    Zr::Board::MeHostReset(Current->Board());
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetMeMode(UINT32 *Mode)
  {
    *Mode = Zr::Board::MeHostMode(Current->Board());
    return EFI_SUCCESS;
  }

  // -- the machine ---------------------------------------------------------

  /// A fresh machine: a system disk with the known-good image, an ME that
  /// runs it, no recovery state. Earlier machines' disks are emptied.
  Zr::Host::FakeVolume &NewMachine()
  {
    for (Zr::Host::FakeVolume *Old : mDisks) {
      Old->Label() = u"RETIRED";
      Old->Root().Children.clear();
    }
    Zr::Host::FakeVolume &Disk = Fw().Files().AddVolume(u"SYSTEM");
    HARDDRIVE_DEVICE_PATH Node = {};
    Node.Header.Type = MEDIA_DEVICE_PATH;
    Node.Header.SubType = MEDIA_HARDDRIVE_DP;
    SetDevicePathNodeLength(&Node.Header, sizeof Node);
    Node.PartitionNumber = static_cast<UINT32>(mPaths.size() + 1);
    Node.MBRType = MBR_TYPE_EFI_PARTITION_TABLE_HEADER;
    Node.SignatureType = SIGNATURE_TYPE_GUID;
    mPaths.push_back(AppendDevicePathNode(nullptr, &Node.Header));
    EFI_HANDLE Handle = Disk.Handle();
    EXPECT_EQ(gBS->InstallProtocolInterface(&Handle, &gEfiDevicePathProtocolGuid, EFI_NATIVE_INTERFACE, mPaths.back()),
              EFI_SUCCESS);
    Disk.PutFile(u"\\EFI\\BOOT\\README.TXT", std::string_view("system"));
    Disk.PutFile(u"\\EFI\\ZR\\DEVFW\\MeCurrent.BIN", ManagerImage(kRunning));
    mDisks.push_back(&Disk);

    Zr::Board::MeState &Me = Board().Me;
    std::memset(&Me, 0, sizeof Me);
    Me.Present = 1;
    Me.CurrentState = 5;
    const uint16_t Running[4] = {kRunning.Major, kRunning.Minor, kRunning.Hotfix, kRunning.Build};
    std::memcpy(Me.Ftpr, Running, sizeof Running);
    mState = 0;
    mWrites = 0;
    mLog.clear();
    return Disk;
  }

  /// One boot: the ME powers on with the platform, the driver reads its
  /// status and runs its check at DisplayReady; on the first boot the
  /// update manager stores the pending image and hands it over. FALSE when
  /// the boot ended in a reset or a power cut.
  BOOLEAN Boot(Zr::Host::FakeVolume &Disk, BOOLEAN HandOver)
  {
    Zr::Board::MePowerOn(Board());
    try {
      EngineReflash::CaptureMeStatus();
      EngineReflash::MeRecoveryCheck();
      if (HandOver) {
        Bytes Image = ManagerImage(kNew);
        Disk.PutFile(u"\\EFI\\ZR\\DEVFW\\MePending.BIN", Image);
        Persist("the manager's MePending.BIN");
        EngineReflash::MeUpdateCallback(reinterpret_cast<ZR_UPDATE_IMAGE_HEADER *>(Image.data()));
      }
      return TRUE;
    } catch (const ResetRequested &) {
      if (mPowerGone) {
        PowerComesBack();  // the power went before the reset came
      }
    } catch (const PowerCut &) {
      PowerComesBack();
    }
    return FALSE;
  }

  /// What memory held is gone with the power: open files, the borrowed SMM
  /// buffers, the version texts. Then the next cut is armed, if any.
  VOID PowerComesBack()
  {
    mPowerGone = FALSE;
    for (Zr::Host::FakeVolume *Volume : mDisks) {
      std::set<EFI_FILE_PROTOCOL *> Open = Volume->OpenHandles();
      for (EFI_FILE_PROTOCOL *File : Open) {
        File->Close(File);
      }
    }
    for (UINTN Index = 1; Index < Fw().Smm().Table()->NumberOfEntries; Index++) {
      Fw().Smm().Descriptor(Index).Type = EfiConventionalMemory;
      Fw().Smm().Descriptor(Index).Attribute = 0;
    }
    EngineReflash::ReleaseVersionTexts();
    mCutAt = (mSecondCut != 0) ? mWrites + mSecondCut : 0;
    mSecondCut = 0;
  }

  /// Boots the machine from its first boot (the one with the hand-over)
  /// until a boot ends calmly with no update or restore pending; at most
  /// 10 boots, else 0.
  UINTN Settle(Zr::Host::FakeVolume &Disk)
  {
    for (UINTN Boots = 1; Boots <= 10; Boots++) {
      BOOLEAN Calm = Boot(Disk, Boots == 1);
      if (Calm && (mState != EngineReflash::kStateUpdateStarted) && (mState != EngineReflash::kStateUpdateFinished) &&
          (mState != EngineReflash::kStateUpdateFailed)) {
        return Boots;
      }
    }
    return 0;
  }

  /// The version of the image that the next restore would flash.
  BOOLEAN KnownGood(MeImage::MeVersion *Version)
  {
    EngineReflash::FoundImage Found = {};
    BOOLEAN VerifyFailed = FALSE;
    if (EFI_ERROR(EngineReflash::FindImageVolume(u"MeCurrent.BIN"_c16, TRUE, &Found, &VerifyFailed))) {
      return FALSE;
    }
    Zr::ByteView Payload(Found.Data.Get() + 288, Found.Size - 288);
    return MeImage::GetImagePartitionVersion(Payload, MeImage::kFtpr, Version) == MeClient::kOk;
  }

  ZR_FIRMWARE_UPDATE_MANAGER_PROTOCOL mManager = {};
  ZR_IMAGE_SIZE_LIMIT_PROTOCOL mLimit = {};
  ZR_ME_INTERFACE_PROTOCOL mHeci = {};
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL mRootBridge = {};
  std::vector<VOID *> mPaths;
  std::vector<Zr::Host::FakeVolume *> mDisks;
  UINT8 mState = 0;
  UINTN mWrites = 0;
  std::vector<std::string> mLog;  ///< the writes so far
  struct Reported {
    UINT32 Attempt, Status, Current;
  };
  std::vector<Reported> mReports;                           ///< last-attempt records, in order
  std::vector<std::pair<std::string, UINT32>> mRegistered;  ///< short names and versions
  EFI_STATUS mSystemVersionStatus = EFI_NOT_FOUND;          ///< the system firmware's record: none by default
  UINT32 mSystemVersionA = 0;
  UINT32 mSystemCurrent = 0;
  UINTN mCutAt = 0;  ///< the write that the power does not survive; 0: none
  BOOLEAN mPowerGone = FALSE;
  UINTN mSecondCut = 0;  ///< after a cut, the power goes again this many writes later
};

}  // namespace MeMachine

#endif
