/** @file
  Thunderbolt: which settings show, the shifted security level that never
  touches a byte outside the writer, and the version text value.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <vector>

#include "ThunderboltSettings.h"

namespace {

using Zr::Host::FirmwareTest;
using namespace Thunderbolt;

// Checks the Thunderbolt rules, security level lists and field access against variables held in
// memory. The driver code works on the global gState, which SetUp clears and points at the two
// access protocols below. Reads of the level come from gStoredLevel, and writes are collected in
// gWritten without changing it, so a test can look at each direction separately. Tests set
// gState.HideNoSecurity themselves where the index shift matters.
UINT8 gStoredLevel = 2;  // Secure Connect
std::vector<UINT8> gWritten;

EFI_STATUS EFIAPI GetLevel(ZR_BUFFER_WRITER *Obj, CHAR16 *, EFI_GUID *, UINTN, UINT32, UINTN,
                           ZR_VARIABLE_ACCESS_CONTEXT *)
{
  // AppendToBuffer returns nonzero when the byte does not fit, which becomes the usual "too small"
  // status.
  return AppendToBuffer(Obj, &gStoredLevel, 1) ? EFI_BUFFER_TOO_SMALL : EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetLevel(ZR_BUFFER_WRITER *Obj, CHAR16 *, EFI_GUID *, UINTN, UINT32, UINTN,
                           ZR_VARIABLE_ACCESS_CONTEXT *)
{
  // Both bounds are needed before Base[Used - 1] is read: Used of 0 would index before the buffer,
  // and Used above Capacity means that the last byte was never stored.
  if ((Obj->Used == 0) || (Obj->Used > Obj->Capacity)) {
    return EFI_INVALID_PARAMETER;
  }
  gWritten.push_back(Obj->Base[Obj->Used - 1]);
  return EFI_SUCCESS;
}

ZR_VARIABLE_FIELD_ACCESS_PROTOCOL gFieldAccess = {GetLevel, SetLevel};

ZR_THUNDERBOLT gVariable = {};
EFI_STATUS EFIAPI ReadTb(ZR_VARIABLE_ACCESS_CONTEXT *, CHAR16 *, EFI_GUID *, UINT32 *, UINTN *Size, VOID *Data)
{
  // The caller must offer room for the whole record; on refusal neither Data nor *Size is changed.
  if (*Size < sizeof(gVariable)) {
    return EFI_BUFFER_TOO_SMALL;
  }
  memcpy(Data, &gVariable, sizeof(gVariable));
  *Size = sizeof(gVariable);
  return EFI_SUCCESS;
}
// There is no write function, so code under test may only read through this protocol.
ZR_VARIABLE_ACCESS_PROTOCOL gVariableAccess = {ReadTb, nullptr};

class ThunderboltTest : public FirmwareTest {
protected:
  void SetUp() override
  {
    FirmwareTest::SetUp();
    // Clearing must come before the pointers are set, or it would wipe them. It also drops a
    // HideNoSecurity left by an earlier test.
    gState = {};
    gState.FieldAccess = &gFieldAccess;
    gState.VariableAccess = &gVariableAccess;
    gWritten.clear();
    gStoredLevel = 2;
    ResetDescriptors(gState.Descriptors);
  }
  static std::vector<int> PresentKeys(const ZR_SETTING_DESCRIPTOR (&D)[SettingCount])
  {
    // Keys are collected in ascending order, so the expected lists must be written in that order
    // too.
    std::vector<int> Keys;
    for (UINTN Key = 0; Key < SettingCount; Key++) {
      if (D[Key].Present)
        Keys.push_back(static_cast<int>(Key));
    }
    return Keys;
  }
  static std::vector<int> ReadOnlyKeys(const ZR_SETTING_DESCRIPTOR (&D)[SettingCount])
  {
    std::vector<int> Keys;
    for (UINTN Key = 0; Key < SettingCount; Key++) {
      if (D[Key].ReadOnly)
        Keys.push_back(static_cast<int>(Key));
    }
    return Keys;
  }
};

TEST_F(ThunderboltTest, RulesDecideWhatShows)
{
  // A factory lock byte, either one, hides all five settings and makes them read-only. The other
  // read-only rules need both variables: with the flags absent, zero ports and mode off still
  // leave only key 4 read-only. HideNone is returned even when the flags are absent or a lock is
  // set.
  struct Case {
    const char *What;
    int TypeC, Mode, HideNone;  // -1: no Thunderbolt variable
    int Flags0, Flags1;         // -1: no flags variable
    std::vector<int> Present, ReadOnly;
    bool HideNoSecurity;
  } const Cases[] = {
    {"all offered", 1, 1, 0, 0, 0, {0, 1, 2, 3, 4}, {4}, false},
    {"factory lock byte 1", 1, 1, 0, 0, 1, {}, {0, 1, 2, 3, 4}, false},
    {"factory lock byte 0", 1, 1, 1, 1, 0, {}, {0, 1, 2, 3, 4}, true},
    {"no Type-C ports", 0, 1, 0, 0, 0, {0, 1, 2, 3, 4}, {1, 2, 3, 4}, false},
    {"Thunderbolt mode off", 1, 0, 1, 0, 0, {0, 1, 2, 3, 4}, {1, 2, 4}, true},
    {"no flags: no read-only rules", 0, 0, 1, -1, -1, {0, 1, 2, 3, 4}, {4}, true},
    {"no variable", -1, 0, 0, 0, 0, {0, 1, 2, 3, 4}, {4}, false},
  };
  for (const Case &C : Cases) {
    ResetDescriptors(gState.Descriptors);
    ZR_THUNDERBOLT Tb = {};
    Tb.TypeCPorts = static_cast<UINT8>(C.TypeC);
    Tb.ThunderboltMode = static_cast<UINT8>(C.Mode);
    Tb.HideNoSecurity = static_cast<UINT8>(C.HideNone);
    // A -1 turns into 0xFF in these casts, but it is never looked at, because the views below are
    // then empty.
    UINT8 Flags[2] = {static_cast<UINT8>(C.Flags0), static_cast<UINT8>(C.Flags1)};
    Zr::ByteView Settings = (C.TypeC < 0) ? Zr::ByteView() : Zr::BytesOf(Tb);
    Zr::ByteView FlagBytes = (C.Flags0 < 0) ? Zr::ByteView() : Zr::ByteView(Flags, 2);
    EXPECT_EQ(ApplyRules(gState.Descriptors, Settings, FlagBytes) != FALSE, C.HideNoSecurity) << C.What;
    EXPECT_EQ(PresentKeys(gState.Descriptors), C.Present) << C.What;
    EXPECT_EQ(ReadOnlyKeys(gState.Descriptors), C.ReadOnly) << C.What;
  }
}

TEST_F(ThunderboltTest, AShortVariableCountsAsUnread)
{
  // Port count and mode are zero here, which in a full record would make keys 1 to 4 read-only.
  // The record is passed one byte short, so neither that rule nor HideNoSecurity applies.
  ZR_THUNDERBOLT Tb = {};
  Tb.HideNoSecurity = 1;
  UINT8 Flags[2] = {};
  EXPECT_FALSE(ApplyRules(gState.Descriptors, Zr::ByteView(reinterpret_cast<UINT8 *>(&Tb), sizeof(Tb) - 1),
                          Zr::ByteView(Flags, 2)));
  EXPECT_EQ(ReadOnlyKeys(gState.Descriptors), std::vector<int>{4}) << "the zero bytes of a short record are no rule";
}

TEST_F(ThunderboltTest, SecurityLevelLists)
{
  struct Case {
    BOOLEAN Dma, Hide;
    UINT64 Count;
    const char16_t *First;
  } const Cases[] = {
    {FALSE, FALSE, 5, u"PCIe and DisplayPort - No Security"},
    {FALSE, TRUE, 4, u"PCIe and DisplayPort - User Authorization"},
    {TRUE, FALSE, 2, u"PCIe and DisplayPort - No Security"},
    {TRUE, TRUE, 1, u"PCIe and DisplayPort - User Authorization"},
  };
  for (const Case &C : Cases) {
    // Hiding drops the first entry of a list, which turns 5 values into 4 and 2 into 1. This is
    // why the stored level and the list index differ by one.
    ZR_SETTING_VALUE_LIST *List = SecurityLevelList(ChooseSecurityList(C.Dma, C.Hide));
    EXPECT_EQ(List->Count, C.Count);
    EXPECT_EQ(Zr::Host::Text(List->Values[0]), C.First);
  }
}

TEST_F(ThunderboltTest, HiddenNoSecurityShiftsTheIndexBothWays)
{
  gState.HideNoSecurity = TRUE;
  UINT8 Buffer[2] = {0xEE, 0xEE};
  ZR_BUFFER_WRITER Obj = {0, 0, Buffer, 2, 0};
  ZR_VARIABLE_ACCESS_CONTEXT Context = {};
  // The stored level is 2; with the first entry hidden the index reported is 2 - 1 = 1.
  ASSERT_EQ(GetField(KeySecurityLevel, &Obj, &Context, TRUE), EFI_SUCCESS);
  EXPECT_EQ(Buffer[0], 1) << "Secure Connect is the second entry of the four-value list";

  UINT8 Carried = 0;
  ZR_BUFFER_WRITER SetObj = {0, 1, &Carried, 1, 0};
  // The opposite direction adds one: index 0 must reach SetLevel as 1.
  ASSERT_EQ(SetField(KeySecurityLevel, &SetObj, &Context, TRUE), EFI_SUCCESS);
  EXPECT_EQ(gWritten, std::vector<UINT8>{1}) << "index 0 stores User Authorization";

  gState.HideNoSecurity = FALSE;
  // The first read advanced Used, so the writer is set back to write at Buffer[0] again.
  Obj = {0, 0, Buffer, 2, 0};
  ASSERT_EQ(GetField(KeySecurityLevel, &Obj, &Context, TRUE), EFI_SUCCESS);
  EXPECT_EQ(Buffer[0], 2) << "without hiding, no shift";
}

TEST_F(ThunderboltTest, TheShiftNeverTouchesAByteOutsideTheWriter)
{
  gState.HideNoSecurity = TRUE;
  ZR_VARIABLE_ACCESS_CONTEXT Context = {};
  UINT8 Guard[2] = {0x55, 0x66};  // Guard[1] lies past the writer's one-byte buffer

  // Full writer: the value does not fit, the byte before Base + Used is not ours.
  ZR_BUFFER_WRITER Full = {0, 1, Guard, 1, 0};
  // GetLevel's append fails, so the shift must be skipped; otherwise it would lower Guard[0],
  // which belongs to earlier content.
  EXPECT_EQ(GetField(KeySecurityLevel, &Full, &Context, TRUE), EFI_BUFFER_TOO_SMALL);
  // Empty (measuring) writer.
  ZR_BUFFER_WRITER Empty = {0, 0, nullptr, 0, 0};
  // Base is null, so a shift would write through a null pointer. Used still grows to 1, telling
  // the caller the size needed.
  EXPECT_EQ(GetField(KeySecurityLevel, &Empty, &Context, TRUE), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(UINT64{Empty.Used}, 1u);
  // Set with nothing carried and with an overflowed writer.
  ZR_BUFFER_WRITER NoValue = {0, 0, Guard, 1, 0};
  EXPECT_EQ(SetField(KeySecurityLevel, &NoValue, &Context, TRUE), EFI_INVALID_PARAMETER);
  // Used is 2 in a one-byte buffer, so the last carried byte would be Guard[1]. The status is not
  // checked here, only that both guard bytes survive.
  ZR_BUFFER_WRITER Overflowed = {0, 2, Guard, 1, 1};
  SetField(KeySecurityLevel, &Overflowed, &Context, TRUE);
  EXPECT_EQ(Guard[0], 0x55);
  EXPECT_EQ(Guard[1], 0x66);
}

TEST_F(ThunderboltTest, VersionTextValue)
{
  // SetUp does not reset gVariable, so a test that depends on its content must set it first.
  gVariable.ControllerVersion = 0x12345678;
  UINT8 Buffer[64] = {};
  ZR_BUFFER_WRITER Obj = {0, 0, Buffer, sizeof(Buffer), 0};
  ZR_VARIABLE_ACCESS_CONTEXT Context = {};
  ASSERT_EQ(GetField(KeyControllerVersion, &Obj, &Context, TRUE), EFI_SUCCESS);
  // The text has 12 characters and a terminator, 13 * 2 = 26 bytes; with the 4 header bytes in
  // front that makes 30.
  EXPECT_EQ(UINT64{Obj.Used}, 30u);
  EXPECT_EQ(Buffer[0] | Buffer[1] << 8, 0x821E);
  EXPECT_EQ(Buffer[2] | Buffer[3] << 8, 26);
  EXPECT_EQ(Zr::Host::Text(reinterpret_cast<CHAR16 *>(Buffer + 4)), u"12.34.5.6.78");

  // Room for the header only: everything is counted, the text is not written.
  UINT8 Small[8] = {};
  ZR_BUFFER_WRITER Short = {0, 0, Small, sizeof(Small), 0};
  // The 4-byte header fits into 8 bytes but the 26 bytes of text do not. Used still reaches 30, so
  // the caller learns the full size.
  EXPECT_EQ(GetField(KeyControllerVersion, &Short, &Context, FALSE), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(UINT64{Short.Used}, 30u);
  EXPECT_EQ(UINT64{Short.Overflow}, 1u);
  EXPECT_EQ(Small[4], 0);

  EXPECT_EQ(SetField(KeyControllerVersion, &Obj, &Context, TRUE), EFI_INVALID_PARAMETER) << "the version is read-only";
  gState.VariableAccess = nullptr;
  // Without the variable access protocol there is no record to read, and the call reports this
  // instead of using the null pointer.
  EXPECT_EQ(GetField(KeyControllerVersion, &Obj, &Context, TRUE), EFI_NOT_FOUND);
}

}  // namespace
