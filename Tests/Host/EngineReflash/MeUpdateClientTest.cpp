/** @file
  The ME update client over a scripted HECI interface: a full update sends
  the required partitions in chunks, a broken image reaches the ME not at
  all, and the ME's final status decides the outcome.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>
#include <deque>
#include <vector>

#include "MeImageBuilder.h"
#include "MeUpdateClient.h"

extern "C" {
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/MeInterface.h>
#include <Protocol/PciRootBridgeIo.h>
}

namespace {

using namespace MeTestImage;
using Zr::Host::FirmwareTest;

constexpr EFI_GUID kFwuClient = {0x309DCDE8, 0xCCB1, 0x4062, {0x8F, 0x78, 0x60, 0x01, 0x15, 0xA3, 0x43, 0x27}};
constexpr UINT8 kFwuAddress = 0x21;
constexpr UINT32 kMaxMessage = 1024;

/// An ME that speaks the HECI bus and the firmware-update client.
struct FakeMe {
  static inline FakeMe *Current = nullptr;

  std::deque<Bytes> Outbox;  // messages the host reads next
  Bytes Received;            // image bytes of DATA messages
  std::vector<UINT32> Commands;
  UINT32 FinalStatus = 0;
  UINT32 ChunkLimit = 0;

  static Bytes Msg(std::initializer_list<UINT8> Head, size_t Size)
  {
    Bytes B(Size, 0);
    std::copy(Head.begin(), Head.end(), B.begin());
    return B;
  }

  VOID Bus(const UINT8 *M, UINT32 Length)
  {
    switch (M[0]) {
    case 4: Outbox.push_back(Msg({0x84}, 36)); break;
    case 5: {
      Bytes A = Msg({0x85, kFwuAddress, 0}, 28);
      UINT8 Index = M[1];
      EFI_GUID Guid = (Index == 3) ? kFwuClient : EFI_GUID{};
      std::memcpy(&A[4], &Guid, sizeof Guid);
      Put32(A, 24, kMaxMessage);
      if (Index > 10) {
        A[2] = 1;  // no such client
      }
      Outbox.push_back(A);
      break;
    }
    case 6:
      Outbox.push_back(Msg({0x86, kFwuAddress, 1, 0}, 4));
      Outbox.push_back(Msg({8, kFwuAddress, 1}, 8));
      break;
    case 7: Outbox.push_back(Msg({0x87, kFwuAddress, 1, 0}, 8)); break;
    case 8: break;  // the host grants us a message
    default: ADD_FAILURE() << "bus message " << int(M[0]) << " of " << Length;
    }
  }

  VOID Client(const UINT8 *M, UINT32 Length)
  {
    UINT32 Command = 0;
    std::memcpy(&Command, M, 4);
    Commands.push_back(Command);
    auto Answer = [&](size_t Size, UINT32 Reply, UINT32 Status) {
      Bytes A(Size, 0);
      Put32(A, 0, Reply);
      Put32(A, 4, Status);
      Outbox.push_back(A);
      Outbox.push_back(Msg({8, kFwuAddress, 1}, 8));  // the grant that follows
    };
    switch (Command) {
    case 26: {
      Answer(1000, 27, 0);
      Bytes &A = Outbox[Outbox.size() - 2];
      Put32(A, 20, 1);
      Put32(A, 24, Name("FTPR"));
      break;
    }
    case 2: Answer(24, 3, 0); break;
    case 4: {
      UINT32 Size = 0;
      std::memcpy(&Size, M + 4, 4);
      EXPECT_EQ(Size + 11, Length);
      EXPECT_LE(Length, kMaxMessage);
      Received.insert(Received.end(), M + 11, M + 11 + Size);
      Answer(8, 5, 0);
      break;
    }
    case 6: {
      Answer(28, 7, FinalStatus);
      break;
    }
    default: ADD_FAILURE() << "client command " << Command;
    }
  }

  static EFI_STATUS EFIAPI Send(UINT32, UINT32 *Message, UINT32 Length, UINT8, UINT8 MeAddress)
  {
    const UINT8 *M = reinterpret_cast<const UINT8 *>(Message);
    if (MeAddress == 0) {
      Current->Bus(M, Length);
    } else {
      Current->Client(M, Length);
    }
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Read(UINT32, UINT32, UINT32 *Buffer, UINT32 *Length)
  {
    if (Current->Outbox.empty()) {
      return EFI_TIMEOUT;
    }
    Bytes Next = Current->Outbox.front();
    Current->Outbox.pop_front();
    if (Next.size() > *Length) {
      return EFI_BUFFER_TOO_SMALL;
    }
    std::memcpy(Buffer, Next.data(), Next.size());
    *Length = static_cast<UINT32>(Next.size());
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Reset(UINT32) { return EFI_SUCCESS; }
  static EFI_STATUS EFIAPI Mode(UINT32 *M)
  {
    *M = 0;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Config(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH, UINT64,
                                  UINTN Count, VOID *Buffer)
  {
    std::memset(Buffer, 0, Count);  // HFSTS2: no update in progress
    return EFI_SUCCESS;
  }
};

class MeUpdateClientTest : public FirmwareTest {
protected:
  VOID SetUp() override
  {
    FirmwareTest::SetUp();
    FakeMe::Current = &mMe;
    mInterface.SendMessage = FakeMe::Send;
    mInterface.ReadMessage = FakeMe::Read;
    mInterface.ResetInterface = FakeMe::Reset;
    mInterface.GetMeMode = FakeMe::Mode;
    mRootBridge.Pci.Read = FakeMe::Config;
    EFI_HANDLE Handle = nullptr;
    ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&Handle, &gZrMeInterfaceProtocolGuid, &mInterface,
                                                     &gEfiPciRootBridgeIoProtocolGuid, &mRootBridge, nullptr),
              EFI_SUCCESS);
  }
  VOID TearDown() override
  {
    FakeMe::Current = nullptr;
    FirmwareTest::TearDown();
  }

  MeClient::Code Finish(MeClient::Code *Final)
  {
    BOOLEAN InProgress = TRUE;
    UINT32 Percent = 0, Reset = 0;
    return MeClient::FwuGetStatus(&InProgress, &Percent, Final, &Reset);
  }

  FakeMe mMe;
  ZR_ME_INTERFACE_PROTOCOL mInterface = {};
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL mRootBridge = {};
};

Zr::ByteView View(const Bytes &B)
{
  return Zr::ByteView(B.data(), B.size());
}

TEST_F(MeUpdateClientTest, AFullUpdateSendsTheRequiredPartitionsInChunks)
{
  auto Parts = RequiredPartitions({16, 0, 1, 100});
  Bytes Image = FullImage(Parts);
  ASSERT_EQ(MeClient::FwuFullUpdate(View(Image), nullptr), MeClient::kOk);
  EXPECT_EQ(mMe.Received, Concat({Parts[0].Data, Parts[1].Data, Parts[2].Data}));
  MeClient::Code Final = 99;
  EXPECT_EQ(Finish(&Final), MeClient::kOk);
  EXPECT_EQ(Final, MeClient::kOk);
}

TEST_F(MeUpdateClientTest, AFinalStatusOtherThanZeroIsAFailure)
{
  mMe.FinalStatus = 4;
  Bytes Image = FullImage(RequiredPartitions({16, 0, 1, 100}));
  ASSERT_EQ(MeClient::FwuFullUpdate(View(Image), nullptr), MeClient::kOk);
  MeClient::Code Final = MeClient::kOk;
  EXPECT_EQ(Finish(&Final), MeClient::kOk);  // the poll itself worked
  EXPECT_NE(Final, MeClient::kOk);
}

TEST_F(MeUpdateClientTest, ABrokenImageNeverReachesTheMe)
{
  auto Parts = RequiredPartitions({16, 0, 1, 100});
  Parts.pop_back();  // no RBEP
  Bytes Image = FullImage(Parts);
  EXPECT_EQ(MeClient::FwuFullUpdate(View(Image), nullptr), MeClient::kRequiredMissing);
  Bytes Short(47, 0);
  EXPECT_EQ(MeClient::FwuFullUpdate(View(Short), nullptr), MeClient::kImageTooSmall);
  EXPECT_TRUE(mMe.Commands.empty());
  EXPECT_TRUE(mMe.Received.empty());
}

}  // namespace
