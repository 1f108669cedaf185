/** @file
  Buffer helpers, pool into empty pointers, protocol notifications and the
  cached platform feature protocol.
**/

#include <FakeFirmware/FakeFirmware.h>

extern "C" {
#include <Library/ZrCommonLib.h>
#include <Protocol/PlatformFeature.h>

EFI_STATUS EFIAPI ZrCommonLibConstructor(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
}

namespace {

using Zr::Host::FirmwareTest;

class MemoryTest : public FirmwareTest {};

TEST_F(MemoryTest, BuffersEqualFollowsItsRulesInOrder)
{
  const UINT8 A[] = {1, 2, 3, 4};
  const UINT8 SameAsA[] = {1, 2, 3, 4};
  const UINT8 Other[] = {1, 2, 9, 4};
  struct Case {
    const VOID *A;
    UINTN SizeA;
    const VOID *B;
    UINTN SizeB;
    BOOLEAN Equal;
  };
  const Case Cases[] = {
    {nullptr, 5, nullptr, 7, TRUE},  // both NULL, whatever the sizes
    {A, 4, nullptr, 4, FALSE},      {nullptr, 4, A, 4, FALSE},
    {A, 3, SameAsA, 4, FALSE},  // sizes differ
    {A, 0, Other, 0, TRUE},     // nothing to compare
    {A, 4, SameAsA, 4, TRUE},       {A, 4, Other, 4, FALSE},
    {A, 2, Other, 2, TRUE},  // the bytes that differ lie beyond the size
  };
  for (const Case &Each : Cases) {
    EXPECT_EQ(BuffersEqual(Each.A, Each.SizeA, Each.B, Each.SizeB), Each.Equal)
      << "sizes " << Each.SizeA << " and " << Each.SizeB;
  }
}

TEST_F(MemoryTest, CopyMemBoundedCopiesTheSmallerSize)
{
  const UINT8 Source[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  UINT8 Dest[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  CopyMemBounded(Dest, 4, Source, sizeof(Source));
  EXPECT_THAT(Dest, ::testing::ElementsAre(1, 2, 3, 4, 0xEE, 0xEE));

  UINT8 Longer[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  CopyMemBounded(Longer, sizeof(Longer), Source, 2);
  EXPECT_THAT(Longer, ::testing::ElementsAre(1, 2, 0xEE, 0xEE, 0xEE, 0xEE)) << "the rest stays as it was";

  CopyMemBounded(Longer, sizeof(Longer), nullptr, 2);
  CopyMemBounded(Longer, 0, Source, 2);
  CopyMemBounded(Longer, sizeof(Longer), Source + 5, 0);
  EXPECT_THAT(Longer, ::testing::ElementsAre(1, 2, 0xEE, 0xEE, 0xEE, 0xEE));
}

TEST_F(MemoryTest, CopyMemReversedNeedsEqualSizes)
{
  const UINT8 Odd[] = {1, 2, 3};
  UINT8 Out[3] = {};
  EXPECT_EQ(CopyMemReversed(Out, 3, Odd, 3), EFI_SUCCESS);
  EXPECT_THAT(Out, ::testing::ElementsAre(3, 2, 1));

  const UINT8 Even[] = {1, 2, 3, 4};
  UINT8 Four[4] = {};
  EXPECT_EQ(CopyMemReversed(Four, 4, Even, 4), EFI_SUCCESS);
  EXPECT_THAT(Four, ::testing::ElementsAre(4, 3, 2, 1));

  UINT8 Kept[4] = {9, 9, 9, 9};
  EXPECT_EQ(CopyMemReversed(Kept, 4, Odd, 3), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(CopyMemReversed(Kept, 4, nullptr, 4), EFI_INVALID_PARAMETER);
  EXPECT_EQ(CopyMemReversed(Kept, 0, Even, 0), EFI_INVALID_PARAMETER);
  EXPECT_THAT(Kept, ::testing::ElementsAre(9, 9, 9, 9));
}

TEST_F(MemoryTest, AllocateZeroPoolIntoFillsOnlyAnEmptyPointer)
{
  VOID *Buffer = nullptr;
  ASSERT_EQ(AllocateZeroPoolInto(&Buffer, 24), EFI_SUCCESS);
  ASSERT_TRUE(Fw().IsPool(Buffer));
  EXPECT_EQ(Fw().Block(Buffer)->Type, EfiBootServicesData);
  // Fresh pool of the fake is never zero by itself.
  EXPECT_THAT(std::vector<UINT8>(static_cast<UINT8 *>(Buffer), static_cast<UINT8 *>(Buffer) + 24), ::testing::Each(0));

  VOID *Held = Buffer;
  EXPECT_EQ(AllocateZeroPoolInto(&Buffer, 8), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Buffer, Held) << "an occupied pointer is never overwritten";
  EXPECT_EQ(Fw().OutstandingAllocations(), 1u);

  FreeAndNull(&Buffer);
  EXPECT_EQ(Buffer, nullptr);
  FreeAndNull(&Buffer);  // a second call frees nothing (the fake fails a double free)
  FreeAndNull(nullptr);

  EXPECT_EQ(AllocateZeroPoolInto(&Buffer, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(AllocateZeroPoolInto(nullptr, 8), EFI_INVALID_PARAMETER);
  Fw().FailAllocation(1);
  EXPECT_EQ(AllocateZeroPoolInto(&Buffer, 8), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Buffer, nullptr);
}

TEST_F(MemoryTest, AllocateRuntimeZeroPoolIntoUsesRuntimePool)
{
  VOID *Buffer = nullptr;
  ASSERT_EQ(AllocateRuntimeZeroPoolInto(&Buffer, 16), EFI_SUCCESS);
  EXPECT_EQ(Fw().Block(Buffer)->Type, EfiRuntimeServicesData);
  EXPECT_EQ(*static_cast<UINT8 *>(Buffer), 0);
  FreeAndNull(&Buffer);
}

//
// Protocol notifications.
//

EFI_GUID gWatchedProtocol = {0x1B5E2E3A, 0x8D61, 0x4C7B, {0x9E, 0x21, 0x5A, 0x77, 0x60, 0x14, 0x3D, 0xC2}};

struct Observed {
  UINTN Calls = 0;
  EFI_TPL Tpl = 0;
  VOID *Context = nullptr;
};
Observed gObserved;

VOID EFIAPI OnWatched(EFI_EVENT, VOID *Context)
{
  gObserved.Calls++;
  gObserved.Tpl = Zr::Host::Fw().Tpl();
  gObserved.Context = Context;
}

TEST_F(MemoryTest, NotificationFiresOnlyForLaterInstalls)
{
  UINT32 First = 1;
  UINT32 Second = 2;
  Fw().Install(gWatchedProtocol, &First);

  VOID *Registration = nullptr;
  ASSERT_EQ(RegisterProtocolNotifyHandler(&gWatchedProtocol, TPL_CALLBACK, OnWatched, &Second, &Registration),
            EFI_SUCCESS);
  gBS->RestoreTPL(gBS->RaiseTPL(TPL_NOTIFY));  // any pending notification would run here
  EXPECT_EQ(gObserved.Calls, 0u) << "the instance installed before does not notify";

  Fw().Install(gWatchedProtocol, &Second);
  EXPECT_EQ(gObserved.Calls, 1u);
  EXPECT_EQ(gObserved.Tpl, static_cast<EFI_TPL>(TPL_CALLBACK));
  EXPECT_EQ(gObserved.Context, &Second);

  // The registration hands out the new instance only.
  VOID *Interface = nullptr;
  EXPECT_EQ(gBS->LocateProtocol(&gWatchedProtocol, Registration, &Interface), EFI_SUCCESS);
  EXPECT_EQ(Interface, &Second);
  EXPECT_EQ(gBS->LocateProtocol(&gWatchedProtocol, Registration, &Interface), EFI_NOT_FOUND);
}

TEST_F(MemoryTest, NotificationWithoutRegistrationWordStillRegisters)
{
  ASSERT_EQ(RegisterProtocolNotifyHandler(&gWatchedProtocol, TPL_NOTIFY, OnWatched, nullptr, nullptr), EFI_SUCCESS);
  UINT32 Instance = 0;
  Fw().Install(gWatchedProtocol, &Instance);
  EXPECT_EQ(gObserved.Calls, 1u);
}

TEST_F(MemoryTest, FailedCreateEventIsReturnedAndNothingIsRegistered)
{
  Fw().Fail({"CreateEvent", EFI_OUT_OF_RESOURCES});
  VOID *Registration = nullptr;
  EXPECT_EQ(RegisterProtocolNotifyHandler(&gWatchedProtocol, TPL_CALLBACK, OnWatched, nullptr, &Registration),
            EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Fw().CallCount("RegisterProtocolNotify"), 0u);
}

TEST_F(MemoryTest, FailedRegistrationIsReturnedAndItsEventClosed)
{
  UINTN Events = Fw().EventCount();
  Fw().Fail({"RegisterProtocolNotify", EFI_OUT_OF_RESOURCES});
  EXPECT_EQ(RegisterProtocolNotifyHandler(&gWatchedProtocol, TPL_CALLBACK, OnWatched, nullptr, nullptr),
            EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Fw().EventCount(), Events);
}

//
// The cached platform feature protocol.
//

constexpr UINTN kMeUpdateFeature = 2;

TEST_F(MemoryTest, PlatformFeatureIsCachedOnceItIsInstalled)
{
  CachePlatformFeatureProtocol(nullptr, gEfiCallerBaseName);
  EXPECT_FALSE(IsPlatformFeatureSupported(kMeUpdateFeature)) << "absent: no feature";
  EXPECT_EQ(Fw().CallCount("RegisterProtocolNotify", Zr::Host::GuidText(gZrPlatformFeatureProtocolGuid)), 1u);

  // The notification finds it, caches it and registers nothing more.
  Fw().Platform().InstallPlatformFeature({kMeUpdateFeature});
  EXPECT_TRUE(IsPlatformFeatureSupported(kMeUpdateFeature));
  EXPECT_FALSE(IsPlatformFeatureSupported(3));
  EXPECT_THAT(Fw().Platform().FeatureQueries(), ::testing::ElementsAre(kMeUpdateFeature, 3u));
  EXPECT_EQ(Fw().CallCount("RegisterProtocolNotify"), 1u);
}

TEST_F(MemoryTest, PlatformFeatureAlreadyInstalledIsCachedAtOnce)
{
  Fw().Platform().InstallPlatformFeature({kMeUpdateFeature});
  EXPECT_EQ(ZrCommonLibConstructor(Fw().ImageHandle(), gST), EFI_SUCCESS);
  EXPECT_TRUE(IsPlatformFeatureSupported(kMeUpdateFeature));
  EXPECT_EQ(Fw().CallCount("RegisterProtocolNotify"), 0u);
}

}  // namespace
