/** @file
  The error signal shared by the PEI and DXE builds: an LED code in the
  embedded controller and a pattern of long and short beeps on the PC
  speaker.
**/

#ifndef ZR_ERROR_SIGNAL_LIB_H_
#define ZR_ERROR_SIGNAL_LIB_H_

#include <Uefi.h>

#define ZR_POST_CODE_PORT         0x80
#define ZR_ERROR_SIGNAL_POST_CODE 0x22

/// EC RAM register the EC firmware shows on its LEDs: Major << 4 | Minor
/// while a pattern plays, 0xFF afterwards, 0 after the clearing call.
#define ZR_EC_ERROR_CODE_REGISTER 0xF0
#define ZR_EC_ERROR_CODE_DONE     0xFF

/// EC RAM register whose bit 3 the known boards set for the error signal,
/// in PEI before each signal and in DXE once at start-up.
#define ZR_EC_BOARD_CONTROL_REGISTER 0xD8
#define ZR_EC_ERROR_SIGNAL_ARMED     BIT3

/// PIT and speaker gate.
#define ZR_PIT_COUNTER1_PORT          0x41
#define ZR_PIT_COUNTER2_PORT          0x42
#define ZR_PIT_CONTROL_PORT           0x43
#define ZR_PIT_COUNTER1_MODE2_LSB     0x54
#define ZR_PIT_COUNTER1_COUNT         0x12
#define ZR_PIT_COUNTER2_MODE3_LSB_MSB 0xB6
#define ZR_SPEAKER_GATE_PORT          0x61
#define ZR_SPEAKER_GATE_BITS          (BIT0 | BIT1)

/// Notes of the pattern: A of octave 1 (440 Hz) long, C of octave 3 short.
#define ZR_LONG_BEEP_NOTE    5
#define ZR_LONG_BEEP_OCTAVE  1
#define ZR_SHORT_BEEP_NOTE   0
#define ZR_SHORT_BEEP_OCTAVE 3

#define ZR_ERROR_PATTERN_CYCLES 5
#define ZR_LONG_BEEP_US         600000u
#define ZR_CYCLE_GAP_US         400000u
#define ZR_SHORT_BEEP_US        200000u
#define ZR_CYCLE_END_US         2000000u

#ifdef __cplusplus
extern "C" {
#endif

/// The PIT divisor of a note (0 C .. 7 the next C) in an octave.
UINT16 EFIAPI NoteDivisor(UINT8 Note, UINT8 Octave);

/// Starts a continuous tone; silent while PcdBeepEnable is FALSE.
VOID EFIAPI PlayTone(UINT8 Note, UINT8 Octave);

/// Silences the speaker (only while PcdBeepEnable is TRUE).
VOID EFIAPI StopTone(VOID);

/// (0, 0) clears the LED code; one zero does nothing; otherwise shows the
/// code and plays five cycles of Major long and Minor short beeps.
VOID EFIAPI PlayErrorPattern(UINT32 Major, UINT32 Minor);

#ifdef __cplusplus
}
#endif

#endif
