/** @file
  The cover-removal driver whole: a boot after a removal with the TPM
  clear requested, its texts for the POST-error display, with every
  allocation refused in turn.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>
#include <string>
#include <vector>

#include "ChassisSentry.h"

extern "C" {
#include <Guid/SecuritySmmRequest.h>
#include <Library/MemoryAllocationLib.h>
#include <Protocol/ErrorMessageText.h>
#include <Protocol/QuestionCallbackRegistry.h>
#include <Protocol/SetupInfoString.h>
}

/// The driver's string package in the build's form: its length, then one
/// English string package. Filled by the fixture.
extern "C" {
UINT8 ChassisSentryStrings[2048];
}

extern "C" EFI_STATUS EFIAPI ChassisSentryEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

namespace {

using Zr::Host::FirmwareTest;

const std::vector<std::u16string> kEnglish = {
  u"English",
  u"Cover Removal Warning.\r\n",
  u"\r\nPress ENTER to continue",
  u"903-Computer Cover Has Been Removed Since Last System Startup.",
  u"903-Computer Cover Has Been Removed Since Last System Startup.\r\n\r\nDue to the cover removal policy, you will "
  u"be prompted for \r\nadministrator credentials before the system will be allowed to continue booting.",
  u"This warning may have been triggered by the Real-Time Clock (RTC) Power Loss.",
  u"Last Cover Removal and Count",
  u"The TPM has been cleared due to this cover removal.",
  u"The system was powered off due to this cover removal.",
};

/// A string package list argument of HiiAddPackages: UINT32 length, then the package.
VOID BuildStringPackage(UINT8 *Out, UINTN Capacity, const char *Language, const std::vector<std::u16string> &Texts)
{
  std::vector<UINT8> Package(OFFSET_OF(EFI_HII_STRING_PACKAGE_HDR, Language));
  Package.insert(Package.end(), Language, Language + strlen(Language) + 1);
  UINT32 HeaderSize = static_cast<UINT32>(Package.size());
  std::memcpy(&Package[OFFSET_OF(EFI_HII_STRING_PACKAGE_HDR, HdrSize)], &HeaderSize, 4);
  std::memcpy(&Package[OFFSET_OF(EFI_HII_STRING_PACKAGE_HDR, StringInfoOffset)], &HeaderSize, 4);
  for (const std::u16string &Text : Texts) {
    Package.push_back(EFI_HII_SIBT_STRING_UCS2);
    const auto *Bytes = reinterpret_cast<const UINT8 *>(Text.c_str());
    Package.insert(Package.end(), Bytes, Bytes + (Text.size() + 1) * sizeof(char16_t));
  }
  Package.push_back(EFI_HII_SIBT_END);
  UINT32 Header = static_cast<UINT32>(Package.size()) | (static_cast<UINT32>(EFI_HII_PACKAGE_STRINGS) << 24);
  std::memcpy(Package.data(), &Header, 4);
  UINT32 Length = static_cast<UINT32>(Package.size() + 4);
  ASSERT_LE(Length, Capacity);
  std::memcpy(Out, &Length, 4);
  std::memcpy(Out + 4, Package.data(), Package.size());
}

class CoverFlowTest : public FirmwareTest {
protected:
  CoverFlowTest()
  {
    Current = this;
    BuildStringPackage(ChassisSentryStrings, sizeof(ChassisSentryStrings), "en-US", kEnglish);

    Sensor.SensorPresent = 1;
    Sensor.IsCoverIntact = [] { return Current->Intact; };
    Sensor.IsRemovalPending = [] { return static_cast<BOOLEAN>(FALSE); };
    Sensor.RearmSensor = [] { Current->Rearms++; };
    Sensor.LockPresent = 1;
    Sensor.QueryLockReady = [] { return static_cast<BOOLEAN>(TRUE); };
    Sensor.UnlockCover = [] { Current->Unlocks++; };
    Sensor.LockCover = [](ZR_COVER_SENSOR_PROTOCOL *) { Current->Locks++; };
    Fw().Install(gZrCoverSensorProtocolGuid, &Sensor);

    Store.GetCoverInfo = [](UINT8 Info[16]) {
      std::memcpy(Info, &Current->Stored, sizeof(Current->Stored));
      return EFI_SUCCESS;
    };
    Store.SetCoverPolicy = [](UINT8 Policy[4]) {
      std::memcpy(&Current->Stored.Policy, Policy, 4);
      return EFI_SUCCESS;
    };
    Store.SetCoverState = [](UINT8 State[3]) {
      Current->Stored.SensorState = State[0];
      Current->Stored.LockState = State[1];
      return EFI_SUCCESS;
    };
    Store.SetCoverFlags = [](UINT8 Flags) {
      Current->Stored.Flags = static_cast<UINT8>(Current->Stored.Flags & ~Flags);
      return EFI_SUCCESS;
    };
    Fw().Install(gZrCoverInfoStoreProtocolGuid, &Store);

    Info.SetInfoString = [](UINT32 Item, CHAR16 *Text) {
      Current->History = (Item == ZR_SETUP_INFO_COVER_HISTORY) ? Zr::Host::Text(Text) : u"";
      return EFI_SUCCESS;
    };
    Fw().Install(gZrSetupInfoStringProtocolGuid, &Info);

    Fw().Smm().Install();
    Fw().Smm().InstallRegionTable({{EfiConventionalMemory, 1}, {EfiConventionalMemory, 1}});
    Fw().Smm().Handle(gZrSecuritySmmRequestGuid, [](VOID *Body, UINTN *) {
      auto *Request = static_cast<ZR_SECURITY_SMM_REQUEST *>(Body);
      Current->TpmClears += (Request->Function == ZR_SECURITY_SMM_CLEAR_TPM) ? 1 : 0;
      Request->Status = EFI_SUCCESS;
      return EFI_SUCCESS;
    });

    // Notify user; the cover came off while the system was off, and the TPM is to be cleared.
    Stored.SensorState = 1;
    Stored.Policy = ZR_COVER_POLICY_NOTIFY;
    Stored.CoverLock = 1;
    Stored.Flags = ZR_COVER_FLAG_POWERED_OFF | ZR_COVER_FLAG_CLEAR_TPM;
    Stored.RemovalCount = 2;
    Stored.LastRemovalTime = 86400 + 3600;
  }
  ~CoverFlowTest() override { Current = nullptr; }

  /// The boot: the entry, then the display; the POST-error display asks for the texts.
  EFI_STATUS Boot(std::u16string *Item)
  {
    ChassisSentryEntry(gImageHandle, gST);
    Fw().Install(gZrDisplayReadySignalGuid, &Signal);
    ZR_ERROR_MESSAGE_TEXT_PROTOCOL *Texts = nullptr;
    if (EFI_ERROR(gBS->LocateProtocol(&gZrErrorMessageTextProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Texts)))) {
      return EFI_NOT_FOUND;
    }
    CHAR16 *Description = nullptr;
    CHAR16 *Text = nullptr;
    CHAR16 *Footer = nullptr;
    EFI_STATUS Status =
      Texts->GetMessageText(Cover::kCoverRemovedCode, const_cast<CHAR8 *>("en-US"), &Description, &Text, &Footer);
    if (!EFI_ERROR(Status)) {
      *Item = Zr::Host::Text(Text);
    }
    for (CHAR16 *Owned : {Description, Text, Footer}) {
      if (Owned != nullptr) {
        FreePool(Owned);
      }
    }
    return Status;
  }

  BOOLEAN Reported(UINT32 Code)
  {
    for (const auto &Each : Fw().StatusCodes()) {
      if ((Each.Type == Cover::kPostErrorLateNotice) && (Each.Value == Code)) {
        return TRUE;
      }
    }
    return FALSE;
  }

  static CoverFlowTest *Current;
  ZR_COVER_SENSOR_PROTOCOL Sensor = {};
  ZR_COVER_INFO_STORE_PROTOCOL Store = {};
  ZR_SETUP_INFO_STRING_PROTOCOL Info = {};
  ZR_LIDGUARD_INFO Stored = {};
  BOOLEAN Intact = FALSE;
  UINTN Rearms = 0;
  UINTN Locks = 0;
  UINTN Unlocks = 0;
  UINTN TpmClears = 0;
  std::u16string History;
  UINT8 Signal = 0;
};

CoverFlowTest *CoverFlowTest::Current = nullptr;

const std::u16string kExpectedItem = kEnglish[3] + u"\n\n" + kEnglish[8] + u"\n\n" + kEnglish[7];

TEST_F(CoverFlowTest, RemovalWithTheTpmClearRequested)
{
  std::u16string Item;
  EXPECT_EQ(Boot(&Item), EFI_SUCCESS);
  EXPECT_TRUE(Reported(Cover::kCoverRemovedCode));
  EXPECT_EQ(TpmClears, 1u);
  EXPECT_EQ(Item, kExpectedItem) << "powered off, then the TPM cleared";
  EXPECT_EQ(Stored.Flags, 0) << "the clear booked, the other flags cleared once the display was ready";
  EXPECT_EQ(Stored.SensorState, 1) << "notify keeps the removal latched";
  EXPECT_EQ(Locks, 1u);
  EXPECT_EQ(Stored.LockState, 1);
  EXPECT_EQ(Rearms, 1u);
  EXPECT_EQ(History, u"01/02/2000 01:00:00, 2 times");
  VOID *Marker = nullptr;
  EXPECT_EQ(gBS->LocateProtocol(&gZrCoverCheckDoneMarkerGuid, nullptr, &Marker), EFI_SUCCESS);
}

TEST_F(CoverFlowTest, EveryAllocationOfTheBootRefusedInTurn)
{
  // Short of memory the texts may go; the report, the TPM clear and the stored record never do.
  std::u16string Item;
  const Zr::Host::AllocationFlow Flow = {"a boot after a removal",
                                         [&] {
                                           Item.clear();
                                           return Boot(&Item);
                                         },
                                         [&](EFI_STATUS Status, BOOLEAN Refused) {
                                           EXPECT_TRUE(Reported(Cover::kCoverRemovedCode));
                                           EXPECT_EQ(TpmClears, 1u);
                                           EXPECT_EQ(Stored.Flags, 0);
                                           EXPECT_EQ(Stored.LockState, 1);
                                           if (!Refused) {
                                             EXPECT_EQ(Status, EFI_SUCCESS);
                                             EXPECT_EQ(Item, kExpectedItem);
                                           }
                                         }};
  EXPECT_GT(SweepAllocationFailuresApart(Flow), 0u);
}

}  // namespace
