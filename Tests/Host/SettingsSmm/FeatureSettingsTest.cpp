/** @file
  The feature groups' rules and the registration they lead to.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <string>
#include <vector>

#include "FeatureSettings.h"

namespace {

using Zr::Host::FirmwareTest;
using namespace Features;

std::vector<std::pair<UINT64, std::u16string>> gRegistered;
UINT64 gRefusedId = 0;  ///< the registry refuses this setting

EFI_STATUS EFIAPI Register(ZR_SETTING_DESCRIPTOR *D, ZR_SETTING_VALUE_LIST *, UINTN Count)
{
  for (UINTN Index = 0; Index < Count; Index++) {
    if (D[Index].SettingId == gRefusedId) {
      return EFI_OUT_OF_RESOURCES;
    }
    gRegistered.push_back({D[Index].SettingId, Zr::Host::Text(D[Index].DisplayName)});
  }
  return EFI_SUCCESS;
}

ZR_SETTING_REGISTRY_PROTOCOL gRegistry = {Register, nullptr, nullptr};

class FeatureSettingsTest : public FirmwareTest {
protected:
  void SetUp() override
  {
    FirmwareTest::SetUp();
    ResetDescriptors();
    gRegistered.clear();
    gRefusedId = 0;
  }
  std::vector<UINT64> RegisterGroup(GroupIndex G)
  {
    gRegistered.clear();
    RegisterPresentSettings(&gRegistry, Groups[G].Descriptors, Groups[G].Lists, Groups[G].Count, Groups[G].AsOneCall);
    std::vector<UINT64> Ids;
    for (auto &R : gRegistered)
      Ids.push_back(R.first);
    return Ids;
  }
};

TEST_F(FeatureSettingsTest, AudioInfoHidesItsSettings)
{
  const UINT8 Info[4] = {0, 1, 0, 0};
  ApplyAudioRules(Zr::ByteView(Info, 4));
  EXPECT_EQ(RegisterGroup(Audio), (std::vector<UINT64>{24000, 24003, 24004}));
  ResetDescriptors();
  ApplyAudioRules(Zr::ByteView(Info, 3));  // short: unread
  EXPECT_EQ(RegisterGroup(Audio).size(), 4u);
}

TEST_F(FeatureSettingsTest, PromptsAndDptf)
{
  const UINT8 Prompt[4] = {1, 0, 0, 1};
  ApplyPromptRules(Zr::ByteView(Prompt, 4));
  EXPECT_EQ(RegisterGroup(Prompts), std::vector<UINT64>{22051});

  UINT8 DptfBytes[12] = {0, 0, 1, 0, 0, 1};
  ApplyDptfRules(Zr::ByteView(DptfBytes, 12));
  EXPECT_EQ(RegisterGroup(Dptf), (std::vector<UINT64>{23030, 23031, 23032}));
  EXPECT_EQ(Groups[Dptf].Descriptors[2].ReadOnly, 1) << "Power Slider Plus read-only with DPTF off";
  ResetDescriptors();
  DptfBytes[2] = 0, DptfBytes[5] = 0;
  ApplyDptfRules(Zr::ByteView(DptfBytes, 12));
  EXPECT_EQ(RegisterGroup(Dptf), std::vector<UINT64>{23030});
}

TEST_F(FeatureSettingsTest, HandlerTableFollowsTheRefusals)
{
  struct Case {
    GroupIndex G;
    UINT64 Refused;
    bool Install;
  } const Cases[] = {
    {Dptf, 23030, true},                             // DPTF: only its last registration counts
    {Dptf, 23032, false},    {Audio, 24000, false},  // the others: any refusal
    {Prompts, 22061, false}, {Prompts, 0, true},
  };
  for (const Case &C : Cases) {
    ResetDescriptors();
    gRefusedId = C.Refused;
    EXPECT_EQ(!EFI_ERROR(RegisterGroupSettings(&gRegistry, C.G)), C.Install) << C.G << "/" << C.Refused;
  }
  EXPECT_EQ(RegisterGroupSettings(nullptr, Dptf), EFI_NOT_FOUND);
}

TEST_F(FeatureSettingsTest, StoragePortsFromTheMap)
{
  UINT8 Map[24] = {};
  for (UINTN Port = 0; Port < 6; Port++)
    Map[Port * 4] = 1, Map[Port * 4 + 3] = static_cast<UINT8>(Port);
  Map[2 * 4] = 0, Map[2 * 4 + 3] = 3;  // record 2: M.2 SSD 3
  Map[5 * 4] = 0xFF;                   // record 5 absent
  Map[1 * 4 + 3] = 7;                  // name index beyond the table keeps the stored name
  ASSERT_TRUE(ApplyStorageRules(Zr::ByteView(Map, sizeof(Map))));
  RegisterGroup(Storage);
  ASSERT_EQ(gRegistered.size(), 5u);
  EXPECT_EQ(gRegistered[1].second, u"SATA1");
  EXPECT_EQ(gRegistered[2], (std::pair<UINT64, std::u16string>{26258, u"M.2 SSD 3"}));
  EXPECT_EQ(gRegistered[3].second, u"SATA 3");
  EXPECT_FALSE(ApplyStorageRules(Zr::ByteView()));
}

TEST_F(FeatureSettingsTest, OptaneRules)
{
  UINT8 Security[16] = {};
  UINT8 OptaneBytes[4] = {1};
  ApplyOptaneRule(Zr::ByteView(Security), Zr::ByteView(OptaneBytes), TRUE);
  EXPECT_EQ(Groups[Optane].Descriptors[0].ReadOnly, 0) << "the platform state keeps it writable";
  ApplyOptaneRule(Zr::ByteView(Security), Zr::ByteView(OptaneBytes), FALSE);
  EXPECT_EQ(Groups[Optane].Descriptors[0].ReadOnly, 1);

  UINT8 Hdd[2] = {2, 0};
  UINT8 Off[4] = {};
  EXPECT_TRUE(OptaneShouldFollowStorageMode(Zr::ByteView(Hdd), Zr::ByteView(Off), Zr::ByteView(Security)));
  Security[7] = 1;
  EXPECT_FALSE(OptaneShouldFollowStorageMode(Zr::ByteView(Hdd), Zr::ByteView(Off), Zr::ByteView(Security)))
    << "legacy boot support on";
  Security[7] = 0;
  EXPECT_FALSE(OptaneShouldFollowStorageMode(Zr::ByteView(Hdd, 1), Zr::ByteView(Off), Zr::ByteView(Security)))
    << "short HddOptions";
}

TEST_F(FeatureSettingsTest, CpuPowerSharesIdsButNotHandlers)
{
  EXPECT_EQ(RegisterGroup(CpuPower), (std::vector<UINT64>{24003, 24004}));
  EXPECT_NE(Groups[CpuPower].Descriptors[0].HandlerGuid, Groups[Audio].Descriptors[2].HandlerGuid);
  EXPECT_EQ(UINT64{Groups[CpuPower].Descriptors[0].SettingId}, UINT64{Groups[Audio].Descriptors[2].SettingId});
  EXPECT_EQ(Groups[CoolControl].Count, 0u);
  EXPECT_EQ(AudioFlagOfCode(u"hg"_c16), 0);
  EXPECT_EQ(AudioFlagOfCode(u"hh1"_c16), 1);
  EXPECT_EQ(AudioFlagOfCode(u"h"_c16), -1);
}

}  // namespace
