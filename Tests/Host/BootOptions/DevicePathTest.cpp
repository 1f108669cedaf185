/** @file
  Device-path walks bounded by the buffer, and the HDDP instance list.
**/

#include <FakeFirmware/FakeFirmware.h>

#include "PathBytes.h"
#include "PathInstances.h"

namespace {

/// Pool comes from the fake firmware.
class HddpCache : public Zr::Host::FirmwareTest {};

using namespace BootTest;

Zr::ByteView View(const Bytes &Data)
{
  return Zr::ByteView(Data.data(), Data.size());
}

TEST(DevicePathWalk, NodesThatLeaveTheBufferEndTheWalk)
{
  Bytes Good = Join({Pci(0x1F, 2), Sata(1), HardDrive(1, 0x20), End()});
  EXPECT_EQ(Zr::SinglePathSize(View(Good)), Good.size());

  Bytes Long = Good;
  Long[2] = 0xFF;  // first node claims more than the buffer
  Bytes Short = Good;
  Short[2] = 3;
  Bytes Zero = Good;
  Zero[2] = 0;
  Bytes Cut(Good.begin(), Good.end() - 2);  // end node truncated
  for (const Bytes &Bad : {Long, Short, Zero, Cut}) {
    EXPECT_EQ(Zr::SinglePathSize(View(Bad)), 0u);
    EXPECT_EQ(Zr::PathSizeWithoutEnd(View(Bad)), 0u);
    EXPECT_FALSE(Zr::IsWellFormedMultiInstance(View(Bad)));
  }
  // A walk over a malformed path stops before the bad node.
  UINTN Seen = 0;
  Zr::ForEachNode(View(Long), [&](Zr::PathNode, UINTN) -> BOOLEAN {
    Seen++;
    return TRUE;
  });
  EXPECT_EQ(Seen, 0u);
}

TEST(DevicePathWalk, FindsNodesAndTheLastNode)
{
  Bytes Path = Join({Pci(2, 0), Usb(1), UsbClass(0xFFFF, 0xFFFF, 8), Ipv4(), End()});
  EXPECT_EQ(Zr::FindNode(View(Path), Zr::kUsbClassNode), Pci(2, 0).size() + Usb(1).size());
  EXPECT_EQ(Zr::FindNode(View(Path), Zr::kHardDriveNode), MAX_UINTN);
  EXPECT_TRUE(Zr::LastNode(View(Path)).Is(Zr::kIpv4Node));
  EXPECT_TRUE(Zr::StartsWithNode(View(Path), Zr::kPciNode));
}

TEST(PartitionSignature, ComparesSignatureNotPartitionNumber)
{
  Bytes First = HardDrive(1, 0x40);
  Bytes OtherNumber = HardDrive(3, 0x40);
  Bytes OtherGuid = HardDrive(1, 0x41);
  Bytes Mbr = HardDrive(1, 0x40, 1);
  Bytes Truncated = Node(4, 1, Bytes(10, 0));
  auto Match = [](const Bytes &A, const Bytes &B) {
    return Zr::PartitionSignaturesMatch(Zr::NodeAt(View(A), 0), Zr::NodeAt(View(B), 0));
  };
  EXPECT_TRUE(Match(First, OtherNumber));
  EXPECT_FALSE(Match(First, OtherGuid));
  EXPECT_FALSE(Match(First, Mbr));
  EXPECT_FALSE(Match(First, Truncated));
}

/// The instances of a multi-instance path, end nodes dropped.
std::vector<Bytes> Instances(const Bytes &Multi)
{
  std::vector<Bytes> Out;
  Zr::ForEachInstance(View(Multi), [&](Zr::ByteView Instance) -> BOOLEAN {
    Out.emplace_back(Instance.begin(), Instance.end());
    return TRUE;
  });
  return Out;
}

Bytes Partition(uint8_t Port)
{
  return Join({Pci(0x1F, 2), Sata(Port), HardDrive(1, static_cast<uint8_t>(0x10 * Port))});
}

Bytes Cache(const std::vector<Bytes> &Paths)
{
  Bytes Out;
  for (size_t Index = 0; Index < Paths.size(); Index++) {
    Out.insert(Out.end(), Paths[Index].begin(), Paths[Index].end());
    Bytes Separator = (Index + 1 == Paths.size()) ? End() : EndInstance();
    Out.insert(Out.end(), Separator.begin(), Separator.end());
  }
  return Out;
}

TEST_F(HddpCache, NewestFirstAndAtMostTwelve)
{
  std::vector<Bytes> Twelve;
  for (uint8_t Port = 1; Port <= 12; Port++) {
    Twelve.push_back(Partition(Port));
  }
  Bytes Old = Cache(Twelve);
  ASSERT_TRUE(Zr::IsWellFormedMultiInstance(View(Old)));

  UINTN Size = 0;
  Zr::PoolPtr<UINT8> Updated = Zr::PrependInstance(View(Partition(13)), View(Old), 12, &Size);
  ASSERT_TRUE(Updated);
  Bytes New(Updated.Get(), Updated.Get() + Size);
  ASSERT_TRUE(Zr::IsWellFormedMultiInstance(View(New)));
  std::vector<Bytes> Got = Instances(New);
  ASSERT_EQ(Got.size(), 12u);
  EXPECT_EQ(Got.front(), Partition(13));
  EXPECT_EQ(Got.back(), Partition(11));  // port 12, the oldest, fell out

  // Using a cached partition again moves it to the front without a copy.
  Updated = Zr::PrependInstance(View(Partition(5)), View(New), 12, &Size);
  Got = Instances(Bytes(Updated.Get(), Updated.Get() + Size));
  ASSERT_EQ(Got.size(), 12u);
  EXPECT_EQ(Got[0], Partition(5));
  EXPECT_EQ(Got[1], Partition(13));
  EXPECT_EQ(std::count(Got.begin(), Got.end(), Partition(5)), 1);
}

TEST_F(HddpCache, CorruptedCachesAreRecognised)
{
  Bytes Good = Cache({Partition(1), Partition(2)});
  Bytes Truncated(Good.begin(), Good.end() - 1);
  Bytes Trailing = Join({Good, {0}});
  Bytes WrongEnd = Good;
  WrongEnd[Partition(1).size() + 1] = 0x02;  // neither end-instance nor end-entire
  EXPECT_TRUE(Zr::IsWellFormedMultiInstance(View(Good)));
  EXPECT_FALSE(Zr::IsWellFormedMultiInstance(View(Truncated)));
  EXPECT_FALSE(Zr::IsWellFormedMultiInstance(View(Trailing)));
  EXPECT_FALSE(Zr::IsWellFormedMultiInstance(View(WrongEnd)));
}

TEST_F(HddpCache, InstancePrefixes)
{
  Bytes Multi = Cache({Partition(1), Partition(2)});
  Bytes Longer = Join({Partition(2), FilePathNode(u"\\A")});
  EXPECT_TRUE(Zr::ContainsInstancePrefix(View(Multi), View(Longer)));
  EXPECT_FALSE(Zr::ContainsInstancePrefix(View(Multi), View(Partition(3))));
  UINTN Size = 0;
  Zr::PoolPtr<UINT8> Without = Zr::WithoutInstance(View(Multi), View(Partition(1)), &Size);
  ASSERT_TRUE(Without);
  EXPECT_EQ(Instances(Bytes(Without.Get(), Without.Get() + Size)), std::vector<Bytes>{Partition(2)});
}

}  // namespace
