/** @file
  The stored form of load options and of the boot-order policy record.
**/

#include <gtest/gtest.h>

#include <cstring>

#include "LoadOptionFormat.h"
#include "PathBytes.h"

namespace {

using namespace BootTest;

Zr::ByteView View(const Bytes &Data)
{
  return Zr::ByteView(Data.data(), Data.size());
}

Bytes Copy(Zr::ByteView View)
{
  return Bytes(View.begin(), View.end());
}

const Bytes kDiskPath = Join({HardDrive(1, 0x10), FilePathNode(u"\\EFI\\BOOT\\BOOTX64.EFI"), End()});

TEST(LoadOptionFormat, SplitsTheVariableAndItsTrailer)
{
  struct Case {
    const char *Name;
    Bytes Data;
    bool Trailer;
    uint32_t Flags;
    Bytes Optional;
  };
  const Bytes Magic = {0x49, 0x53, 0x52, 0x5A};
  const Case Cases[] = {
    {"with trailer",
     LoadOptionVariable(1, u"Disk", kDiskPath, {1, 2, 3, 4}, true, 0x08000008),
     true,
     0x08000008,
     {1, 2, 3, 4}},
    {"written by another component", LoadOptionVariable(1, u"Disk", kDiskPath, {9, 9}, false), false, 0, {9, 9}},
    // Four optional bytes that happen to spell the magic are no trailer:
    // a trailer needs eight bytes behind the path.
    {"magic without room", LoadOptionVariable(1, u"Disk", kDiskPath, Magic, false), false, 0, Magic},
  };
  for (const Case &Each : Cases) {
    Zr::ParsedLoadOption Parsed;
    ASSERT_TRUE(Zr::ParseLoadOption(View(Each.Data), &Parsed)) << Each.Name;
    EXPECT_EQ(Parsed.HasTrailer, Each.Trailer) << Each.Name;
    UINT32 Flags = Parsed.Trailer.Flags;  // packed: compare a copy
    EXPECT_EQ(Flags, Each.Flags) << Each.Name;
    EXPECT_EQ(Copy(Parsed.OptionalData), Each.Optional) << Each.Name;
    EXPECT_EQ(Copy(Parsed.FilePath), kDiskPath) << Each.Name;
    EXPECT_EQ(Copy(Parsed.Description), Text16(u"Disk")) << Each.Name;
  }
}

TEST(LoadOptionFormat, MagicAtTheEndOfThePathListIsPathBytes)
{
  // The path list ends in the magic and nothing follows it: before the
  // 8-byte rule the optional data would have ended before it began.
  Bytes List = Join({kDiskPath, {0x49, 0x53, 0x52, 0x5A}});
  Bytes Data = LoadOptionVariable(1, u"D", List, {}, false);
  Zr::ParsedLoadOption Parsed;
  ASSERT_TRUE(Zr::ParseLoadOption(View(Data), &Parsed));
  EXPECT_FALSE(Parsed.HasTrailer);
  EXPECT_TRUE(Parsed.OptionalData.Empty());
  EXPECT_EQ(Copy(Parsed.FilePath), kDiskPath);
}

TEST(LoadOptionFormat, RefusesMalformedVariables)
{
  Bytes Unterminated = {1, 0, 0, 0, 8, 0, 'A', 0, 'B', 0};
  Bytes ZeroNode = Join({Node(4, 1, {}), End()});
  ZeroNode[2] = 0;  // node length 0
  Bytes ShortNode = Join({Node(4, 1, {}), End()});
  ShortNode[2] = 2;  // shorter than a node header
  Bytes LongNode = Join({HardDrive(1, 0), End()});
  LongNode[2] = 0xF0;  // runs past the path list
  const struct {
    const char *Name;
    Bytes Data;
  } Cases[] = {
    {"header only", {1, 0, 0, 0, 4, 0}},
    {"description without NUL", Unterminated},
    {"empty path list", LoadOptionVariable(1, u"D", End(), {}, true, 0, 0)},
    {"path list past the end", LoadOptionVariable(1, u"D", End(), {}, false, 0, 200)},
    {"node length 0", LoadOptionVariable(1, u"D", ZeroNode)},
    {"node length below 4", LoadOptionVariable(1, u"D", ShortNode)},
    {"node past the list", LoadOptionVariable(1, u"D", LongNode)},
    {"no end node", LoadOptionVariable(1, u"D", HardDrive(1, 0))},
    {"end node outside the list", LoadOptionVariable(1, u"D", Join({HardDrive(1, 0), End()}), {}, true, 0, 42)},
  };
  for (const auto &Each : Cases) {
    Zr::ParsedLoadOption Parsed;
    EXPECT_FALSE(Zr::IsValidLoadOptionData(View(Each.Data))) << Each.Name;
    EXPECT_FALSE(Zr::ParseLoadOption(View(Each.Data), &Parsed)) << Each.Name;
  }
}

TEST(LoadOptionFormat, WritesTheTrailerBehindTheOptionalData)
{
  Bytes Path = Join({Pci(2, 0), End()});
  Bytes Description = Text16(u"X");
  Bytes Optional = {1, 2, 3, 4};
  size_t Size = Zr::LoadOptionVariableSize(Description.size(), Path.size(), Optional.size());
  EXPECT_EQ(Size, 6 + 4 + Path.size() + 4 + 8);
  Bytes Out(Size);
  ASSERT_TRUE(Zr::BuildLoadOption(1, View(Description), View(Path), View(Optional), 0x10,
                                  Zr::MutableByteView(Out.data(), Out.size())));
  EXPECT_EQ(Out, LoadOptionVariable(1, u"X", Path, Optional, true, 0x10));
  Bytes Wrong(Size - 1);
  EXPECT_FALSE(Zr::BuildLoadOption(1, View(Description), View(Path), View(Optional), 0,
                                   Zr::MutableByteView(Wrong.data(), Wrong.size())));
}

TEST(LoadOptionFormat, NumbersComeFromUpperCaseHexDigits)
{
  const struct {
    const char16_t *Name;
    UINT16 Number;
  } Cases[] = {
    {u"Boot000A", 0x000A},   {u"Boot000a", 0x0000}, {u"BootFFFF", 0xFFFF},
    {u"Driver0012", 0x0012}, {u"Boot1", 0x1000},    {u"Boot", 0},
  };
  for (const auto &Each : Cases) {
    EXPECT_EQ(Zr::OptionNumberFromName(reinterpret_cast<const CHAR16 *>(Each.Name)), Each.Number);
  }
}

ZR_BOOT_ORDER_RECORD Record(std::initializer_list<UINT16> Numbers, std::initializer_list<UINT8> Positions)
{
  ZR_BOOT_ORDER_RECORD Out = {};
  Out.Count = static_cast<UINT16>(Numbers.size());
  UINTN Index = 0;
  for (UINT16 Number : Numbers) {
    Out.OptionNumber[Index] = Number;
    Out.OptionEnabled[Index++] = 1;
  }
  Index = 0;
  for (UINT8 Position : Positions) {
    Out.Position[Index++] = Position;
  }
  return Out;
}

TEST(BootOrderRecord, RemovingAnEntryRenumbersThePlaces)
{
  ZR_BOOT_ORDER_RECORD Order = Record({5, 7, 9}, {3, 2, 1});
  INTN Index = Zr::FindBootOrderEntry(Order, 7);
  ASSERT_EQ(Index, 1);
  Zr::RemoveBootOrderEntry(&Order, static_cast<UINTN>(Index));
  EXPECT_EQ(Order.Count, 2);
  EXPECT_EQ(+Order.OptionNumber[0], 5);  // packed: compare a copy
  EXPECT_EQ(+Order.OptionNumber[1], 9);  // packed: compare a copy
  EXPECT_EQ(Order.Position[0], 2);
  EXPECT_EQ(Order.Position[1], 1);
  EXPECT_EQ(Order.Position[2], 0);
  EXPECT_EQ(Zr::FindBootOrderEntry(Order, 7), -1);
}

TEST(BootOrderRecord, ShortOrOvercountedRecordsAreUnreadable)
{
  ZR_BOOT_ORDER_RECORD Order = Record({1, 2}, {1, 2});
  Bytes Data(reinterpret_cast<const uint8_t *>(&Order), reinterpret_cast<const uint8_t *>(&Order) + sizeof(Order));
  ZR_BOOT_ORDER_RECORD Read;
  EXPECT_TRUE(Zr::ReadBootOrderRecord(View(Data), &Read));
  EXPECT_FALSE(Zr::ReadBootOrderRecord(Zr::ByteView(Data.data(), Data.size() - 1), &Read));
  Data[0] = 26;
  EXPECT_FALSE(Zr::ReadBootOrderRecord(View(Data), &Read));
}

TEST(OrderList, RemovesTheFirstOccurrenceOnly)
{
  UINT16 Order[] = {3, 1, 3, 2};
  EXPECT_EQ(Zr::RemoveFromOrderList(Zr::Span<UINT16>(Order), 3), 3u);
  EXPECT_EQ(Order[0], 1);
  EXPECT_EQ(Order[1], 3);
  EXPECT_EQ(Order[2], 2);
  EXPECT_EQ(Zr::RemoveFromOrderList(Zr::Span<UINT16>(Order, 3), 8), 3u);
}

}  // namespace
