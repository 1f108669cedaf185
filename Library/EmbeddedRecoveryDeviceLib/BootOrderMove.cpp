/** @file
  Moving the embedded device's boot options behind the others.
**/

#include <Zr/Cxx.h>

extern "C" {
#include <Library/EmbeddedRecoveryDeviceLib.h>
}

namespace {

/// Takes the entry at From out of each parallel array and puts it at To
/// (From < To), moving the entries between one slot up.
template <typename T>
VOID RotateDown(T *Array, UINTN From, UINTN To)
{
  T Taken = Array[From];
  for (UINTN Index = From; Index < To; Index++) {
    Array[Index] = Array[Index + 1];
  }
  Array[To] = Taken;
}

/// Byte copies: the record is packed, so its UINT16 array is unaligned.
VOID CopyBytes(VOID *To, CONST VOID *From, UINTN Size)
{
  for (UINTN Index = 0; Index < Size; Index++) {
    static_cast<UINT8 *>(To)[Index] = static_cast<CONST UINT8 *>(From)[Index];
  }
}

}  // namespace

extern "C" BOOLEAN EFIAPI MoveFlaggedOptionsLast(ZR_BOOT_ORDER_RECORD *Record, CONST BOOLEAN *IsEmbedded)
{
  if ((Record == nullptr) || (IsEmbedded == nullptr) || (Record->OrderLocked != 0) || (Record->Count < 2)) {
    return FALSE;
  }
  UINTN Count = (Record->Count > ZR_BOOT_ORDER_MAX_ENTRIES) ? ZR_BOOT_ORDER_MAX_ENTRIES : Record->Count;
  BOOLEAN Flags[ZR_BOOT_ORDER_MAX_ENTRIES];
  UINT16 Numbers[ZR_BOOT_ORDER_MAX_ENTRIES];
  UINT8 Enabled[ZR_BOOT_ORDER_MAX_ENTRIES];
  for (UINTN Index = 0; Index < Count; Index++) {
    Flags[Index] = IsEmbedded[Index];
  }
  CopyBytes(Numbers, Record->OptionNumber, Count * sizeof(Numbers[0]));
  CopyBytes(Enabled, Record->OptionEnabled, Count * sizeof(Enabled[0]));
  BOOLEAN Changed = FALSE;
  for (UINTN Slot = Count - 1; Slot >= 1; Slot--) {
    if (Flags[Slot]) {
      continue;
    }
    UINTN Earlier = Slot;
    while ((Earlier > 0) && !Flags[Earlier - 1]) {
      Earlier--;
    }
    if (Earlier == 0) {
      break;  // nothing embedded before this slot
    }
    UINTN From = Earlier - 1;
    RotateDown(Numbers, From, Slot);
    RotateDown(Enabled, From, Slot);
    RotateDown(Flags, From, Slot);
    Changed = TRUE;
  }
  if (Changed) {
    CopyBytes(Record->OptionNumber, Numbers, Count * sizeof(Numbers[0]));
    CopyBytes(Record->OptionEnabled, Enabled, Count * sizeof(Enabled[0]));
  }
  return Changed;
}
