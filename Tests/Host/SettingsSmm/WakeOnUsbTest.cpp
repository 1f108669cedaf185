/** @file
  "Wake on USB": when it is offered, and its slots on the one key.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <vector>

#include "WakeOnUsbSetting.h"

namespace {

using Zr::Host::FirmwareTest;
using namespace WakeOnUsb;

class WakeOnUsbTest : public FirmwareTest {};

TEST_F(WakeOnUsbTest, OfferedOnlyWhenTheBoardSaysSoAndPortsAreOn)
{
  struct Case {
    std::vector<UINT8> Variable;
    BOOLEAN AllDisabled;
    bool Offered;
  } const Cases[] = {
    {{1, 1}, FALSE, true}, {{0, 1}, FALSE, true}, {{1, 0}, FALSE, false},
    {{1, 1}, TRUE, false}, {{}, FALSE, false},    {{1}, FALSE, false},  // short: unreadable
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(IsOffered(Zr::ByteView(C.Variable.data(), C.Variable.size()), C.AllDisabled) != FALSE, C.Offered);
  }
}

TEST_F(WakeOnUsbTest, RecordAndDescriptor)
{
  EXPECT_EQ(Zr::Host::Text(Record.VariableName), u"WakeOnUSB");
  EXPECT_EQ(UINTN{Record.DefaultSize}, 2u);
  EXPECT_EQ(Record.DefaultData[0], 1);
  EXPECT_EQ(Record.DefaultData[1], 1);
  EXPECT_EQ(UINT64{Descriptor.SettingId}, 24005u);
  EXPECT_EQ(Descriptor.HandlerGuid, &gZrWakeOnUsbSettingHandlerProtocolGuid);
}

TEST_F(WakeOnUsbTest, KeyOneIsNotFoundInEverySlot)
{
  UINT8 Buffer[2] = {};
  ZR_BUFFER_WRITER Obj = {0, 0, Buffer, 2, 0};
  ZR_VARIABLE_ACCESS_CONTEXT Context = {};
  ZR_VARIABLE_FIELD_ACCESS_PROTOCOL Access = {};
  for (ZR_SETTING_SLOT Slot : {ZrSettingSlotGet, ZrSettingSlotSet, ZrSettingSlotGetRepset, ZrSettingSlotSetRepset}) {
    EXPECT_EQ(RunSettingSlot(&Provider, &Access, Slot, 1, &Obj, &Context), EFI_NOT_FOUND);
    EXPECT_EQ(RunSettingSlot(&Provider, nullptr, Slot, 0, &Obj, &Context), EFI_NOT_FOUND) << "no field access";
  }
}

}  // namespace
