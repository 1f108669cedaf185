/** @file
  The battery safety-mode driver whole: the stored CT number read within
  its bytes, the recall line in every language, and its flows with every
  allocation refused in turn.
**/

#include <FakeFirmware/FakeFirmware.h>
#include <BoardModel/BoardState.h>

#include <cstring>
#include <string>
#include <vector>

#include "BatteryRecall.h"

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <IndustryStandard/SmBios.h>
#include <Library/HiiLib.h>
#include <Library/PcdLib.h>
#include <Protocol/BatteryRecallList.h>
#include <Protocol/PlatformEvent.h>
#include <Protocol/PlatformPower.h>
#include <Protocol/Smbios.h>
}

// The driver's string package; the test gives the strings through the fake HII.
extern "C" {
// Runs the battery driver from its entry point against a fake board, firmware tables and platform
// protocols. The fixture puts a battery that is on the recall list into the board and leaves
// safety mode off; tests change that state before they call the driver. Results are read back from
// the setup variables and from counters that the protocol callbacks raise. A cold reset arrives as
// an exception, which Resets turns into a return value. The last two tests repeat a whole flow
// while allocations are refused.
UINT8 BatteryRecallPromptStrings[] = {4, 0, 0, 0};
}

extern "C" EFI_STATUS EFIAPI BatterySafetyModeEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

namespace {

using Zr::Host::FirmwareTest;
using namespace Battery;

constexpr char kCt[] = "6BCGC0ABC12345";
// The last-check variables use this set and the mode variable the one below; runtime access is the
// only difference.
constexpr UINT32 kNvBs = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINT32 kNvBsRt = kNvBs | EFI_VARIABLE_RUNTIME_ACCESS;

/// The prompt's strings: 1 the language name, 2 the title, 3 to 14 the lines, 15 and 16 the buttons.
std::vector<std::u16string> PromptStrings(const std::u16string &RecallLine)
{
  std::vector<std::u16string> Strings(16, u"line");
  Strings[0] = u"English";
  // String ids start at 1, so index 10 is string 11, the one the recall test reads.
  Strings[10] = RecallLine;
  return Strings;
}

// The protocol callbacks are plain C functions without a context argument, so they reach the
// running fixture through Current. It is set first in the constructor, before any protocol is
// installed, and cleared in the destructor.
class BatteryPromptTest : public FirmwareTest {
protected:
  BatteryPromptTest()
  {
    Current = this;
    auto &Ct = Fw().Bus().Board()->EcCt;
    std::memcpy(Ct.Characters, kCt, ZR_BOARD_EC_CT_CAPACITY);
    Ct.Length = ZR_BOARD_EC_CT_CAPACITY;
    Ct.Next = 0;

    // A type 0 record with BIOS release 2.5.
    Bios.assign(0x18 + 2, 0);
    Bios[0] = EFI_SMBIOS_TYPE_BIOS_INFORMATION;
    // The length covers only the formatted part of the record. The two further zero bytes in the
    // buffer are the empty string area that has to follow it.
    Bios[1] = 0x18;
    Bios[0x14] = 2;
    Bios[0x15] = 5;
    Smbios.GetNext = GetNext;
    Fw().Install(gEfiSmbiosProtocolGuid, &Smbios);
    // Together with release 2.5 this forms the version 2, 5, 7 that StoreLastCheck writes, so a
    // stored check counts as made by this same firmware.
    _gZrHostPcd_PcdBiosBuildNumber = 7;

    Recalls.GetRecallList = GetRecallList;
    Recalls.FreeRecallList = FreeRecallList;
    Fw().Install(gZrBatteryRecallListProtocolGuid, &Recalls);
    // A lambda can stand in for a C function pointer only if it captures nothing, hence the access
    // through Current.
    Power.RequestG3OnReset = [] { Current->G3Requests++; };
    Fw().Install(gZrPlatformPowerProtocolGuid, &Power);
    Events.NotifyPlatformEvent = [](UINT8 Event) { Current->PlatformEvents.push_back(Event); };
    Fw().Install(gZrPlatformEventProtocolGuid, &Events);

    Fw().Platform().InstallDialogService();
    Fw().Platform().InstallConsoleOwnership();
    Fw().Hii().AddStrings(gEfiCallerIdGuid, {{"en-US", PromptStrings(u"Visit %s today.")}});
    SetByte(u"BatterySafetyMode", kNvBsRt, 0);
  }
  ~BatteryPromptTest() override { Current = nullptr; }

  static EFI_STATUS EFIAPI GetNext(CONST EFI_SMBIOS_PROTOCOL *, EFI_SMBIOS_HANDLE *Handle, EFI_SMBIOS_TYPE *Type,
                                   EFI_SMBIOS_TABLE_HEADER **Record, EFI_HANDLE *)
  {
    // Answers just the first search for a type 0 record. Going on from handle 1, or asking for
    // another type, ends in EFI_NOT_FOUND, so a loop over the records stops.
    if ((*Handle != SMBIOS_HANDLE_PI_RESERVED) || (*Type != EFI_SMBIOS_TYPE_BIOS_INFORMATION)) {
      return EFI_NOT_FOUND;
    }
    *Handle = 1;
    *Record = reinterpret_cast<EFI_SMBIOS_TABLE_HEADER *>(Current->Bios.data());
    return EFI_SUCCESS;
  }

  static EFI_STATUS EFIAPI GetRecallList(CHAR8 ***List, UINTN *Count)
  {
    // Lends out the fixture's own array instead of a copy. FreeRecallList therefore only counts
    // the call and frees nothing.
    Current->Lookups++;
    *List = Current->List.data();
    *Count = Current->List.size();
    return EFI_SUCCESS;
  }
  static VOID EFIAPI FreeRecallList(CHAR8 **, UINTN) { Current->ListsFreed++; }

  static VOID SetByte(const char16_t *Name, UINT32 Attributes, UINT8 Value)
  {
    // A failed ASSERT leaves only this helper; the test that called it runs on, already marked as
    // failed.
    ASSERT_EQ(gRT->SetVariable(MutableText(reinterpret_cast<CONST CHAR16 *>(Name)), &gZrSetupVariableGuid, Attributes,
                               1, &Value),
              EFI_SUCCESS);
  }
  static std::vector<UINT8> Read(const char16_t *Name)
  {
    std::vector<UINT8> Data(64);
    UINTN Size = Data.size();
    if (EFI_ERROR(gRT->GetVariable(MutableText(reinterpret_cast<CONST CHAR16 *>(Name)), &gZrSetupVariableGuid, nullptr,
                                   &Size, Data.data()))) {
      // An empty result stands for any failed read, be it a missing variable or one of more than
      // 64 bytes.
      return {};
    }
    Data.resize(Size);
    return Data;
  }

  /// The last check as the driver stores it.
  VOID StoreLastCheck(const std::vector<UINT8> &CtNumber)
  {
    ASSERT_EQ(gRT->SetVariable(MutableText(u"BatteryCTNumber"_c16), &gZrSetupVariableGuid, kNvBs, CtNumber.size(),
                               const_cast<UINT8 *>(CtNumber.data())),
              EFI_SUCCESS);
    // Equal to the version the fixture presents, so that the CT number alone decides whether the
    // battery is looked up again.
    BiosVersionRecord Version = {2, 5, 7};
    ASSERT_EQ(gRT->SetVariable(MutableText(u"LastCheckedBiosVerForBatteryRecall"_c16), &gZrSetupVariableGuid, kNvBs,
                               sizeof(Version), &Version),
              EFI_SUCCESS);
  }

  /// Runs Body; TRUE when it ended in the cold reset.
  BOOLEAN Resets(const std::function<void()> &Body)
  {
    // Only the reset is caught here; any other exception goes on to the test framework.
    try {
      Body();
    } catch (const Zr::Host::ResetRequested &Reset) {
      EXPECT_EQ(Reset.Type, EfiResetCold);
      gBS->RestoreTPL(TPL_APPLICATION);  // the reset left from inside a notification
      return TRUE;
    }
    return FALSE;
  }

  static BatteryPromptTest *Current;
  std::vector<UINT8> Bios;
  EFI_SMBIOS_PROTOCOL Smbios = {};
  ZR_BATTERY_RECALL_LIST_PROTOCOL Recalls = {};
  ZR_PLATFORM_POWER_PROTOCOL Power = {};
  ZR_PLATFORM_EVENT_PROTOCOL Events = {};
  // The same 14 characters as kCt plus a terminator, which puts the board's battery on the list by
  // default.
  CHAR8 Recalled[15] = "6BCGC0ABC12345";
  std::vector<CHAR8 *> List = {Recalled};
  UINTN Lookups = 0;
  UINTN ListsFreed = 0;
  UINTN G3Requests = 0;
  std::vector<UINT8> PlatformEvents;
};

BatteryPromptTest *BatteryPromptTest::Current = nullptr;

TEST_F(BatteryPromptTest, StoredCtNumberIsReadWithinItsBytes)
{
  // Fifteen characters and no terminator: the comparison must stop at the store's bytes.
  std::vector<UINT8> Stored(kCt, kCt + 14);
  // The extra character sits where a terminator could be, so a comparison that relied on one would
  // run past the stored value.
  Stored.push_back('X');
  StoreLastCheck(Stored);
  EXPECT_EQ(BatterySafetyModeEntry(gImageHandle, gST), EFI_SUCCESS);
  EXPECT_EQ(Lookups, 0u) << "the first 14 characters match: same battery, same firmware";
}

TEST_F(BatteryPromptTest, RecallLineKeepsEachLanguagesWording)
{
  // A second set under another GUID, apart from the one the constructor added, with the
  // placeholder at a different place in each language.
  EFI_HII_HANDLE Handle = Fw().Hii().AddStrings(gZrSetupVariableGuid, {{"en-US", PromptStrings(u"Visit %s today.")},
                                                                       {"de-DE", PromptStrings(u"Besuchen Sie %s.")}});
  // One call has to update string 11 in both languages, each keeping its own words around the
  // address.
  SetRecallNotice(Handle);
  std::u16string Address = Zr::Host::Text(static_cast<CONST CHAR16 *>(PcdGetPtr(PcdBatteryRecallAddress)));
  EXPECT_EQ(Fw().Hii().String(Handle, 11, "en-US"), u"Visit " + Address + u" today.");
  EXPECT_EQ(Fw().Hii().String(Handle, 11, "de-DE"), u"Besuchen Sie " + Address + u".");
}

TEST_F(BatteryPromptTest, EveryAllocationOfTheRecalledBatterysPromptRefusedInTurn)
{
  // A refused allocation may lose the prompt for this boot, never leave the mode on without its power cycle.
  ASSERT_EQ(BatterySafetyModeEntry(gImageHandle, gST), EFI_SUCCESS);
  // The entry has looked the battery up, but the prompt has not run yet; it waits for the late
  // POST signal that the flow installs.
  EXPECT_EQ(Lookups, 1u);
  Fw().Platform().Answer({EFI_SUCCESS, 0});  // ACCEPT
  UINT8 Signal = 0;
  BOOLEAN Reset = FALSE;
  // A flow has a name, a body to run and a check that follows it. The body returns success in any
  // case, so the check ignores the status and judges by Reset and the variables.
  const Zr::Host::AllocationFlow Flow = {"the prompt, accepted",
                                         [&] {
                                           // Installing the signal runs the driver's notification
                                           // inside this call, and an accepted prompt leaves it
                                           // through the reset.
                                           Reset = Resets([&] { Fw().Install(gZrLatePostPhaseSignalGuid, &Signal); });
                                           return EFI_SUCCESS;
                                         },
                                         [&](EFI_STATUS, BOOLEAN Refused) {
                                           std::vector<UINT8> Mode = Read(u"BatterySafetyMode");
                                           // Only two endings pass. After a reset the mode is on,
                                           // the power cycle is marked as pending and was
                                           // requested once. Without a reset an allocation must
                                           // have been refused, the mode is still off and no CT
                                           // number is stored.
                                           if (Reset) {
                                             EXPECT_EQ(Mode, std::vector<UINT8>{1});
                                             EXPECT_EQ(Read(u"G3ResetPending"), std::vector<UINT8>{1});
                                             EXPECT_EQ(G3Requests, 1u);
                                             return;
                                           }
                                           EXPECT_TRUE(Refused) << "an accepted prompt ends in the power cycle";
                                           EXPECT_EQ(Mode, std::vector<UINT8>{0});
                                           EXPECT_TRUE(Read(u"BatteryCTNumber").empty())
                                             << "unchecked: the next boot asks again";
                                         }};
  // Zero would mean that no allocation was refused, and the flow would have proved nothing.
  EXPECT_GT(SweepAllocationFailuresApart(Flow), 0u);
}

TEST_F(BatteryPromptTest, EveryAllocationOfTheEntryRefusedInTurn)
{
  // A battery off the list while the mode is on: the mode goes off through the power cycle.
  List.clear();
  // The starting state is that of a boot after the power cycle: the mode is on and its reset is
  // still marked as pending.
  SetByte(u"BatterySafetyMode", kNvBsRt, 1);
  SetByte(u"G3ResetPending", kNvBs, 1);
  BOOLEAN Reset = FALSE;
  const Zr::Host::AllocationFlow Flow = {"the entry, a battery not recalled",
                                         [&] {
                                           // Here the reset comes from the entry itself, without a
                                           // prompt or a signal.
                                           Reset = Resets([] { BatterySafetyModeEntry(gImageHandle, gST); });
                                           return EFI_SUCCESS;
                                         },
                                         [&](EFI_STATUS, BOOLEAN) {
                                           // The check does not look at whether an allocation was
                                           // refused: each run must report the finished reset
                                           // exactly once, switch the mode off and end in a new
                                           // reset.
                                           EXPECT_EQ(PlatformEvents,
                                                     std::vector<UINT8>{ZR_PLATFORM_EVENT_G3_RESET_DONE});
                                           EXPECT_TRUE(Reset);
                                           EXPECT_EQ(Read(u"BatterySafetyMode"), std::vector<UINT8>{0});
                                           // The new CT number must be stored as well, though only
                                           // its size is checked: 15 bytes, one more than the
                                           // number has characters.
                                           EXPECT_EQ(Read(u"BatteryCTNumber").size(), 15u);
                                         }};
  EXPECT_GT(SweepAllocationFailuresApart(Flow), 0u);
}

}  // namespace
