/** @file
  The POST-error driver's parts that need no platform: lists by type, the
  walk over the SMM answer, dialog lines, 'HWSS' records and the log ring.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>
#include <string>
#include <vector>

#include "PostError.h"

extern "C" {
#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
}

namespace {

using Zr::Host::FirmwareTest;
using namespace PostError;

class PostErrorPartsTest : public FirmwareTest {};

std::vector<UINT32> Values(LIST_ENTRY *List)
{
  std::vector<UINT32> Out;
  for (LIST_ENTRY *Link = GetFirstNode(List); !IsNull(List, Link); Link = GetNextNode(List, Link)) {
    Out.push_back(BASE_CR(Link, ErrorReportNode, Link)->Value);
  }
  return Out;
}

TEST_F(PostErrorPartsTest, ReportsAreFiledByTypeInArrivalOrder)
{
  ReportLists *Main = CreateReportLists(FALSE);
  ASSERT_NE(Main, nullptr);
  AddErrorReport(*Main, 0x80000002, 0xF0858002);
  AddErrorReport(*Main, 0x40000001, 0xF0990001);  // not a POST-error type: dropped
  AddErrorReport(*Main, 0x80000002, 0xF0858000);
  AddErrorReport(*Main, 0x8000F302, 0xF085800D);
  EXPECT_EQ(Values(ListOfType(*Main, 0x80000002)), (std::vector<UINT32>{0xF0858002, 0xF0858000}));
  EXPECT_EQ(Values(ListOfType(*Main, 0x8000F302)), (std::vector<UINT32>{0xF085800D}));
  EXPECT_EQ(ListOfType(*Main, 0x40000001), nullptr);
  FreeReportLists(Main);

  // The deferred phase files only its two types.
  ReportLists *Deferred = CreateReportLists(TRUE);
  AddErrorReport(*Deferred, 0x80000002, 0xF0858002);
  AddErrorReport(*Deferred, 0x8000F202, 0xF0850001);
  EXPECT_EQ(ListOfType(*Deferred, 0x80000002), nullptr);
  EXPECT_EQ(Values(ListOfType(*Deferred, 0x8000F202)), (std::vector<UINT32>{0xF0850001}));
  FreeReportLists(Deferred);
}

TEST_F(PostErrorPartsTest, FailedAllocationsLoseOnlyThatReport)
{
  Fw().FailAllocation(1);
  EXPECT_EQ(CreateReportLists(FALSE), nullptr);
  ReportLists *Lists = CreateReportLists(FALSE);
  Fw().FailAllocation(1);
  AddErrorReport(*Lists, 0x40000002, 1);
  AddErrorReport(*Lists, 0x40000002, 2);
  EXPECT_EQ(Values(ListOfType(*Lists, 0x40000002)), (std::vector<UINT32>{2}));
  FreeReportLists(Lists);
}

TEST_F(PostErrorPartsTest, EveryAllocationOfTheReportListsRefusedInTurn)
{
  // A refused allocation loses that report or, for the lists themselves, all of them: never more.
  const std::vector<UINT32> Filed = {0xF0858002, 0xF0858000, 0xF085800D};
  const Zr::Host::AllocationFlow Flow = {"report lists",
                                         [&Filed] {
                                           ReportLists *Lists = CreateReportLists(FALSE);
                                           if (Lists == nullptr) {
                                             return EFI_OUT_OF_RESOURCES;
                                           }
                                           for (UINT32 Value : Filed) {
                                             AddErrorReport(*Lists, 0x80000002, Value);
                                           }
                                           std::vector<UINT32> Kept = Values(ListOfType(*Lists, 0x80000002));
                                           FreeReportLists(Lists);
                                           return (Kept.size() + 1 >= Filed.size()) ? EFI_SUCCESS
                                                                                    : EFI_VOLUME_CORRUPTED;
                                         },
                                         [](EFI_STATUS Status, BOOLEAN Refused) {
                                           EXPECT_NE(Status, EFI_VOLUME_CORRUPTED)
                                             << "a refused allocation lost more than its own report";
                                           EXPECT_TRUE(Refused || (Status == EFI_SUCCESS));
                                         }};
  EXPECT_GT(SweepAllocationFailuresApart(Flow), 0u);
}

/// An SMM answer: entries, some with attached status-code data.
class SmmAnswer {
public:
  SmmAnswer &Entry(UINT32 Type, UINT32 Value, INT32 DataBytes = -1, UINT16 StatedSize = 0)
  {
    UINTN At = mBytes.size();
    mBytes.resize(At + 40, 0);
    memcpy(&mBytes[At], &Type, 4);
    memcpy(&mBytes[At + 4], &Value, 4);
    if (DataBytes >= 0) {
      UINT64 Pointer = 0x1000;
      memcpy(&mBytes[At + 32], &Pointer, 8);
      UINT16 HeaderSize = 20;
      UINT16 Size = StatedSize ? StatedSize : static_cast<UINT16>(DataBytes);
      std::vector<UINT8> Data(20 + DataBytes, 0xDD);
      memcpy(&Data[0], &HeaderSize, 2);
      memcpy(&Data[2], &Size, 2);
      mBytes.insert(mBytes.end(), Data.begin(), Data.end());
    }
    return *this;
  }
  Zr::ByteView View(UINTN Trim = 0) const { return Zr::ByteView(mBytes.data(), mBytes.size() - Trim); }

private:
  std::vector<UINT8> mBytes;
};

std::vector<std::pair<UINT32, UINT32>> Walk(Zr::ByteView Data)
{
  std::vector<std::pair<UINT32, UINT32>> Seen;
  WalkSmmEntries(Data, [&Seen](UINT32 Type, UINT32 Value) { Seen.emplace_back(Type, Value); });
  return Seen;
}

TEST_F(PostErrorPartsTest, SmmWalkStepsOverAttachedData)
{
  SmmAnswer Answer;
  Answer.Entry(0x80000002, 0xF0858000, 8).Entry(0x8000F102, 0xF0868001).Entry(0x90000002, 0xF0868002, 0);
  EXPECT_EQ(Walk(Answer.View()), (std::vector<std::pair<UINT32, UINT32>>{
                                   {0x80000002, 0xF0858000}, {0x8000F102, 0xF0868001}, {0x90000002, 0xF0868002}}));
}

TEST_F(PostErrorPartsTest, SmmWalkNeverLeavesTheAnswer)
{
  // A cut-off last entry is not read.
  SmmAnswer Short;
  Short.Entry(0x80000002, 1).Entry(0x80000002, 2);
  EXPECT_EQ(Walk(Short.View(1)).size(), 1u);

  // Attached data that claims more than the answer holds ends the walk.
  SmmAnswer Lying;
  Lying.Entry(0x80000002, 1, 8, 0xFFFF).Entry(0x80000002, 2);
  EXPECT_EQ(Walk(Lying.View()), (std::vector<std::pair<UINT32, UINT32>>{{0x80000002, 1}}));

  // An entry whose data header itself is cut off.
  SmmAnswer Cut;
  Cut.Entry(0x80000002, 1, 0);
  EXPECT_EQ(Walk(Cut.View(18)).size(), 1u);
  EXPECT_TRUE(Walk(Zr::ByteView()).empty());
}

std::vector<std::u16string> Split(const char16_t *Text, UINTN Capacity = 24)
{
  CHAR16 *Lines[24] = {};
  UINTN Count = AppendTextLines(reinterpret_cast<const CHAR16 *>(Text), Lines, 0, Capacity);
  std::vector<std::u16string> Out;
  for (UINTN Index = 0; Index < Count; Index++) {
    Out.emplace_back(reinterpret_cast<const char16_t *>(Lines[Index]));
    FreePool(Lines[Index]);
  }
  return Out;
}

TEST_F(PostErrorPartsTest, TextsSplitAtLineFeeds)
{
  EXPECT_EQ(Split(u"one\r\ntwo"), (std::vector<std::u16string>{u"one\r", u"two"}));
  EXPECT_EQ(Split(u"a\n\nb\n"), (std::vector<std::u16string>{u"a", u"", u"b", u""}));
  EXPECT_TRUE(Split(u"").empty());
  EXPECT_EQ(Split(u"1\n2\n3\n4", 2), (std::vector<std::u16string>{u"1", u"2"})) << "lines beyond the room are dropped";
}

struct HwssBuffer {
  UINT8 Records[2048] = {};
  ZR_BUFFER_WRITER Writer = {0, 0, Records, sizeof(Records), 0};
  UINT16 Count = 0;
};

TEST_F(PostErrorPartsTest, HwssRecordCarriesLengthTextAndEnd)
{
  HwssBuffer Buffer;
  EXPECT_TRUE(AppendTextRecord(Buffer.Writer, Buffer.Count, u"Hard Disk 1 (301)"_c16));
  EXPECT_TRUE(AppendTextRecord(Buffer.Writer, Buffer.Count, u""_c16));
  EXPECT_EQ(Buffer.Count, 2);
  EXPECT_EQ(Buffer.Records[0], 18);
  EXPECT_EQ(0, memcmp(&Buffer.Records[1], "Hard Disk 1 (301)", 18));
  EXPECT_EQ(Buffer.Records[19], kHwssRecordEnd);
  EXPECT_EQ(Buffer.Records[20], 1) << "an empty text is its NUL";
  EXPECT_EQ(Buffer.Records[21], 0);
  EXPECT_EQ(Buffer.Records[22], kHwssRecordEnd);

  // 300 characters keep 254 and the NUL.
  HwssBuffer Long;
  std::u16string Text(300, u'x');
  AppendTextRecord(Long.Writer, Long.Count, reinterpret_cast<const CHAR16 *>(Text.c_str()));
  EXPECT_EQ(Long.Records[0], 255);
  EXPECT_EQ(Long.Records[254], 'x');
  EXPECT_EQ(Long.Records[255], 0);
  EXPECT_EQ(Long.Records[256], kHwssRecordEnd);
}

TEST_F(PostErrorPartsTest, FullHwssBufferStopsCountingAndAdding)
{
  HwssBuffer Buffer;
  Buffer.Writer.Used = 2048 - 10;  // nearly full
  std::u16string Text(20, u'y');
  EXPECT_FALSE(AppendTextRecord(Buffer.Writer, Buffer.Count, reinterpret_cast<const CHAR16 *>(Text.c_str())));
  EXPECT_EQ(Buffer.Count, 0) << "a cut-short record is not counted";
  EXPECT_FALSE(AppendTextRecord(Buffer.Writer, Buffer.Count, u"z"_c16));
  EXPECT_EQ(Buffer.Count, 0);
  EXPECT_EQ(Buffer.Records[2048 - 10], 21) << "the length byte fit";
  EXPECT_EQ(Buffer.Records[2048 - 9], 0) << "the text did not";
}

TEST_F(PostErrorPartsTest, LogRingWrapsAfterSixteen)
{
  ZR_MFG_ERROR_LOG Log = {};
  const LogTime Time = {2026, 12, 29, 13, 45};
  UINT32 One[16] = {0xF0858000};
  AppendLogCodes(Log, One, Time);
  EXPECT_EQ(Log.Count, 1u);
  EXPECT_EQ(Log.Next, 1u);
  EXPECT_EQ(Log.Entry[0].Year, 2026);
  EXPECT_EQ(Log.Entry[0].Minute, 45);

  UINT32 Sixteen[16];
  for (UINT32 Index = 0; Index < 16; Index++) {
    Sixteen[Index] = 0xF0860000 + Index;
  }
  AppendLogCodes(Log, Sixteen, Time);  // the seventeenth code in all overwrites entry 0
  EXPECT_EQ(Log.Count, 16u);
  EXPECT_EQ(Log.Next, 1u);
  EXPECT_EQ(Log.Entry[0].Code, 0xF086000Fu);
  EXPECT_EQ(Log.Entry[1].Code, 0xF0860000u);
}

TEST_F(PostErrorPartsTest, DamagedLogHeaderIsNeverUsedAsAnIndex)
{
  ZR_MFG_ERROR_LOG Log = {};
  Log.Count = 0xFFFFFFFF;
  Log.Next = 0x7FFFFFFF;
  Log.Entry[3].Code = 0xF0848000;
  UINT32 Codes[16] = {0xF0858001};
  AppendLogCodes(Log, Codes, {2026, 1, 2, 3, 4});
  EXPECT_EQ(Log.Count, 16u);
  EXPECT_EQ(Log.Next, 1u);
  EXPECT_EQ(Log.Entry[0].Code, 0xF0858001u);
  EXPECT_EQ(Log.Entry[3].Code, 0xF0848000u) << "the stored entries are kept";

  ZR_MFG_ERROR_LOG Partial = {};
  Partial.Count = 5;
  Partial.Next = 40;
  NormalizeLog(Partial);
  EXPECT_EQ(Partial.Next, 5u) << "writing goes on after the entries held";
}

TEST_F(PostErrorPartsTest, LogTakesTheFirstSixteenCodesOfTheLists)
{
  ReportLists *Lists = CreateReportLists(FALSE);
  for (UINT32 Index = 0; Index < 12; Index++) {
    AddErrorReport(*Lists, 0x40000002, 0xF0010000 + Index);
    AddErrorReport(*Lists, 0x90000002, 0xF0020000 + Index);
  }
  UINT32 Codes[16] = {};
  UINTN Used = 0;
  CollectLogCodes(ListOfType(*Lists, 0x40000002), Codes, Used);
  CollectLogCodes(ListOfType(*Lists, 0x90000002), Codes, Used);
  EXPECT_EQ(Used, 16u);
  EXPECT_EQ(Codes[11], 0xF001000Bu);
  EXPECT_EQ(Codes[12], 0xF0020000u);
  EXPECT_EQ(Codes[15], 0xF0020003u);
  FreeReportLists(Lists);
}

}  // namespace
