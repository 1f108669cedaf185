/** @file
  Texts of the AC-adapter prompt in the 15 languages of the system.
**/

#include "PowerPromptStrings.h"

extern "C" {
#include <Library/BaseMemoryLib.h>
}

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

constexpr UINT8 kBlockStringUcs2  = 0x14;  // EFI_HII_SIBT_STRING_UCS2
constexpr UINT8 kBlockEnd         = 0x00;  // EFI_HII_SIBT_END
constexpr UINT8 kPackageStrings   = 0x04;  // EFI_HII_PACKAGE_STRINGS
constexpr UINT8 kPackageEnd       = 0xDF;  // EFI_HII_PACKAGE_END
constexpr UINTN kStringHeaderFixed = 46;   // EFI_HII_STRING_PACKAGE_HDR without Language
constexpr UINT16 kLanguageNameId  = 1;

/// Appends bytes at a running offset, writing only what fits.
class PackageWriter {
public:
  explicit PackageWriter(Zr::MutableByteView Out) : mOut(Out) {}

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
  Zr::MutableByteView mOut;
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

VOID WriteStringPackage(PackageWriter &Writer, const LanguageTexts &Language)
{
  UINTN Start      = Writer.Offset();
  UINTN HeaderSize = kStringHeaderFixed + AsciiSize(Language.Code);
  Writer.U32(0);  // length and type, patched below
  Writer.U32(static_cast<UINT32>(HeaderSize));
  Writer.U32(static_cast<UINT32>(HeaderSize));  // StringInfoOffset
  for (UINTN Index = 0; Index < 16; Index++) {
    Writer.U16(0);  // LanguageWindow
  }
  Writer.U16(kLanguageNameId);
  Writer.Bytes(Language.Code, AsciiSize(Language.Code));
  for (const char16_t *Text : Language.Texts) {
    Writer.U8(kBlockStringUcs2);
    Writer.Ucs2(Text);
  }
  Writer.U8(kBlockEnd);
  Writer.PatchU32(Start, static_cast<UINT32>(Writer.Offset() - Start) | (static_cast<UINT32>(kPackageStrings) << 24));
}

} // namespace

UINTN BuildPowerPromptPackageList(CONST EFI_GUID &ListGuid, Zr::MutableByteView Out)
{
  PackageWriter Writer(Out);
  Writer.Bytes(&ListGuid, sizeof(EFI_GUID));
  Writer.U32(0);  // PackageLength, patched below
  for (const LanguageTexts &Language : kTexts) {
    WriteStringPackage(Writer, Language);
  }
  Writer.U32(4u | (static_cast<UINT32>(kPackageEnd) << 24));
  Writer.PatchU32(sizeof(EFI_GUID), static_cast<UINT32>(Writer.Offset()));
  return Writer.Offset();
}

} // namespace DevFw
