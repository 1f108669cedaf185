/** @file
  A video-BIOS stand-in for the graphics driver's INT 10h paths: a Legacy
  BIOS protocol whose Int86 records each call and answers from a script,
  and the EC lid register.
**/

#ifndef DISPLAY_BRINGUP_TEST_VIDEO_BIOS_STAND_IN_H_
#define DISPLAY_BRINGUP_TEST_VIDEO_BIOS_STAND_IN_H_

#include <FakeFirmware/FakeFirmware.h>

#include <functional>
#include <vector>

extern "C" {
#include <Protocol/CsmLegacyBios.h>
#include <Protocol/EcRegister.h>
}

namespace DisplayTest {

struct VideoCall {
  UINT16 Ax, Bx, Cx, Dx, Es, Di;
};

class VideoBiosStandIn {
public:
  /// Answer(Regs) fills the result registers and returns the carry flag.
  std::function<BOOLEAN(ZR_LEGACY_REGISTER_SET &)> Answer = [](ZR_LEGACY_REGISTER_SET &) { return FALSE; };
  std::vector<VideoCall> Calls;

  VideoBiosStandIn()
  {
    sCurrent = this;
    mProtocol.Int86 = Int86;
    EFI_HANDLE Handle = nullptr;
    gBS->InstallProtocolInterface(&Handle, &gZrLegacyBiosProtocolGuid, EFI_NATIVE_INTERFACE, &mProtocol);
  }

  ZR_LEGACY_BIOS_PROTOCOL *Protocol() { return &mProtocol; }

  /// Calls with the given AX (and BX when not 0xFFFF).
  size_t CountOf(UINT16 Ax, UINT16 Bx = 0xFFFF) const
  {
    size_t Count = 0;
    for (const VideoCall &Call : Calls) {
      Count += (Call.Ax == Ax) && ((Bx == 0xFFFF) || (Call.Bx == Bx));
    }
    return Count;
  }

private:
  static BOOLEAN EFIAPI Int86(ZR_LEGACY_BIOS_PROTOCOL *, UINT8 Vector, ZR_LEGACY_REGISTER_SET *Regs)
  {
    EXPECT_EQ(Vector, 0x10);
    sCurrent->Calls.push_back({Regs->X.AX, Regs->X.BX, Regs->X.CX, Regs->X.DX, Regs->X.ES, Regs->X.DI});
    return sCurrent->Answer(*Regs);
  }

  static inline VideoBiosStandIn *sCurrent = nullptr;
  ZR_LEGACY_BIOS_PROTOCOL mProtocol = {};
};

/// The EC's lid register 0x0A (bit 7 set = open).
class LidStandIn {
public:
  LidStandIn()
  {
    sCurrent = this;
    mProtocol.ReadEcRegister = Read;
    EFI_HANDLE Handle = nullptr;
    gBS->InstallProtocolInterface(&Handle, &gZrEcRegisterProtocolGuid, EFI_NATIVE_INTERFACE, &mProtocol);
  }
  VOID Set(BOOLEAN Open) { mValue = Open ? ZR_EC_LID_OPEN_BIT : 0; }
  /// Reads closed until Reads reaches Count, open afterwards.
  VOID OpenAfter(UINTN Count) { mOpenAfter = Count; }
  UINTN Reads = 0;

private:
  static EFI_STATUS EFIAPI Read(UINT8 Register, UINT8 *Value)
  {
    EXPECT_EQ(Register, ZR_EC_LID_REGISTER);
    sCurrent->Reads++;
    *Value = (sCurrent->mOpenAfter != 0) ? ((sCurrent->Reads > sCurrent->mOpenAfter) ? ZR_EC_LID_OPEN_BIT : 0)
                                         : sCurrent->mValue;
    return EFI_SUCCESS;
  }
  static inline LidStandIn *sCurrent = nullptr;
  UINT8 mValue = ZR_EC_LID_OPEN_BIT;
  UINTN mOpenAfter = 0;
  ZR_EC_REGISTER_PROTOCOL mProtocol = {};
};

}  // namespace DisplayTest

#endif
