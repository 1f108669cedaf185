/** @file
  The USB port options driver against the fake firmware: the port words,
  the per-port checkboxes in the Advanced formset, the table for SMM and the
  refresh of the texts, with every allocation of the entry and the refresh
  refused in turn.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>
#include <string>
#include <vector>

#include "UsbPortOptionsDriver.h"

extern "C" {
#include <Guid/RadioSmmMessages.h>
#include <Guid/ZrSetupFormsets.h>
#include <Library/BaseMemoryLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/SetupFormsetHandle.h>

EFI_STATUS EFIAPI UsbPortOptionsMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
// The build's string package of the driver, filled by the fixture with its English texts.
UINT8 UsbPortOptionsStrings[0x2000];
}

namespace {

using Zr::Host::FirmwareTest;

constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

/// The English package as the build makes it from the .uni: a UINT32 length, then one string package.
void BuildOwnPackage(const std::vector<std::u16string> &Texts)
{
  std::vector<UINT8> Package(sizeof(EFI_HII_STRING_PACKAGE_HDR) - 1);
  const char Language[] = "en-US";
  Package.insert(Package.end(), Language, Language + sizeof Language);
  auto *Header = reinterpret_cast<EFI_HII_STRING_PACKAGE_HDR *>(Package.data());
  Header->HdrSize = static_cast<UINT32>(Package.size());
  Header->StringInfoOffset = Header->HdrSize;
  Header->LanguageName = 1;
  for (const std::u16string &Text : Texts) {
    Package.push_back(EFI_HII_SIBT_STRING_UCS2);
    const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Text.c_str());
    Package.insert(Package.end(), Bytes, Bytes + (Text.size() + 1) * sizeof(char16_t));
  }
  Package.push_back(EFI_HII_SIBT_END);
  Header = reinterpret_cast<EFI_HII_STRING_PACKAGE_HDR *>(Package.data());
  Header->Header.Length = static_cast<UINT32>(Package.size());
  Header->Header.Type = EFI_HII_PACKAGE_STRINGS;
  UINT32 Length = static_cast<UINT32>(sizeof(UINT32) + Package.size());
  ASSERT_LE(Length, sizeof UsbPortOptionsStrings);
  std::memcpy(UsbPortOptionsStrings, &Length, sizeof Length);
  std::memcpy(UsbPortOptionsStrings + sizeof Length, Package.data(), Package.size());
}

std::vector<std::u16string> EnglishTexts()
{
  const char16_t *Groups[] = {u"Front", u"Rear", u"Left", u"Right", u"Top", u"Bottom"};
  std::vector<std::u16string> Texts = {u"English"};
  for (const char16_t *Group : Groups) {
    Texts.push_back(std::u16string(Group) + u" USB Ports");
  }
  Texts.push_back(u"Enables individual legacy or Type-C USB port.");
  for (const char16_t *Group : Groups) {
    for (int Port = 1; Port <= 10; Port++) {
      std::string Number = std::to_string(Port);
      Texts.push_back(std::u16string(Group) + u" USB Port " + std::u16string(Number.begin(), Number.end()));
    }
  }
  return Texts;
}

class UsbPortDriverTest : public FirmwareTest {
protected:
  static inline UsbPortDriverTest *Current = nullptr;
  ZR_USB_PORT_CONTROL_PROTOCOL Ports = {};
  ZR_SETUP_FORMSET_HANDLE_PROTOCOL Formsets = {};
  EFI_HII_HANDLE Advanced = nullptr;
  std::vector<std::pair<UINT16, UINT8>> Words;
  std::vector<UsbPorts::UsbPortStringTable> Tables;

  static EFI_STATUS EFIAPI RegisterFilter(ZR_USB_DEVICE_FILTER_CALLBACK) { return EFI_SUCCESS; }
  static ZR_USB_PORT_CONFIG_WORD EFIAPI Status(UINT8 Port) { return (Port == ZR_USB_PORT_REAR_OPTION) ? 0x3 : 0; }
  static EFI_STATUS EFIAPI SetPort(ZR_USB_PORT_CONFIG_WORD Word, UINT8 Port)
  {
    Current->Words.push_back({Word, Port});
    return EFI_SUCCESS;
  }
  static EFI_HII_HANDLE EFIAPI Formset(EFI_GUID *Guid)
  {
    return CompareGuid(Guid, &gZrAdvancedFormsetGuid) ? Current->Advanced : nullptr;
  }

  void SetUp() override
  {
    FirmwareTest::SetUp();
    Current = this;
    BuildOwnPackage(EnglishTexts());
    Ports.RegisterDeviceFilter = RegisterFilter;
    Ports.GetPortStatus = Status;
    Ports.SetPortConfig = SetPort;
    Formsets.GetFormsetHiiHandle = Formset;
    Advanced = Fw().Hii().AddStrings(gZrAdvancedFormsetGuid, {{"en-US", {u"English", u"Advanced"}}});
    EFI_HANDLE Handle = nullptr;
    ASSERT_EQ(gBS->InstallProtocolInterface(&Handle, &gZrUsbPortControlProtocolGuid, EFI_NATIVE_INTERFACE, &Ports),
              EFI_SUCCESS);
    Handle = nullptr;
    ASSERT_EQ(
      gBS->InstallProtocolInterface(&Handle, &gZrSetupFormsetHandleProtocolGuid, EFI_NATIVE_INTERFACE, &Formsets),
      EFI_SUCCESS);
    Fw().Smm().Install();
    Fw().Smm().InstallRegionTable({{EfiConventionalMemory, 1}, {EfiConventionalMemory, 1}});
    Fw().Smm().Handle(gZrUsbPortStringsSmmGuid, [this](VOID *Body, UINTN *Size) {
      EXPECT_EQ(*Size, sizeof(UsbPorts::UsbPortStringTable));
      Tables.push_back(*static_cast<UsbPorts::UsbPortStringTable *>(Body));
      return EFI_SUCCESS;
    });

    // Front: three ports, the second switched off; Rear: one port.
    ZR_HOST_PCD(PcdUsbPortImplementation) = 1;
    ZR_HOST_PCD(PcdUsbFrontPortCount) = 3;
    ZR_HOST_PCD(PcdUsbRearPortCount) = 1;
    UINT8 Config[86];
    std::memset(Config, 1, sizeof Config);
    Config[UsbPorts::ConfigOffset(1, 2)] = 0;
    Fw().PutVariable(u"ExUsbPortConfig", gZrSetupVariableGuid, kNvBsRt, Config, sizeof Config);
    UINT8 Restricted = 1;
    Fw().PutVariable(u"ZR_UsbControlOptions", gZrSetupVariableGuid, kNvBsRt, &Restricted, sizeof Restricted);
  }

  /// The port table, which lives as long as the driver.
  static std::vector<const void *> PortTable()
  {
    std::vector<const void *> Kept;
    for (const void *Block : Zr::Host::Fw().BlocksAllocatedIn(0, "BuildUsbPortQuestions")) {
      if (Zr::Host::Fw().Block(Block)->Size == sizeof(UsbPorts::UsbPortStringTable)) {
        Kept.push_back(Block);
      }
    }
    return Kept;
  }

  /// The test ends the driver's life.
  void TearDown() override
  {
    for (const void *Table : PortTable()) {
      gBS->FreePool(const_cast<void *>(Table));
    }
    FirmwareTest::TearDown();
  }

  static Zr::Host::AllocationFlow Flow(const char *Name, std::function<EFI_STATUS()> Run)
  {
    // The entry's status is the device filter's.
    return {Name, Run, [](EFI_STATUS Status, BOOLEAN) { EXPECT_EQ(Status, EFI_SUCCESS); }, PortTable};
  }
};

TEST_F(UsbPortDriverTest, TheBoardsPortsGetTheirWordsCheckboxesAndTable)
{
  ASSERT_EQ(UsbPortOptionsMain(gImageHandle, gST), EFI_SUCCESS);
  EXPECT_EQ(Words, (std::vector<std::pair<UINT16, UINT8>>{{0x002E, 1}, {0x000E, 2}, {0x0003, 18}}));
  EXPECT_EQ(ZR_HOST_PCD(PcdUsbPortApplyMode), 2);

  // One update, for Front: three checkboxes at the offsets of ports 1..3; a one-port group has none.
  ASSERT_EQ(Fw().Hii().FormUpdates().size(), 1u);
  const auto &Update = Fw().Hii().FormUpdates()[0];
  EXPECT_EQ(Update.StartLabel, 0x9519);
  EXPECT_EQ(Update.EndLabel, 0x951F);
  std::vector<UINT16> Offsets;
  for (size_t At = 0; At + sizeof(EFI_IFR_OP_HEADER) <= Update.OpCodes.size();) {
    auto *Header = reinterpret_cast<const EFI_IFR_OP_HEADER *>(&Update.OpCodes[At]);
    if (Header->OpCode == EFI_IFR_CHECKBOX_OP) {
      auto *Box = reinterpret_cast<const EFI_IFR_CHECKBOX *>(Header);
      Offsets.push_back(Box->Question.VarStoreInfo.VarOffset);
      EXPECT_EQ(Box->Question.VarStoreId, 0x8505);
    }
    ASSERT_GT(Header->Length, 0);
    At += Header->Length;
  }
  EXPECT_EQ(Offsets, (std::vector<UINT16>{2, 3, 4}));

  ASSERT_EQ(Tables.size(), 1u);
  EXPECT_EQ(Tables[0].RowCount, 5);
  EXPECT_EQ(Tables[0].Row[4].Group, 1);
  EXPECT_EQ(Tables[0].Row[4].Port, 0);
  EXPECT_EQ(Tables[0].Row[4].AdvancedStringId, 0);
}

TEST_F(UsbPortDriverTest, TheImplementationRecordIsWrittenOnlyWhenItChanges)
{
  ASSERT_EQ(UsbPortOptionsMain(gImageHandle, gST), EFI_SUCCESS);
  EXPECT_EQ(Fw().CallCount("SetVariable", "ExUsbPortImplementation"), 1u);
  ZR_EX_USB_PORT_IMPLEMENTATION Record = {};
  UINTN Size = sizeof Record;
  UINT32 Attributes = 0;
  ASSERT_EQ(
    gRT->GetVariable(MutableText(u"ExUsbPortImplementation"_c16), &gZrSetupVariableGuid, &Attributes, &Size, &Record),
    EFI_SUCCESS);
  EXPECT_EQ(Attributes, kNvBsRt);
  EXPECT_EQ(Record.PortCount[0], 3);

  // The next boot finds the same record; one port more writes it again.
  UsbPorts::UpdateUsbPortImplementation(1);
  EXPECT_EQ(Fw().CallCount("SetVariable", "ExUsbPortImplementation"), 1u);
  ZR_HOST_PCD(PcdUsbRearPortCount) = 2;
  UsbPorts::UpdateUsbPortImplementation(1);
  EXPECT_EQ(Fw().CallCount("SetVariable", "ExUsbPortImplementation"), 2u);
}

TEST_F(UsbPortDriverTest, EveryAllocationOfTheEntryAndTheRefreshRefusedInTurn)
{
  EXPECT_GT(SweepAllocationFailuresApart(Flow("entry", [] { return UsbPortOptionsMain(gImageHandle, gST); })), 10u);

  ASSERT_EQ(UsbPortOptionsMain(gImageHandle, gST), EFI_SUCCESS);
  EXPECT_GT(SweepAllocationFailuresApart(Flow("refresh",
                                              [] {
                                                UsbPorts::RefreshUsbPortStrings(nullptr, nullptr);
                                                return EFI_SUCCESS;
                                              })),
            3u);
}

}  // namespace
