/** @file
  Texts of the AC-adapter prompt in the 15 languages of the system.
**/

#include "PowerPromptStrings.h"

#include <Zr/StringPackage.h>

namespace DevFw {

namespace {

struct LanguageTexts {
  const char *Code;
  const char16_t *Texts[5];  // ids 1 (language name) to 5
};

// clang-format off
constexpr LanguageTexts kTexts[] = {
  {"en-US", {u"English", u"OK",
             u"Firmware Update cannot proceed until AC adapter is plugged in or battery is at least 50% charged.",
             u"To update the firmware, please connect the AC Adapter.", u"Firmware Update"}},
  {"da-DA", {u"Dansk", u"OK",
             u"Firmwareopdateringen kan ikke fortsætte, før netadapteren er tilsluttet, eller batteriet er mindst 50 % opladet.",
             u"Tilslut netadapteren for at opdatere firmwaren.", u"Firmwareopdatering"}},
  {"de-DE", {u"Deutsch", u"OK",
             u"Das Firmware-Update kann erst fortgesetzt werden, wenn das Netzteil angeschlossen oder der Akku zu mindestens 50 % geladen ist.",
             u"Bitte schließen Sie zum Aktualisieren der Firmware das Netzteil an.", u"Firmware-Update"}},
  {"es-ES", {u"Español", u"Aceptar",
             u"La actualización del firmware no puede continuar hasta que se conecte el adaptador de CA o la batería tenga al menos un 50 % de carga.",
             u"Para actualizar el firmware, conecte el adaptador de CA.", u"Actualización del firmware"}},
  {"fi-FI", {u"Suomi", u"OK",
             u"Laiteohjelmiston päivitystä ei voi jatkaa, ennen kuin verkkolaite on kytketty tai akku on vähintään 50-prosenttisesti ladattu.",
             u"Kytke verkkolaite laiteohjelmiston päivittämistä varten.", u"Laiteohjelmiston päivitys"}},
  {"fr-FR", {u"Français", u"OK",
             u"La mise à jour du micrologiciel ne peut pas continuer tant que l'adaptateur secteur n'est pas branché ou que la batterie n'est pas chargée à au moins 50 %.",
             u"Pour mettre à jour le micrologiciel, branchez l'adaptateur secteur.", u"Mise à jour du micrologiciel"}},
  {"it-IT", {u"Italiano", u"OK",
             u"L'aggiornamento del firmware non può proseguire finché l'adattatore CA non è collegato o la batteria non è carica almeno al 50%.",
             u"Per aggiornare il firmware, collegare l'adattatore CA.", u"Aggiornamento firmware"}},
  {"ja-JA", {u"日本語", u"OK",
             u"AC アダプターを接続するか、バッテリーを 50% 以上充電するまで、ファームウェアの更新を続行できません。",
             u"ファームウェアを更新するには、AC アダプターを接続してください。", u"ファームウェアの更新"}},
  {"nl-BE", {u"Nederlands", u"OK",
             u"De firmware-update kan pas doorgaan als de netadapter is aangesloten of de accu voor minstens 50% is opgeladen.",
             u"Sluit de netadapter aan om de firmware bij te werken.", u"Firmware-update"}},
  {"no-NO", {u"Norsk", u"OK",
             u"Fastvareoppdateringen kan ikke fortsette før strømadapteren er koblet til eller batteriet er minst 50 % ladet.",
             u"Koble til strømadapteren for å oppdatere fastvaren.", u"Fastvareoppdatering"}},
  {"pt-PT", {u"Português", u"OK",
             u"A atualização do firmware não pode continuar até o transformador CA estar ligado ou a bateria ter pelo menos 50% de carga.",
             u"Para atualizar o firmware, ligue o transformador CA.", u"Atualização do firmware"}},
  {"sv-SV", {u"Svenska", u"OK",
             u"Uppdateringen av den inbyggda programvaran kan inte fortsätta förrän nätadaptern är ansluten eller batteriet är laddat till minst 50 %.",
             u"Anslut nätadaptern för att uppdatera den inbyggda programvaran.", u"Uppdatering av inbyggd programvara"}},
  {"zh-CN", {u"简体中文", u"确定",
             u"在连接交流电源适配器或电池电量至少达到 50% 之前，无法继续进行固件更新。",
             u"要更新固件，请连接交流电源适配器。", u"固件更新"}},
  {"zh-TW", {u"繁體中文", u"確定",
             u"在連接交流電源變壓器或電池電量至少達到 50% 之前，無法繼續進行韌體更新。",
             u"若要更新韌體，請連接交流電源變壓器。", u"韌體更新"}},
  {"ru-RU", {u"Русский", u"ОК",
             u"Обновление микропрограммы невозможно, пока не подключен адаптер питания или заряд батареи не достигнет 50 %.",
             u"Для обновления микропрограммы подключите адаптер питания.", u"Обновление микропрограммы"}},
};
// clang-format on

/// The table as the package builder takes it.
struct PromptLanguages {
  Zr::PackageLanguage Rows[Zr::CountOf(kTexts)];
  constexpr PromptLanguages() : Rows()
  {
    for (UINTN Index = 0; Index < Zr::CountOf(kTexts); Index++) {
      Rows[Index] = {kTexts[Index].Code, Zr::Span<const char16_t *const>(kTexts[Index].Texts)};
    }
  }
};

constexpr PromptLanguages kLanguages;

}  // namespace

UINTN BuildPowerPromptPackageList(CONST EFI_GUID &ListGuid, Zr::MutableByteView Out)
{
  return Zr::BuildStringPackageList(ListGuid, Zr::Span<const Zr::PackageLanguage>(kLanguages.Rows), Out);
}

}  // namespace DevFw
