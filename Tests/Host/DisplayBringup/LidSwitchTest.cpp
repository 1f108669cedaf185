/** @file
  The UEFI lid switch's shared steps: a switch that waits for a display
  re-arms the timer it cancelled and hands the TPL back on every way out,
  and the kept picture never runs past a frame buffer and lands on the
  console, or on the new output when the console shows no frame buffer.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <vector>

#include "DisplayBringup.h"
#include "VideoBiosStandIn.h"

extern "C" {
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Protocol/EdidActive.h>
}

namespace {

using namespace DisplayTest;
using Zr::Host::FirmwareTest;
using Zr::Host::Fw;

/// A GOP in 1024 x 768 over a frame buffer of FrameBytes.
class GopStandIn {
public:
  explicit GopStandIn(UINTN FrameBytes) : mFrame(FrameBytes, 0x5A)
  {
    mInfo.HorizontalResolution = 1024;
    mInfo.VerticalResolution = 768;
    mMode.MaxMode = 1;
    mMode.Info = &mInfo;
    mMode.SizeOfInfo = sizeof(mInfo);
    mMode.FrameBufferBase = reinterpret_cast<UINTN>(mFrame.data());
    mMode.FrameBufferSize = mFrame.size();
    mGop.QueryMode = QueryMode;
    mGop.SetMode = SetMode;
    mGop.Mode = &mMode;
  }
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop() { return &mGop; }
  UINTN SetModes() const { return sSetModes; }
  const std::vector<UINT8> &Frame() const { return mFrame; }
  /// As a console spanning several outputs, or none yet, shows it.
  VOID HideFrameBuffer() { mMode.FrameBufferBase = 0; }

private:
  static EFI_STATUS EFIAPI QueryMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, UINT32, UINTN *Size,
                                     EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **Info)
  {
    *Size = sizeof(**Info);
    *Info = static_cast<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *>(AllocateCopyPool(sizeof(**Info), This->Mode->Info));
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *, UINT32)
  {
    sSetModes++;
    return EFI_SUCCESS;
  }
  static inline UINTN sSetModes = 0;
  std::vector<UINT8> mFrame;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION mInfo = {};
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE mMode = {};
  EFI_GRAPHICS_OUTPUT_PROTOCOL mGop = {};
};

class LidSwitchTest : public FirmwareTest {
protected:
  LidStandIn Lid;
  EFI_EDID_ACTIVE_PROTOCOL Active = {};
  EFI_DEVICE_PATH_PROTOCOL *PanelPath = nullptr;
  EFI_HANDLE Output = nullptr;

  /// The panel output: GOP, EDID Active and a path ending in the panel's _ADR.
  VOID InstallPanel(GopStandIn &Gop)
  {
    PanelPath = ConvertTextToDevicePath(u"PciRoot(0x0)/Pci(0x2,0x0)/AcpiAdr(0x80011400)"_c16);
    ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&Output, &gEfiDevicePathProtocolGuid, PanelPath,
                                                     &gEfiGraphicsOutputProtocolGuid, Gop.Gop(),
                                                     &gEfiEdidActiveProtocolGuid, &Active, nullptr),
              EFI_SUCCESS);
    gST->ConsoleOutHandle = Output;
  }

  void TearDown() override
  {
    if (Output != nullptr) {
      gBS->UninstallMultipleProtocolInterfaces(Output, &gEfiDevicePathProtocolGuid, PanelPath,
                                               &gEfiGraphicsOutputProtocolGuid, nullptr, nullptr);
    }
    if (PanelPath != nullptr) {
      FreePool(PanelPath);
    }
    if (Display::LidTimer() != nullptr) {
      gBS->CloseEvent(Display::LidTimer());
    }
    FirmwareTest::TearDown();
  }

  BOOLEAN Reported(UINT32 Value)
  {
    for (const auto &Code : Fw().StatusCodes()) {
      if (Code.Value == Value) {
        return TRUE;
      }
    }
    return FALSE;
  }
};

UINTN gTicks = 0;

extern "C" VOID EFIAPI CountTick(EFI_EVENT, VOID *)
{
  gTicks++;
}

/// Lid closes with no external display, the switch waits, the lid opens again.
VOID RunWaitingSwitch(LidSwitchTest &Test, LidStandIn &Lid, EFI_HANDLE Output)
{
  (void)Test;
  Display::StartLidTimer(CountTick, Output);
  Display::IntelLidClosed() = FALSE;
  Lid.OpenAfter(3);
  EFI_TPL Old = gBS->RaiseTPL(TPL_CALLBACK);
  Display::IntelUefiSwitchA(nullptr, Output);
  EXPECT_EQ(Fw().Tpl(), static_cast<EFI_TPL>(TPL_CALLBACK)) << "the tick's TPL is back";
  gBS->RestoreTPL(Old);
  gTicks = 0;
  Fw().Advance(120ull * 1000 * 1000);
  EXPECT_GE(gTicks, 2u) << "the cancelled timer runs again every 50 ms";
}

TEST_F(LidSwitchTest, WaitingSwitchRearmsItsTimerAndRestoresTheTpl)
{
  GopStandIn Gop(0x300000);
  InstallPanel(Gop);
  RunWaitingSwitch(*this, Lid, Output);
  EXPECT_TRUE(Reported(0xF0F0E001)) << "lid closed";
  EXPECT_TRUE(Reported(0xF0F0E006)) << "waiting for a display";
  EXPECT_TRUE(Reported(0xF0F0E007)) << "the lid opened";
  EXPECT_TRUE(Reported(0xF0F0E010)) << "timer re-armed";
  EXPECT_TRUE(Reported(0xF0F0EF00));
  EXPECT_GE(Gop.SetModes(), 1u) << "1024 x 768 set on the console";
}

TEST_F(LidSwitchTest, PictureNeverRunsPastASmallFrameBuffer)
{
  GopStandIn Gop(4096);  // far below 1024 x 768 x 4
  InstallPanel(Gop);
  RunWaitingSwitch(*this, Lid, Output);
  EXPECT_TRUE(Reported(0xF0F0EF00));
}

TEST_F(LidSwitchTest, OpeningOntoThePanelChangesNothing)
{
  GopStandIn Gop(0x300000);
  InstallPanel(Gop);
  Display::StartLidTimer(CountTick, Output);
  Display::IntelLidClosed() = TRUE;
  Lid.Set(TRUE);
  EFI_TPL Old = gBS->RaiseTPL(TPL_CALLBACK);
  Display::IntelUefiSwitchA(nullptr, Output);
  EXPECT_EQ(Fw().Tpl(), static_cast<EFI_TPL>(TPL_CALLBACK));
  gBS->RestoreTPL(Old);
  EXPECT_TRUE(Reported(0xF0F0E00B));
  EXPECT_FALSE(Reported(0xF0F0E00C)) << "no reconnect";
  EXPECT_EQ(Gop.SetModes(), 0u);
}

TEST_F(LidSwitchTest, KeptPictureLandsOnTheConsoleElseOnTheNewOutput)
{
  const std::vector<UINT8> Picture(0x300000, 0xC3);
  for (bool ConsoleHasFrameBuffer : {true, false}) {
    GopStandIn NewOutput(0x300000);
    GopStandIn Console(0x300000);
    if (!ConsoleHasFrameBuffer) {
      Console.HideFrameBuffer();
    }
    EFI_HANDLE ConsoleHandle = nullptr;
    ASSERT_EQ(gBS->InstallProtocolInterface(&ConsoleHandle, &gEfiGraphicsOutputProtocolGuid, EFI_NATIVE_INTERFACE,
                                            Console.Gop()),
              EFI_SUCCESS);
    gST->ConsoleOutHandle = ConsoleHandle;
    Display::ShowKeptPicture(NewOutput.Gop(), Picture.data());
    EXPECT_EQ(Console.Frame() == Picture, ConsoleHasFrameBuffer);
    EXPECT_EQ(NewOutput.Frame() == Picture, !ConsoleHasFrameBuffer);
    gBS->UninstallProtocolInterface(ConsoleHandle, &gEfiGraphicsOutputProtocolGuid, Console.Gop());
    gST->ConsoleOutHandle = nullptr;
  }
}

}  // namespace
