/** @file
  The button-label string package, built from a constant table so that every
  carrier of the library has its own copy with fixed string ids.
**/

#include "ButtonLabels.h"

#include <Zr/StringPackage.h>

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

/// The table as the package builder takes it.
struct LabelLanguages {
  PackageLanguage Rows[CountOf(kLabels)];
  constexpr LabelLanguages() : Rows()
  {
    for (UINTN Index = 0; Index < CountOf(kLabels); Index++) {
      Rows[Index] = {kLabels[Index].Code, Span<const char16_t *const>(kLabels[Index].Texts)};
    }
  }
};

constexpr LabelLanguages kLanguages;

}  // namespace

UINTN BuildButtonLabelPackageList(const EFI_GUID &ListGuid, MutableByteView Out)
{
  return BuildStringPackageList(ListGuid, Span<const PackageLanguage>(kLanguages.Rows), Out);
}

}  // namespace Zr
