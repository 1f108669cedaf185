/** @file
  The radio policy driver against the fake firmware: its entry, the late
  USB scan, ReadyToBoot and the setup warning, each with every allocation
  refused in turn.
**/

#include <FakeFirmware/FakeFirmware.h>
#include <FakeFirmware/Hobs.h>

#include <cstring>
#include <vector>

#include <Zr/Tpl.h>

#include "RadioPolicyDriver.h"

extern "C" {
#include <Guid/RadioModuleInfoHob.h>
#include <Guid/RadioSmmMessages.h>
#include <Library/DevicePathLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/QuestionCallbackRegistry.h>
#include <Protocol/UsbIo.h>

EFI_STATUS EFIAPI RadioPolicyEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
// The build's string package of the driver; an empty list here: the dialog texts are not under test.
UINT8 RadioPolicyStrings[] = {4, 0, 0, 0};
}

namespace {

using Zr::Host::FirmwareTest;

constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kWlanVidDid = 0x27238086;
constexpr UINT32 kWlanSubsystem = 0x00848086;
constexpr UINT32 kBluetoothUsbId = 0x00268087;

/// A USB device on a port of the port service.
struct UsbDevice {
  EFI_USB_IO_PROTOCOL UsbIo;  // first: the protocol pointer leads back here
  UINT32 UsbId;
  UINT8 Port;
  std::vector<UINT8> Path;
  EFI_HANDLE Handle = nullptr;

  static EFI_STATUS EFIAPI Descriptor(EFI_USB_IO_PROTOCOL *This, EFI_USB_DEVICE_DESCRIPTOR *Out)
  {
    auto &Self = *reinterpret_cast<UsbDevice *>(This);
    *Out = {};
    Out->Length = 18;
    Out->IdVendor = static_cast<UINT16>(Self.UsbId);
    Out->IdProduct = static_cast<UINT16>(Self.UsbId >> 16);
    return EFI_SUCCESS;
  }

  UsbDevice(UINT32 Id, UINT8 OnPort) : UsbId(Id), Port(OnPort)
  {
    std::memset(&UsbIo, 0, sizeof UsbIo);
    UsbIo.UsbGetDeviceDescriptor = Descriptor;
    // USB(Port,0) alone: the port service reads the port from the USB node.
    Path = {MESSAGING_DEVICE_PATH,          MSG_USB_DP, 6, 0, Port, 0, END_DEVICE_PATH_TYPE,
            END_ENTIRE_DEVICE_PATH_SUBTYPE, 4,          0};
  }

  VOID Install()
  {
    ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&Handle, &gEfiUsbIoProtocolGuid, &UsbIo,
                                                     &gEfiDevicePathProtocolGuid, Path.data(), nullptr),
              EFI_SUCCESS);
  }
};

class RadioDriverTest : public FirmwareTest {
protected:
  static inline RadioDriverTest *Current = nullptr;
  std::vector<UINT8> Area = std::vector<UINT8>(sizeof(ZR_PLATFORM_DATA_AREA), 0);
  ZR_GPIO_CONTROL_PROTOCOL Gpio = {SetPad, GetPad};
  ZR_USB_PORT_CONTROL_PROTOCOL Ports = {nullptr, PortOf, nullptr, SetPort};
  ZR_QUESTION_CALLBACK_REGISTRY_PROTOCOL Registry = {Register};
  std::vector<std::pair<UINT16, UINT8>> PortWords;
  std::vector<UINTN> Questions;
  ZR_QUESTION_HANDLER Handler = nullptr;
  UINTN SmmNotices = 0;
  UsbDevice Bluetooth{kBluetoothUsbId, ZR_USB_PORT_BLUETOOTH};

  static EFI_STATUS EFIAPI SetPad(UINT32, UINT32, UINT32, UINT32) { return EFI_SUCCESS; }
  // Every strap high: neither the RFID nor the tile module.
  static UINT32 EFIAPI GetPad(UINT32, UINT32) { return 1; }
  static EFI_STATUS EFIAPI SetPort(ZR_USB_PORT_CONFIG_WORD Word, UINT8 Port)
  {
    Current->PortWords.push_back({Word, Port});
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI PortOf(EFI_DEVICE_PATH_PROTOCOL *Path, UINT8 *Port, UINT8 *, UINT8 *)
  {
    for (EFI_DEVICE_PATH_PROTOCOL *Node = Path; !IsDevicePathEnd(Node); Node = NextDevicePathNode(Node)) {
      if ((DevicePathType(Node) == MESSAGING_DEVICE_PATH) && (DevicePathSubType(Node) == MSG_USB_DP)) {
        *Port = reinterpret_cast<USB_DEVICE_PATH *>(Node)->ParentPortNumber;
        return EFI_SUCCESS;
      }
    }
    return EFI_NOT_FOUND;
  }
  static EFI_STATUS EFIAPI Register(UINTN QuestionId, ZR_QUESTION_HANDLER Handler)
  {
    Current->Questions.push_back(QuestionId);
    Current->Handler = Handler;
    return EFI_SUCCESS;
  }

  void Install(const EFI_GUID &Guid, VOID *Interface)
  {
    EFI_HANDLE Handle = nullptr;
    ASSERT_EQ(gBS->InstallProtocolInterface(&Handle, const_cast<EFI_GUID *>(&Guid), EFI_NATIVE_INTERFACE, Interface),
              EFI_SUCCESS);
  }

  template <typename T>
  void Put(const char16_t *Name, UINT32 Attributes, const T &Value)
  {
    Fw().PutVariable(Name, gZrSetupVariableGuid, Attributes, &Value, sizeof Value);
  }

  void SetUp() override
  {
    FirmwareTest::SetUp();
    Current = this;
    Install(gZrPlatformDataAreaProtocolGuid, Area.data());
    Install(gZrGpioControlProtocolGuid, &Gpio);
    Install(gZrUsbPortControlProtocolGuid, &Ports);
    Install(gZrQuestionCallbackRegistryProtocolGuid, &Registry);
    Fw().Platform().InstallDialogService();
    Fw().Platform().InstallConsoleOwnership();
    Fw().Smm().Install();
    Fw().Smm().InstallRegionTable({{EfiConventionalMemory, 1}, {EfiConventionalMemory, 1}});
    Fw().Smm().Handle(gZrRadioReadyToBootSmmGuid, [this](VOID *, UINTN *) {
      SmmNotices++;
      return EFI_SUCCESS;
    });

    // The WLAN module is known from the radio HOB; a combined module with Bluetooth on it.
    ZR_RADIO_MODULE_INFO Info = {};
    Info.Flags = ZR_RADIO_INFO_WLAN_IDS;
    Info.WlanVidDid = 0x02F08086;
    Info.WlanSubsystemId = 0x00708086;
    std::vector<UINT8> Hob(sizeof Info);
    std::memcpy(Hob.data(), &Info, sizeof Info);
    Zr::Host::AddGuidHob(gZrRadioModuleInfoHobGuid, Hob);

    ZR_WIRELESS_DEVS Devs;
    std::memset(&Devs, 1, sizeof Devs);
    Put(u"WirelessDevs", kNvBsRt, Devs);
    ZR_PLATFORM_SUPPORT Support = {};
    Put(u"PlatformSupport", EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, Support);
    UINT8 Offered[4] = {};
    Put(u"WirelessDevsSupport", EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, Offered);
    UINT8 Feature[15] = {1};
    Put(u"WirelessDevsFeature", kNvBsRt, Feature);
    ZR_DEVICE_OPTIONS Options = {};
    Put(u"ZR_DeviceOptions", kNvBsRt, Options);
  }

  /// A record of the last boot with another WLAN module, so the late scan is registered.
  void StoreIdentity(UINT32 VidDid, UINT32 Subsystem)
  {
    ZR_WIRELESS_DEV_ID Record = {};
    Record.WlanId = VidDid;
    Record.WlanSubsystemId = Subsystem;
    Record.BluetoothUsbId = kBluetoothUsbId;
    Record.BluetoothPresent = 1;
    Record.BluetoothKind = Radio::kBluetoothOnWlan;
    Put(u"WirelessDev_ID", kNvBsRt, Record);
  }

  ZR_WIRELESS_DEV_ID Identity()
  {
    ZR_WIRELESS_DEV_ID Record = {};
    UINTN Size = sizeof Record;
    EXPECT_EQ(gRT->GetVariable(MutableText(u"WirelessDev_ID"_c16), &gZrSetupVariableGuid, nullptr, &Size, &Record),
              EFI_SUCCESS);
    return Record;
  }

  /// Always succeeds: the driver never fails its load, whatever it could not allocate.
  static Zr::Host::AllocationFlow Flow(const char *Name, std::function<VOID()> Run)
  {
    return {Name,
            [Run] {
              Run();
              return EFI_SUCCESS;
            },
            [](EFI_STATUS Status, BOOLEAN) { EXPECT_EQ(Status, EFI_SUCCESS); }};
  }
};

TEST_F(RadioDriverTest, AChangedWlanModuleAsksForTheScanThatFindsBluetooth)
{
  StoreIdentity(kWlanVidDid, kWlanSubsystem);
  Bluetooth.Install();
  ASSERT_EQ(RadioPolicyEntry(gImageHandle, gST), EFI_SUCCESS);
  VOID *Marker = nullptr;
  EXPECT_EQ(gBS->LocateProtocol(&gZrPendingWorkMarkerGuid, nullptr, &Marker), EFI_SUCCESS);
  EXPECT_EQ(SmmNotices, 1u) << "told at WLAN detection";
  EXPECT_EQ(Questions, (std::vector<UINTN>{0xC415, 0xC416}));

  EFI_HANDLE Signal = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&Signal, &gZrPreBootTasksReadySignalGuid, EFI_NATIVE_INTERFACE, nullptr),
            EFI_SUCCESS);
  ZR_WIRELESS_DEV_ID Record = Identity();
  EXPECT_EQ(Record.WlanId, 0x02F08086u);
  EXPECT_EQ(Record.BluetoothUsbId, kBluetoothUsbId);
  EXPECT_EQ(Record.BluetoothPresent, 1);
  EXPECT_EQ(Record.BluetoothKind, Radio::kBluetoothOnWlan);

  EfiSignalEventReadyToBoot();
  EXPECT_EQ(SmmNotices, 2u) << "told again at ReadyToBoot";
}

TEST_F(RadioDriverTest, EveryAllocationOfTheEntryAndTheLateScanRefusedInTurn)
{
  StoreIdentity(kWlanVidDid, kWlanSubsystem);
  Bluetooth.Install();
  EXPECT_GT(SweepAllocationFailuresApart(Flow("entry", [] { RadioPolicyEntry(gImageHandle, gST); })), 10u);

  ASSERT_EQ(RadioPolicyEntry(gImageHandle, gST), EFI_SUCCESS);
  EXPECT_GT(SweepAllocationFailuresApart(Flow("late scan",
                                              [] {
                                                EFI_EVENT Event = nullptr;
                                                ASSERT_EQ(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK,
                                                                           Radio::OnUsbModulesReady, nullptr, &Event),
                                                          EFI_SUCCESS);
                                                Zr::RaisedTplScope Callback(TPL_CALLBACK);
                                                Radio::OnUsbModulesReady(Event, nullptr);
                                              })),
            2u);
  SweepAllocationFailuresApart(Flow("ReadyToBoot", [] { EfiSignalEventReadyToBoot(); }));
}

TEST_F(RadioDriverTest, EveryAllocationOfTheBluetoothWarningRefusedInTurn)
{
  StoreIdentity(0x02F08086, 0x00708086);
  ASSERT_EQ(RadioPolicyEntry(gImageHandle, gST), EFI_SUCCESS);
  ASSERT_NE(Handler, nullptr);
  ZR_WIRELESS_DEVS Browser;
  std::memset(&Browser, 1, sizeof Browser);
  Browser.Wlan = 0;
  std::vector<UINT8> Copy(sizeof Browser);
  std::memcpy(Copy.data(), &Browser, sizeof Browser);
  Fw().Hii().BrowserData()[{Zr::Host::GuidText(gZrSetupVariableGuid), u"WirelessDevs"}] = Copy;
  ZR_QUESTION_HANDLER Warn = Handler;
  SweepAllocationFailuresApart(
    {"Bluetooth warning",
     [Warn] {
       ZR_QUESTION_CALLBACK_BLOCK Block = {};
       Block.QuestionId = 0xC415;
       return Warn(&Block);
     },
     [this](EFI_STATUS Status, BOOLEAN Refused) {
       // Without the record there is nothing to judge; with it Bluetooth follows WLAN.
       if (Refused && EFI_ERROR(Status)) {
         return;
       }
       EXPECT_EQ(Status, EFI_SUCCESS);
       auto &Now = Fw().Hii().BrowserData()[{Zr::Host::GuidText(gZrSetupVariableGuid), u"WirelessDevs"}];
       EXPECT_EQ(Now[OFFSET_OF(ZR_WIRELESS_DEVS, Bluetooth)], 0);
     }});
}

}  // namespace
