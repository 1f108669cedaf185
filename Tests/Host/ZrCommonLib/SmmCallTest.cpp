/** @file
  The SMM call client: buffers borrowed from the communication region
  table, the function-code message, the payload copy-back, and a region
  that holds nothing afterwards.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <numeric>

extern "C" {
#include <Library/ZrCommonLib.h>
}

namespace {

using Zr::Host::FirmwareTest;
using Region = Zr::Host::SmmCommunication::Region;

constexpr UINT32 kFree = EfiConventionalMemory;

/// What a handler saw of a message.
struct Seen {
  EFI_GUID Guid = {};
  UINT64 MessageLength = 0;
  UINT64 PayloadAddress = 0;
  UINT32 PayloadSize = 0;
  UINT32 Function = 0;
  EFI_STATUS Status = 0;
  std::vector<UINT8> Payload;
};

class SmmCallTest : public FirmwareTest {
protected:
  void SetUp() override
  {
    Fw().Smm().Install();
    Fw().Smm().InstallRegionTable({{kFree, 1}, {kFree, 1}, {kFree, 1}});
  }

  /// Answers with Status and the size AnswerSize; on success it writes the
  /// answer 0xC0, 0xC1, ... as far as the payload buffer it was given goes.
  void Handler(EFI_STATUS Status, UINT32 AnswerSize)
  {
    Fw().Smm().Handle(gZrRecoverySmmRequestGuid, [this, Status, AnswerSize](VOID *Body, UINTN *BodySize) {
      auto *Message = reinterpret_cast<ZR_SMM_CALL_MESSAGE *>(static_cast<UINT8 *>(Body) -
                                                              OFFSET_OF(ZR_SMM_CALL_MESSAGE, PayloadAddress));
      mSeen = {Message->HeaderGuid,
               Message->MessageLength,
               Message->PayloadAddress,
               Message->PayloadSize,
               Message->Function,
               Message->Status,
               {}};
      auto *Payload = reinterpret_cast<UINT8 *>(static_cast<UINTN>(Message->PayloadAddress));
      if (Payload != nullptr) {
        mSeen.Payload.assign(Payload, Payload + Message->PayloadSize);
        UINT32 Room = std::min(AnswerSize, Message->PayloadSize);
        for (UINT32 Index = 0; (Status == EFI_SUCCESS) && (Index < Room); Index++) {
          Payload[Index] = static_cast<UINT8>(0xC0 + Index);
        }
      }
      Message->PayloadSize = AnswerSize;
      Message->Status = Status;
      EXPECT_EQ(*BodySize, ZR_SMM_CALL_BODY_SIZE);
      return EFI_SUCCESS;
    });
  }

  /// Nothing borrowed, nothing marked, nothing left in the buffers.
  void ExpectRegionClean()
  {
    auto *Table = Fw().Smm().Table();
    for (UINTN Index = 0; Index < Table->NumberOfEntries; Index++) {
      EXPECT_EQ(Fw().Smm().Descriptor(Index).Type, kFree) << "descriptor " << Index;
      EXPECT_EQ(Fw().Smm().Descriptor(Index).Attribute, 0u) << "descriptor " << Index;
      const UINT8 *Memory = Fw().Smm().Memory(Index);
      EXPECT_TRUE(std::all_of(Memory, Memory + EFI_PAGE_SIZE, [](UINT8 Byte) { return Byte == 0; }))
        << "descriptor " << Index << " keeps message bytes";
    }
  }

  Seen mSeen;
};

std::vector<UINT8> Counting(UINTN Size)
{
  std::vector<UINT8> Bytes(Size);
  std::iota(Bytes.begin(), Bytes.end(), 1);
  return Bytes;
}

TEST_F(SmmCallTest, MessageCarriesFunctionAndPayload)
{
  Handler(EFI_SUCCESS, 39);
  std::vector<UINT8> Payload = Counting(39);
  UINT32 Size = 39;
  EXPECT_EQ(SmmCall(0x5A, Payload.data(), &Size), EFI_SUCCESS);

  EXPECT_EQ(Zr::Host::GuidText(mSeen.Guid), Zr::Host::GuidText(gZrRecoverySmmRequestGuid));
  EXPECT_EQ(mSeen.MessageLength, 24u);
  EXPECT_EQ(mSeen.Function, 0x5Au);
  EXPECT_EQ(mSeen.Status, EFI_NOT_FOUND) << "preset until the handler answers";
  EXPECT_EQ(mSeen.Payload, Counting(39)) << "the payload travels in a second region buffer";
  EXPECT_EQ(mSeen.PayloadAddress, Fw().Smm().Descriptor(2).PhysicalStart);

  EXPECT_EQ(Size, 39u);
  EXPECT_EQ(Payload[0], 0xC0);
  EXPECT_EQ(Payload[38], 0xC0 + 38);
  ExpectRegionClean();
}

TEST_F(SmmCallTest, LongerAnswerIsCutToTheCallersBuffer)
{
  Handler(EFI_SUCCESS, 50);
  std::vector<UINT8> Buffer(39 + 11, 0xEE);  // room the handler must not reach
  UINT32 Size = 39;
  EXPECT_EQ(SmmCall(1, Buffer.data(), &Size), EFI_SUCCESS);
  EXPECT_EQ(Size, 50u) << "the size the handler produced";
  EXPECT_EQ(Buffer[38], 0xC0 + 38);
  EXPECT_EQ(Buffer[39], 0xEE) << "only 39 bytes are copied back";
  ExpectRegionClean();
}

TEST_F(SmmCallTest, AnswersOtherThanSuccess)
{
  struct Case {
    EFI_STATUS Answer;
    UINT32 SizeAfter;
  };
  const Case Cases[] = {
    {EFI_BUFFER_TOO_SMALL, 120},  // the size the handler needs
    {EFI_ACCESS_DENIED, 16},      // unchanged
  };
  for (const Case &Each : Cases) {
    Handler(Each.Answer, 120);
    std::vector<UINT8> Payload = Counting(16);
    UINT32 Size = 16;
    EXPECT_EQ(SmmCall(2, Payload.data(), &Size), Each.Answer);
    EXPECT_EQ(Size, Each.SizeAfter);
    EXPECT_EQ(Payload, Counting(16)) << "nothing copied back";
    ExpectRegionClean();
  }
}

TEST_F(SmmCallTest, CallWithoutPayload)
{
  Handler(EFI_SUCCESS, 0);
  EXPECT_EQ(SmmCall(0x301 & 0xFF, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(mSeen.PayloadAddress, 0u);
  EXPECT_EQ(mSeen.PayloadSize, 0u);
  EXPECT_EQ(mSeen.Function, 0x01u);
  ExpectRegionClean();
}

TEST_F(SmmCallTest, InvalidArgumentsBorrowNothing)
{
  Handler(EFI_SUCCESS, 0);
  UINT8 Payload[4] = {};
  UINT32 Zero = 0;
  UINT32 Four = 4;
  EXPECT_EQ(SmmCall(1, Payload, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SmmCall(1, Payload, &Zero), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SmmCall(1, nullptr, &Four), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Fw().Smm().Messages(), 0u);
  EXPECT_EQ(Fw().CallCount("Smm.Communicate"), 0u);
  ExpectRegionClean();
}

class SmmCallWithoutProtocolTest : public SmmCallTest {
protected:
  void SetUp() override { Fw().Smm().InstallRegionTable({{kFree, 1}, {kFree, 1}, {kFree, 1}}); }
};

TEST_F(SmmCallWithoutProtocolTest, PresetStatusIsReturnedAndTheRegionCleaned)
{
  UINT8 Payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  UINT32 Size = 8;
  EXPECT_EQ(SmmCall(1, Payload, &Size), EFI_NOT_FOUND);
  EXPECT_EQ(Size, 8u);
  ExpectRegionClean();
}

TEST_F(SmmCallWithoutProtocolTest, NoRegionTableNoBuffer)
{
  Fw().BootServices().InstallConfigurationTable(&gEdkiiPiSmmCommunicationRegionTableGuid, nullptr);
  VOID *Buffer = nullptr;
  EXPECT_EQ(AcquireCommBuffer(&Buffer, 8), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(SmmCall(1, nullptr, nullptr), EFI_OUT_OF_RESOURCES);
}

TEST_F(SmmCallTest, PayloadThatFindsNoBufferSendsNothing)
{
  // Only one descriptor after descriptor 0 is free: the message takes it.
  Fw().Smm().Descriptor(2).Type = EfiReservedMemoryType;
  Handler(EFI_SUCCESS, 4);
  UINT8 Payload[4] = {};
  UINT32 Size = 4;
  EXPECT_EQ(SmmCall(1, Payload, &Size), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Fw().Smm().Messages(), 0u);
  Fw().Smm().Descriptor(2).Type = kFree;
  ExpectRegionClean();
}

TEST_F(SmmCallTest, DescriptorZeroIsNeverLent)
{
  Fw().Smm().Descriptor(1).Type = EfiReservedMemoryType;
  Fw().Smm().Descriptor(2).Type = EfiReservedMemoryType;
  VOID *Buffer = nullptr;
  EXPECT_EQ(AcquireCommBuffer(&Buffer, 16), EFI_OUT_OF_RESOURCES);
  Handler(EFI_SUCCESS, 0);
  EXPECT_EQ(SmmCall(1, nullptr, nullptr), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Fw().Smm().Descriptor(0).Type, kFree);
  EXPECT_EQ(Fw().Smm().Descriptor(0).Attribute, 0u);
  EXPECT_EQ(Fw().Smm().Messages(), 0u);
}

TEST_F(SmmCallTest, LowerStepsBorrowRecycleAndScrub)
{
  VOID *Buffer = nullptr;
  ASSERT_EQ(AcquireCommBufferCopy(&Buffer, 5000, nullptr), EFI_OUT_OF_RESOURCES) << "larger than any descriptor";
  ASSERT_EQ(AcquireCommBuffer(&Buffer, 64), EFI_SUCCESS);
  EXPECT_EQ(reinterpret_cast<UINTN>(Buffer), Fw().Smm().Descriptor(1).PhysicalStart);
  EXPECT_EQ(Fw().Smm().Descriptor(1).Type, static_cast<UINT32>(EfiReservedMemoryType));
  EXPECT_EQ(Fw().Smm().Descriptor(1).Attribute, (64ull << 32) | 1);
  memset(Buffer, 0x77, 64);

  UINTN Size = 64;
  EXPECT_EQ(SmmCommunicateAndRecycle(Buffer, &Size), EFI_SUCCESS);
  EXPECT_EQ(Fw().Smm().Descriptor(1).Type, kFree) << "free again after the call";
  EXPECT_EQ(Fw().Smm().Descriptor(1).Attribute, (64ull << 32) | 1) << "still due for scrubbing";
  EXPECT_EQ(SmmCommunicateAndRecycle(Buffer, nullptr), EFI_INVALID_PARAMETER);

  ReleaseCommBuffers();
  ExpectRegionClean();
}

}  // namespace
