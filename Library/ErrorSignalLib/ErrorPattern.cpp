/** @file
  LED code and beep pattern of the error signal. The pattern's timing does
  not depend on whether the speaker may sound, so the LED code is shown for
  the same time either way.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/EcRamAccessLib.h>
#include <Library/ErrorSignalLib.h>
#include <Library/IoLib.h>
#include <Library/PcdLib.h>
#include <Library/TimerLib.h>
}

namespace {

/// Divisors of the 1,193,182 Hz PIT clock: C, D, E, F, G, A, B and the next C
/// of the fourth octave.
constexpr UINT16 kNoteDivisors[8] = {4561, 4063, 3620, 3417, 3044, 2712, 2416, 2280};

BOOLEAN BeepEnabled()
{
  return PcdGetBool(PcdBeepEnable);
}

VOID Beep(UINT8 Note, UINT8 Octave, UINT32 Microseconds)
{
  PlayTone(Note, Octave);
  MicroSecondDelay(Microseconds);
  StopTone();
  MicroSecondDelay(Microseconds);
}

}  // namespace

extern "C" UINT16 EFIAPI NoteDivisor(UINT8 Note, UINT8 Octave)
{
  UINT16 Divisor = kNoteDivisors[Note & 7];
  if (Octave == 0) {
    return static_cast<UINT16>(Divisor << 1);
  }
  return static_cast<UINT16>(Divisor >> (Octave - 1));
}

extern "C" VOID EFIAPI PlayTone(UINT8 Note, UINT8 Octave)
{
  if (!BeepEnabled()) {
    return;
  }
  UINT16 Divisor = NoteDivisor(Note, Octave);
  IoWrite8(ZR_PIT_CONTROL_PORT, ZR_PIT_COUNTER1_MODE2_LSB);
  IoWrite8(ZR_PIT_COUNTER1_PORT, ZR_PIT_COUNTER1_COUNT);
  IoWrite8(ZR_PIT_CONTROL_PORT, ZR_PIT_COUNTER2_MODE3_LSB_MSB);
  IoWrite8(ZR_PIT_COUNTER2_PORT, static_cast<UINT8>(Divisor & 0xFF));
  IoWrite8(ZR_PIT_COUNTER2_PORT, static_cast<UINT8>(Divisor >> 8));
  IoOr8(ZR_SPEAKER_GATE_PORT, ZR_SPEAKER_GATE_BITS);
}

extern "C" VOID EFIAPI StopTone(VOID)
{
  if (BeepEnabled()) {
    IoAnd8(ZR_SPEAKER_GATE_PORT, static_cast<UINT8>(~ZR_SPEAKER_GATE_BITS));
  }
}

extern "C" VOID EFIAPI PlayErrorPattern(UINT32 Major, UINT32 Minor)
{
  if ((Major == 0) && (Minor == 0)) {
    EcWriteRamByte(ZR_EC_ERROR_CODE_REGISTER, 0);
    return;
  }
  if ((Major == 0) || (Minor == 0)) {
    return;
  }
  // An EC that does not answer loses the LED code, never the beeps.
  EcWriteRamByte(ZR_EC_ERROR_CODE_REGISTER, static_cast<UINT8>((Minor & 0x0F) | (Major << 4)));
  for (UINT32 Cycle = 0; Cycle < ZR_ERROR_PATTERN_CYCLES; Cycle++) {
    for (UINT32 Long = 0; Long < Major; Long++) {
      Beep(ZR_LONG_BEEP_NOTE, ZR_LONG_BEEP_OCTAVE, ZR_LONG_BEEP_US);
    }
    MicroSecondDelay(ZR_CYCLE_GAP_US);
    for (UINT32 Short = 0; Short < Minor; Short++) {
      Beep(ZR_SHORT_BEEP_NOTE, ZR_SHORT_BEEP_OCTAVE, ZR_SHORT_BEEP_US);
    }
    MicroSecondDelay(ZR_CYCLE_END_US);
  }
  EcWriteRamByte(ZR_EC_ERROR_CODE_REGISTER, ZR_EC_ERROR_CODE_DONE);
}
