/** @file
  ASCII texts that may carry credentials (the settings' user name and
  password, and the download URL built from them): wiped before they are
  freed.
**/

#ifndef REIMAGE_AGENT_SECRET_TEXT_H_
#define REIMAGE_AGENT_SECRET_TEXT_H_

#include <Zr/Cxx.h>

extern "C" {
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
}

namespace Recovery {

/// An ASCII pool string that is wiped before it is freed.
class SecretText {
public:
  SecretText() = default;
  SecretText(const SecretText &) = delete;
  SecretText &operator=(const SecretText &) = delete;
  ~SecretText() { Reset(); }
  CHAR8 *Get() const { return mText; }
  CHAR8 **Slot()
  {
    Reset();
    return &mText;
  }
  VOID Reset()
  {
    if (mText != nullptr) {
      ZeroMem(mText, AsciiStrSize(mText));
      FreePool(mText);
      mText = nullptr;
    }
  }

private:
  CHAR8 *mText = nullptr;
};

/// Text (NULL reads as empty) as a new ASCII string in Out; a character
/// beyond 7 bits is refused.
inline EFI_STATUS NarrowText(CONST CHAR16 *Text, SecretText *Out)
{
  CONST CHAR16 *Source = (Text != nullptr) ? Text : u""_c16;
  UINTN Length = StrLen(Source);
  auto *Narrow = static_cast<CHAR8 *>(AllocateZeroPool(Length + 1));
  if (Narrow == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  for (UINTN Index = 0; Index < Length; Index++) {
    if (Source[Index] > 0x7F) {
      ZeroMem(Narrow, Length + 1);
      FreePool(Narrow);
      return EFI_INVALID_PARAMETER;
    }
    Narrow[Index] = static_cast<CHAR8>(Source[Index]);
  }
  *Out->Slot() = Narrow;
  return EFI_SUCCESS;
}

}  // namespace Recovery

#endif
