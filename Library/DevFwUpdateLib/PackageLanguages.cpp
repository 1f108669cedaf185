/** @file
  The languages of a string package, one by one: the updaters write a
  version or a controller name into a text of every language.
**/

#include "DevFwUpdateInternal.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Library/HiiLib.h>
}

extern "C" VOID EFIAPI ForEachPackageLanguage(EFI_HII_HANDLE Package, ZR_PACKAGE_LANGUAGE_VISITOR Visit, VOID *Context)
{
  if ((Package == nullptr) || (Visit == nullptr)) {
    return;
  }
  Zr::PoolPtr<CHAR8> Languages(HiiGetSupportedLanguages(Package));
  for (CHAR8 *Cursor = Languages.Get(); (Cursor != nullptr) && (*Cursor != '\0');) {
    UINTN Length = 0;
    while ((Cursor[Length] != '\0') && (Cursor[Length] != ';')) {
      Length++;
    }
    CHAR8 Code[16] = {};
    if (Length < sizeof Code) {
      CopyMem(Code, Cursor, Length);
      Visit(Package, Code, Context);
    }
    Cursor += Length + ((Cursor[Length] == ';') ? 1 : 0);
  }
}
