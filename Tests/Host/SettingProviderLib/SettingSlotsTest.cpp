/** @file
  The handler-slot family: key lookup, live and companion names, failure
  codes, and the last-byte adjustment that never leaves the buffer.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <string>
#include <vector>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/SettingProviderLib.h>
}

namespace {

using Zr::Host::FirmwareTest;

struct FieldCall {
  bool Set;
  std::u16string Name;
  UINTN Offset;
  UINT32 Kind;
  UINTN Size;
  ZR_VARIABLE_ACCESS_CONTEXT *Context;
};

std::vector<FieldCall> gCalls;

EFI_STATUS EFIAPI FakeGetField(ZR_BUFFER_WRITER *Obj, CHAR16 *Name, EFI_GUID *, UINTN Offset, UINT32 Kind, UINTN Size,
                               ZR_VARIABLE_ACCESS_CONTEXT *Context)
{
  gCalls.push_back({false, Zr::Host::Text(Name), Offset, Kind, Size, Context});
  UINT8 Value = static_cast<UINT8>(0x40 + Offset);
  return AppendToBuffer(Obj, &Value, 1) ? EFI_BUFFER_TOO_SMALL : EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeSetField(ZR_BUFFER_WRITER *, CHAR16 *Name, EFI_GUID *, UINTN Offset, UINT32 Kind, UINTN Size,
                               ZR_VARIABLE_ACCESS_CONTEXT *Context)
{
  gCalls.push_back({true, Zr::Host::Text(Name), Offset, Kind, Size, Context});
  return EFI_SUCCESS;
}

ZR_VARIABLE_FIELD_ACCESS_PROTOCOL gFieldAccess = {FakeGetField, FakeSetField};

constexpr ZR_FIELD_MAP_ENTRY Map[] = {{0, 2, 0, 1}, {1, 2, 1, 1}, {2, 2, 4, 1}};
const ZR_SETTING_PROVIDER Provider = {u"DptfOptions"_c16, &gZrSetupVariableGuid, Map, 3, EFI_INVALID_PARAMETER};

class SettingSlotsTest : public FirmwareTest {
protected:
  void SetUp() override
  {
    FirmwareTest::SetUp();
    gCalls.clear();
  }
  UINT8 Buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  ZR_BUFFER_WRITER Obj = {0, 0, Buffer, sizeof(Buffer), 0};
  ZR_VARIABLE_ACCESS_CONTEXT Context = {ZR_ACCESS_FLAG_SETUP_READ, 0, 0};
};

TEST_F(SettingSlotsTest, EachSlotReachesItsVariableAndByte)
{
  struct Case {
    ZR_SETTING_SLOT Slot;
    UINT64 Key;
    bool Set;
    const char16_t *Name;
    UINTN Offset;
  } const Cases[] = {
    {ZrSettingSlotGet, 2, false, u"DptfOptions", 4},
    {ZrSettingSlotSet, 1, true, u"DptfOptions", 1},
    {ZrSettingSlotGetRepset, 0, false, u"DptfOptionsF10Repset", 0},
    {ZrSettingSlotSetRepset, 2, true, u"DptfOptionsF10Repset", 4},
  };
  for (const Case &C : Cases) {
    gCalls.clear();
    EXPECT_EQ(RunSettingSlot(&Provider, &gFieldAccess, C.Slot, C.Key, &Obj, &Context), EFI_SUCCESS);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].Set, C.Set);
    EXPECT_EQ(gCalls[0].Name, C.Name);
    EXPECT_EQ(gCalls[0].Offset, C.Offset);
    EXPECT_EQ(gCalls[0].Kind, 2u);
    EXPECT_EQ(gCalls[0].Size, 1u);
    EXPECT_EQ(gCalls[0].Context, &Context) << "the registry's context passes through";
  }
  EXPECT_EQ(UINT64{Obj.Used}, 2u);
  EXPECT_EQ(Buffer[0], 0x44);
  EXPECT_EQ(Buffer[1], 0x40);
}

TEST_F(SettingSlotsTest, FailuresTouchNothing)
{
  struct Case {
    ZR_SETTING_SLOT Slot;
    UINT64 Key;
    ZR_VARIABLE_FIELD_ACCESS_PROTOCOL *Access;
    EFI_STATUS Expected;
  } const Cases[] = {
    {ZrSettingSlotGet, 7, &gFieldAccess, EFI_NOT_FOUND},
    {ZrSettingSlotGetRepset, 3, &gFieldAccess, EFI_NOT_FOUND},
    {ZrSettingSlotSet, 7, &gFieldAccess, EFI_INVALID_PARAMETER},
    {ZrSettingSlotSetRepset, 7, &gFieldAccess, EFI_INVALID_PARAMETER},
    {ZrSettingSlotGet, 0, nullptr, EFI_NOT_FOUND},
    {ZrSettingSlotSet, 0, nullptr, EFI_INVALID_PARAMETER},
    {ZrSettingSlotReserved, 0, &gFieldAccess, EFI_UNSUPPORTED},
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(RunSettingSlot(&Provider, C.Access, C.Slot, C.Key, &Obj, &Context), C.Expected) << C.Slot << "/" << C.Key;
  }
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(UINT64{Obj.Used}, 0u);
  EXPECT_EQ(Buffer[0], 0xEE);
}

// The field service the locate finds; NULL while it is not installed.
ZR_VARIABLE_FIELD_ACCESS_PROTOCOL *gInstalled = nullptr;
UINTN gLookups = 0;

EFI_STATUS EFIAPI FakeLocate(EFI_GUID *Guid, VOID *, VOID **Interface)
{
  gLookups++;
  if ((gInstalled == nullptr) || !CompareGuid(Guid, &gZrVariableFieldAccessProtocolGuid)) {
    return EFI_NOT_FOUND;
  }
  *Interface = gInstalled;
  return EFI_SUCCESS;
}

TEST_F(SettingSlotsTest, FieldServiceInstalledAfterTheFirstCallIsFoundOnTheNext)
{
  ZR_VARIABLE_FIELD_ACCESS_PROTOCOL *Cache = nullptr;
  gInstalled = nullptr;
  gLookups = 0;
  auto Slot = [&] {
    return RunSettingSlot(&Provider, Zr::LocateCached(Cache, &gZrVariableFieldAccessProtocolGuid, FakeLocate),
                          ZrSettingSlotGet, 0, &Obj, &Context);
  };
  EXPECT_EQ(Slot(), EFI_NOT_FOUND) << "not installed yet";
  gInstalled = &gFieldAccess;
  EXPECT_EQ(Slot(), EFI_SUCCESS) << "a missing service is looked for again";
  EXPECT_EQ(Slot(), EFI_SUCCESS);
  EXPECT_EQ(gLookups, 2u) << "a found service is cached";
  EXPECT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(Zr::LocateInterface<VOID>(&gZrVariableFieldAccessProtocolGuid, nullptr), nullptr);
}

TEST_F(SettingSlotsTest, CompanionNameWithoutMemoryFailsCleanly)
{
  Fw().FailAllocation(1);
  EXPECT_EQ(RunSettingSlot(&Provider, &gFieldAccess, ZrSettingSlotGetRepset, 0, &Obj, &Context), EFI_OUT_OF_RESOURCES);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(SettingSlotsTest, RepsetNames)
{
  CHAR16 *Name = BuildRepsetName(u"WakeOnUSB"_c16);
  ASSERT_NE(Name, nullptr);
  EXPECT_EQ(Zr::Host::Text(Name), u"WakeOnUSBF10Repset");
  FreePool(Name);
  EXPECT_EQ(BuildRepsetName(nullptr), nullptr);

  std::u16string Long(ZR_REPSET_NAME_LIMIT, u'A');
  EXPECT_EQ(BuildRepsetName(reinterpret_cast<const CHAR16 *>(Long.c_str())), nullptr);
}

TEST_F(SettingSlotsTest, LastByteAdjustmentStaysInsideTheBuffer)
{
  UINT8 Guarded[3] = {0x11, 0x22, 0x33};  // [2] plays the byte just past the buffer
  struct Case {
    const char *What;
    UINT8 *Base;
    UINT64 Used;
    UINT64 Capacity;
    UINT64 Overflow;
    bool Changed;
  } const Cases[] = {
    {"value inside", Guarded, 2, 2, 0, true},       {"empty writer", Guarded, 0, 2, 0, false},
    {"overflowed writer", Guarded, 3, 2, 1, false}, {"used beyond capacity without flag", Guarded, 3, 2, 0, false},
    {"no buffer", nullptr, 1, 0, 1, false},         {"no buffer, measuring", nullptr, 1, 0, 0, false},
  };
  for (const Case &C : Cases) {
    Guarded[0] = 0x11, Guarded[1] = 0x22, Guarded[2] = 0x33;
    ZR_BUFFER_WRITER W = {0, C.Used, C.Base, C.Capacity, C.Overflow};
    EXPECT_EQ(AdjustLastWrittenByte(&W, -1) != FALSE, C.Changed) << C.What;
    EXPECT_EQ(Guarded[0], 0x11) << C.What;
    EXPECT_EQ(Guarded[1], C.Changed ? 0x21 : 0x22) << C.What;
    EXPECT_EQ(Guarded[2], 0x33) << C.What;
  }
  EXPECT_FALSE(AdjustLastWrittenByte(nullptr, 1));
}

TEST_F(SettingSlotsTest, FeatureCodePrefixes)
{
  EXPECT_TRUE(FeatureCodeStartsWith(u"hg"_c16, u"hg"_c16));
  EXPECT_TRUE(FeatureCodeStartsWith(u"hhX7"_c16, u"hh"_c16));
  EXPECT_FALSE(FeatureCodeStartsWith(u"h"_c16, u"hg"_c16)) << "a short code ends at its terminator";
  EXPECT_FALSE(FeatureCodeStartsWith(u"gh"_c16, u"hg"_c16));
  EXPECT_FALSE(FeatureCodeStartsWith(nullptr, u"hg"_c16));
}

}  // namespace
