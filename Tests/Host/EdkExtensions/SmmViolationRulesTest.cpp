/** @file
  The SMM violation decisions: page-fault classes, the record, the image
  tag over a sound and a damaged image list, the processor index and the
  monitor's dispatch (#MC and monitor mode are not raised on the board).
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>

#include "SmmViolationRules.h"

namespace {

using namespace SmmViolation;

constexpr UINT64 Smrr = 0x7F000000;
constexpr UINT64 SmrrSize = 0x01000000;
constexpr UINT64 Guard = Smrr + 0x200000;

PageFault Fault(UINT64 Address, BOOLEAN Fetch, BOOLEAN Static = TRUE, BOOLEAN Forbidden = FALSE)
{
  return {Address, Fetch, Static, 39, Smrr, SmrrSize, Guard, Forbidden};
}

TEST(SmmViolationRulesTest, PageFaultClasses)
{
  struct Case {
    PageFault In;
    Action What;
    UINT8 Code;
    UINT64 Address;
  } const Cases[] = {
    {Fault(Smrr + 0x10, FALSE), Action::LogAndExit, SmramAccess, Smrr + 0x10},
    {Fault(Smrr + SmrrSize - 1, TRUE), Action::LogAndExit, SmramExecute, Smrr + SmrrSize - 1},
    {Fault(Guard + 0x800, FALSE), Action::Stop, 0, NoAddress},  // stack guard: no record
    {Fault(Smrr + SmrrSize, FALSE), Action::Default, 0, NoAddress},
    {Fault(0x1000, TRUE), Action::LogAndExit, CodeOutsideSmram, 0x1000},
    {Fault(0x1000, FALSE, TRUE, TRUE), Action::LogAndExit, ForbiddenAccess, NoAddress},
    {Fault(0x1000, FALSE, FALSE, TRUE), Action::Default, 0, NoAddress},  // on-demand paging decides
    {Fault(1ull << 38, TRUE), Action::Stop, 0, NoAddress},               // beyond the static table
    {Fault(1ull << 38, TRUE, FALSE), Action::LogAndExit, CodeOutsideSmram, 1ull << 38},
  };
  for (const Case &C : Cases) {
    Decision D = ClassifyPageFault(C.In);
    EXPECT_EQ(D.What, C.What) << std::hex << C.In.Address;
    EXPECT_EQ(D.Code, C.Code) << std::hex << C.In.Address;
    EXPECT_EQ(D.Address, C.Address) << std::hex << C.In.Address;
  }
}

TEST(SmmViolationRulesTest, RecordLayout)
{
  ZR_EVENT_LOG_RECORD Record = BuildRecord(SmramAccess, TRUE, TRUE, 0x12345678);
  const UINT8 Expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x82, 0x1F, 0x06, 0x78, 0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(std::memcmp(&Record, Expected, sizeof(Expected)), 0);
  EXPECT_EQ(BuildRecord(ForbiddenAccess, FALSE, FALSE, NoImageTag).Data[0], 0x60);
  EXPECT_EQ(BuildRecord(ForbiddenAccess, FALSE, TRUE, NoImageTag).Data[0], 0x70);
}

class ImageListTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    Head.ForwardLink = Head.BackLink = &Head;
    const UINT64 Bases[] = {0x7F100000, 0x7F200000, 0x7F1F0000};  // the third overlaps the first
    for (UINTN Index = 0; Index < 3; Index++) {
      Images[Index] = {};
      Images[Index].FileGuid.Data1 = 0xA0000000u + static_cast<UINT32>(Index);
      Images[Index].Base = Bases[Index];
      Images[Index].Size = 0x10000;
      Images[Index].Link.ForwardLink = (Index < 2) ? &Images[Index + 1].Link : &Head;
    }
    Head.ForwardLink = &Images[0].Link;
  }
  LIST_ENTRY Head;
  ImageEntry Images[3];
};

TEST_F(ImageListTest, TheFirstImageHoldingTheAddressGivesItsTag)
{
  EXPECT_EQ(ImageTagOf(&Head, 0x7F100000), 0xA0000000u);
  EXPECT_EQ(ImageTagOf(&Head, 0x7F110000), 0xA0000000u) << "base + size still belongs";
  EXPECT_EQ(ImageTagOf(&Head, 0x7F1F8000), 0xA0000002u);
  EXPECT_EQ(ImageTagOf(&Head, 0x7F210000), 0xA0000001u);
  EXPECT_EQ(ImageTagOf(&Head, 0xFFFFFFFF00000000ull | 0x7F200010), 0xA0000001u) << "the address is taken as 32 bits";
  EXPECT_EQ(ImageTagOf(&Head, 0x7F300000), NoImageTag);
  EXPECT_EQ(ImageTagOf(&Head, NoAddress), NoImageTag);
  EXPECT_EQ(ImageTagOf(nullptr, 0x7F100000), NoImageTag);
}

TEST_F(ImageListTest, ADamagedListEndsTheWalk)
{
  Images[1].Link.ForwardLink = nullptr;
  EXPECT_EQ(ImageTagOf(&Head, 0x7F1F8000), NoImageTag) << "a NULL link ends the walk";
  Images[1].Link.ForwardLink = &Images[0].Link;  // never returns to the head
  EXPECT_EQ(ImageTagOf(&Head, 0x7F1F8000), NoImageTag) << "a cycle ends after the limit";
  EXPECT_EQ(ImageTagOf(&Head, 0x7F200000), 0xA0000001u) << "what lies before the damage is still found";
}

TEST_F(ImageListTest, TheWalkReadsOnlyTheReadableRange)
{
  // The head and the entries lie in the fixture object: that is the readable range.
  const UINT64 Base = reinterpret_cast<UINTN>(this);
  const MemoryRange Fixture = {Base, sizeof(*this)};
  EXPECT_EQ(ImageTagOf(&Head, 0x7F1F8000, Fixture), 0xA0000002u);
  EXPECT_EQ(ImageTagOf(&Head, 0x7F100000, {Base, 8}), NoImageTag) << "a head that does not fit is not read";

  Images[1].Link.ForwardLink = reinterpret_cast<LIST_ENTRY *>(Base + sizeof(*this));
  EXPECT_EQ(ImageTagOf(&Head, 0x7F1F8000, Fixture), NoImageTag) << "a link out of the range is not followed";
  EXPECT_EQ(ImageTagOf(&Head, 0x7F200000, Fixture), 0xA0000001u);
}

TEST(SmmViolationRulesTest, OwnIndexAmongSparseApicIds)
{
  const UINT32 ApicIds[] = {0, 2, 4, 6};
  EXPECT_EQ(CpuIndexOf(ApicIds, 4, 2), 1u);
  EXPECT_EQ(CpuIndexOf(ApicIds, 4, 6), 3u);
  EXPECT_EQ(CpuIndexOf(ApicIds, 4, 3), 4u) << "not there: the count";
}

TEST(SmmViolationRulesTest, MonitorDispatchByVector)
{
  EXPECT_EQ(MonitorModeDecision(13).Code, ForbiddenAccess);
  EXPECT_EQ(MonitorModeDecision(18).Code, CodeOutsideSmram);
  EXPECT_EQ(MonitorModeDecision(18).What, Action::LogAndExit);
  EXPECT_EQ(MonitorModeDecision(14).What, Action::Default) << "the page-fault handler decides";
  EXPECT_EQ(MonitorModeDecision(6).What, Action::Stop);
}

}  // namespace
