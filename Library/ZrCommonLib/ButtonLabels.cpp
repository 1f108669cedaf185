/** @file
  The button-label string package, built from a constant table so that every
  carrier of the library has its own copy with fixed string ids.
**/

#include "ButtonLabels.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
}

namespace Zr {
namespace {

struct LanguageLabels {
  const char *Code;
  const char16_t *Texts[8];  // in string-id order from STR_BUTTON_LANGUAGE
};

// clang-format off
constexpr LanguageLabels kLabels[] = {
  {"en-US", {u"English",    u"Ok",       u"Cancel",    u"Yes",  u"No",    u"Retry",            u"Abort",       u"Continue"}},
  {"da-DA", {u"Dansk",      u"OK",       u"Annuller",  u"Ja",   u"Nej",   u"Prøv igen",        u"Afbryd",      u"Fortsæt"}},
  {"de-DE", {u"Deutsch",    u"OK",       u"Abbrechen", u"Ja",   u"Nein",  u"Wiederholen",      u"Abbruch",     u"Weiter"}},
  {"es-ES", {u"Español",    u"Aceptar",  u"Cancelar",  u"Sí",   u"No",    u"Reintentar",       u"Anular",      u"Continuar"}},
  {"fi-FI", {u"Suomi",      u"OK",       u"Peruuta",   u"Kyllä", u"Ei",   u"Yritä uudelleen",  u"Keskeytä",    u"Jatka"}},
  {"fr-FR", {u"Français",   u"OK",       u"Annuler",   u"Oui",  u"Non",   u"Réessayer",        u"Abandonner",  u"Continuer"}},
  {"it-IT", {u"Italiano",   u"OK",       u"Annulla",   u"Sì",   u"No",    u"Riprova",          u"Interrompi",  u"Continua"}},
  {"ja-JA", {u"日本語",      u"OK",       u"キャンセル", u"はい", u"いいえ", u"再試行",           u"中止",        u"続行"}},
  {"nl-BE", {u"Nederlands", u"OK",       u"Annuleren", u"Ja",   u"Nee",   u"Opnieuw",          u"Afbreken",    u"Doorgaan"}},
  {"no-NO", {u"Norsk",      u"OK",       u"Avbryt",    u"Ja",   u"Nei",   u"Prøv igjen",       u"Avslutt",     u"Fortsett"}},
  {"pt-PT", {u"Português",  u"OK",       u"Cancelar",  u"Sim",  u"Não",   u"Tentar novamente", u"Abortar",     u"Continuar"}},
  {"sv-SV", {u"Svenska",    u"OK",       u"Avbryt",    u"Ja",   u"Nej",   u"Försök igen",      u"Avsluta",     u"Fortsätt"}},
  {"zh-CN", {u"简体中文",    u"确定",      u"取消",       u"是",   u"否",    u"重试",              u"中止",        u"继续"}},
  {"zh-TW", {u"繁體中文",    u"確定",      u"取消",       u"是",   u"否",    u"重試",              u"中止",        u"繼續"}},
  {"ru-RU", {u"Русский",    u"ОК",       u"Отмена",    u"Да",   u"Нет",   u"Повторить",        u"Прервать",    u"Продолжить"}},
};
// clang-format on

constexpr UINT8 kBlockStringUcs2 = 0x14;  // EFI_HII_SIBT_STRING_UCS2
constexpr UINT8 kBlockEnd = 0x00;         // EFI_HII_SIBT_END
constexpr UINT8 kPackageStrings = 0x04;   // EFI_HII_PACKAGE_STRINGS
constexpr UINT8 kPackageEnd = 0xDF;       // EFI_HII_PACKAGE_END
constexpr UINTN kListHeaderSize = 20;     // EFI_HII_PACKAGE_LIST_HEADER
constexpr UINTN kStringHeaderFixed = 46;  // EFI_HII_STRING_PACKAGE_HDR without Language

/// Appends bytes at a running offset, writing only what fits.
class PackageWriter {
public:
  explicit PackageWriter(MutableByteView Out) : mOut(Out) {}

  UINTN Offset() const { return mOffset; }
  VOID Bytes(const VOID *Data, UINTN Size)
  {
    if (mOut.Holds(mOffset, Size)) {
      CopyMem(mOut.Data() + mOffset, Data, Size);
    }
    mOffset += Size;
  }
  VOID U8(UINT8 Value) { Bytes(&Value, 1); }
  VOID U16(UINT16 Value) { Bytes(&Value, 2); }
  VOID U32(UINT32 Value) { Bytes(&Value, 4); }
  VOID PatchU32(UINTN At, UINT32 Value)
  {
    if (mOut.Holds(At, 4)) {
      CopyMem(mOut.Data() + At, &Value, 4);
    }
  }
  VOID Ucs2(const char16_t *Text)
  {
    do {
      U16(static_cast<UINT16>(*Text));
    } while (*Text++ != 0);
  }

private:
  MutableByteView mOut;
  UINTN mOffset = 0;
};

UINTN AsciiSize(const char *Text)
{
  UINTN Size = 1;
  while (*Text++ != 0) {
    Size++;
  }
  return Size;
}

VOID WriteStringPackage(PackageWriter &Writer, const LanguageLabels &Language)
{
  UINTN Start = Writer.Offset();
  UINTN HeaderSize = kStringHeaderFixed + AsciiSize(Language.Code);
  Writer.U32(0);  // length and type, patched below
  Writer.U32(static_cast<UINT32>(HeaderSize));
  Writer.U32(static_cast<UINT32>(HeaderSize));  // StringInfoOffset
  for (UINTN Index = 0; Index < 16; Index++) {
    Writer.U16(0);  // LanguageWindow
  }
  Writer.U16(STR_BUTTON_LANGUAGE);
  Writer.Bytes(Language.Code, AsciiSize(Language.Code));
  for (const char16_t *Text : Language.Texts) {
    Writer.U8(kBlockStringUcs2);
    Writer.Ucs2(Text);
  }
  Writer.U8(kBlockEnd);
  UINTN Length = Writer.Offset() - Start;
  Writer.PatchU32(Start, static_cast<UINT32>(Length) | (static_cast<UINT32>(kPackageStrings) << 24));
}

} // namespace

UINTN BuildButtonLabelPackageList(const EFI_GUID &ListGuid, MutableByteView Out)
{
  PackageWriter Writer(Out);
  Writer.Bytes(&ListGuid, sizeof(EFI_GUID));
  Writer.U32(0);  // PackageLength, patched below
  for (const LanguageLabels &Language : kLabels) {
    WriteStringPackage(Writer, Language);
  }
  Writer.U32(4 | (static_cast<UINT32>(kPackageEnd) << 24));
  Writer.PatchU32(sizeof(EFI_GUID), static_cast<UINT32>(Writer.Offset()));
  static_assert(kListHeaderSize == sizeof(EFI_GUID) + 4, "package list header");
  return Writer.Offset();
}

} // namespace Zr
