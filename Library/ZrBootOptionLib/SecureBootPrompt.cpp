/** @file
  The message shown when Secure Boot refused the selected image.
**/

#include <Zr/StringPackage.h>
#include "Variables.h"
#include <Zr/Scopes.h>

extern "C" {
#include <Guid/GlobalVariable.h>
#include <Library/HiiLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiHiiServicesLib.h>
#include <Library/ZrBootOptionLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/ConfirmDialog.h>
}

namespace {

enum SecureBootPromptId : EFI_STRING_ID {
  STR_SECURE_BOOT_TITLE = 2,
  STR_SECURE_BOOT_NOT_AUTHENTICATED = 6,
  STR_SECURE_BOOT_PRESS_ENTER = 7,
};

struct PromptTexts {
  const char *Code;
  const char16_t *Texts[7];  // string ids 1..7; 3 to 5 are unused
};

// clang-format off
constexpr PromptTexts kPromptTexts[] = {
  {"en-US", {u"English", u"Secure boot", nullptr, nullptr, nullptr,
             u"Selected boot image did not authenticate.",
             u"Please press enter to attempt boot to next device."}},
  {"da-DA", {u"Dansk", u"Sikker start", nullptr, nullptr, nullptr,
             u"Det valgte startbillede kunne ikke godkendes.",
             u"Tryk på Enter for at forsøge start fra den næste enhed."}},
  {"de-DE", {u"Deutsch", u"Sicherer Start", nullptr, nullptr, nullptr,
             u"Das ausgewählte Startabbild wurde nicht authentifiziert.",
             u"Drücken Sie die Eingabetaste, um vom nächsten Gerät zu starten."}},
  {"es-ES", {u"Español", u"Arranque seguro", nullptr, nullptr, nullptr,
             u"La imagen de arranque seleccionada no se ha autenticado.",
             u"Pulse Intro para intentar arrancar desde el siguiente dispositivo."}},
  {"fi-FI", {u"Suomi", u"Suojattu käynnistys", nullptr, nullptr, nullptr,
             u"Valittua käynnistyskuvaa ei voitu todentaa.",
             u"Yritä käynnistystä seuraavasta laitteesta painamalla Enter."}},
  {"fr-FR", {u"Français", u"Démarrage sécurisé", nullptr, nullptr, nullptr,
             u"L'image de démarrage sélectionnée n'a pas été authentifiée.",
             u"Appuyez sur Entrée pour tenter de démarrer sur le périphérique suivant."}},
  {"it-IT", {u"Italiano", u"Avvio protetto", nullptr, nullptr, nullptr,
             u"L'immagine di avvio selezionata non è stata autenticata.",
             u"Premere Invio per tentare l'avvio dal dispositivo successivo."}},
  {"ja-JA", {u"日本語", u"セキュア ブート", nullptr, nullptr, nullptr,
             u"選択したブート イメージは認証されませんでした。",
             u"Enter キーを押すと、次のデバイスからの起動を試みます。"}},
  {"nl-BE", {u"Nederlands", u"Beveiligd opstarten", nullptr, nullptr, nullptr,
             u"De geselecteerde opstartimage is niet geverifieerd.",
             u"Druk op Enter om op te starten vanaf het volgende apparaat."}},
  {"no-NO", {u"Norsk", u"Sikker oppstart", nullptr, nullptr, nullptr,
             u"Det valgte oppstartsbildet ble ikke godkjent.",
             u"Trykk Enter for å forsøke oppstart fra neste enhet."}},
  {"pt-PT", {u"Português", u"Arranque seguro", nullptr, nullptr, nullptr,
             u"A imagem de arranque seleccionada não foi autenticada.",
             u"Prima Enter para tentar arrancar a partir do dispositivo seguinte."}},
  {"sv-SV", {u"Svenska", u"Säker start", nullptr, nullptr, nullptr,
             u"Den valda startavbildningen kunde inte autentiseras.",
             u"Tryck på Retur för att försöka starta från nästa enhet."}},
  {"zh-CN", {u"简体中文", u"安全启动", nullptr, nullptr, nullptr,
             u"所选启动映像未通过验证。",
             u"请按 Enter 键尝试从下一个设备启动。"}},
  {"zh-TW", {u"繁體中文", u"安全開機", nullptr, nullptr, nullptr,
             u"所選開機映像未通過驗證。",
             u"請按 Enter 鍵嘗試從下一個裝置開機。"}},
  {"ru-RU", {u"Русский", u"Безопасная загрузка", nullptr, nullptr, nullptr,
             u"Выбранный загрузочный образ не прошёл проверку подлинности.",
             u"Нажмите Enter, чтобы попытаться загрузиться со следующего устройства."}},
};
// clang-format on

/// The package list in pool, with its size.
Zr::PoolPtr<UINT8> BuildPromptPackage(UINTN *Size)
{
  Zr::PackageLanguage Languages[Zr::CountOf(kPromptTexts)];
  for (UINTN Index = 0; Index < Zr::CountOf(kPromptTexts); Index++) {
    Languages[Index] = {kPromptTexts[Index].Code, Zr::Span<const char16_t *const>(kPromptTexts[Index].Texts)};
  }
  Zr::Span<const Zr::PackageLanguage> Table(Languages);
  *Size = Zr::BuildStringPackageList(gZrSecureBootPromptPackageGuid, Table, Zr::MutableByteView());
  Zr::PoolPtr<UINT8> Package = Zr::AllocateZeroed<UINT8>(*Size);
  if (Package) {
    Zr::BuildStringPackageList(gZrSecureBootPromptPackageGuid, Table, Zr::MutableByteView(Package.Get(), *Size));
  }
  return Package;
}

BOOLEAN IsSecureBootOn()
{
  UINTN Size = 0;
  Zr::PoolPtr<UINT8> Value = Zr::ReadVariable(u"SecureBoot"_c16, &gEfiGlobalVariableGuid, &Size);
  return (Size == 1) && (Value[0] == 1);
}

/// The registered package list; removed again when the scope ends.
class PackageScope {
public:
  explicit PackageScope(EFI_HII_PACKAGE_LIST_HEADER *List)
  {
    if (EFI_ERROR(gHiiDatabase->NewPackageList(gHiiDatabase, List, nullptr, &mHandle))) {
      mHandle = nullptr;
    }
  }
  ~PackageScope()
  {
    if (mHandle != nullptr) {
      HiiRemovePackages(mHandle);
    }
  }
  PackageScope(const PackageScope &) = delete;
  PackageScope &operator=(const PackageScope &) = delete;
  EFI_HII_HANDLE Handle() const { return mHandle; }

private:
  EFI_HII_HANDLE mHandle = nullptr;
};

}  // namespace

extern "C" VOID EFIAPI BootImageNotAuthenticatedPrompt(VOID)
{
  ZR_CONFIRM_DIALOG_PROTOCOL *Confirm = nullptr;
  if (InManufacturingMode() || !IsSecureBootOn() ||
      EFI_ERROR(gBS->LocateProtocol(&gZrConfirmDialogProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Confirm)))) {
    return;
  }
  UINTN Size = 0;
  Zr::PoolPtr<UINT8> Package = BuildPromptPackage(&Size);
  if (!Package) {
    return;
  }
  PackageScope Strings(reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(Package.Get()));
  if (Strings.Handle() == nullptr) {
    return;
  }
  Zr::PoolPtr<CHAR16> Title(GetHiiStringWithFallback(Strings.Handle(), STR_SECURE_BOOT_TITLE));
  Zr::PoolPtr<CHAR16> First(GetHiiStringWithFallback(Strings.Handle(), STR_SECURE_BOOT_NOT_AUTHENTICATED));
  Zr::PoolPtr<CHAR16> Second(GetHiiStringWithFallback(Strings.Handle(), STR_SECURE_BOOT_PRESS_ENTER));
  if (!Title || !First || !Second) {
    return;
  }
  CHAR16 *Lines[] = {First.Get(), Second.Get()};
  EFI_INPUT_KEY Enter = {SCAN_NULL, CHAR_CARRIAGE_RETURN};
  UINTN KeyIndex = 0;
  Zr::ConsoleDialogScope Bracket;
  Confirm->ShowKeyWaitMessage(Title.Get(), Lines, Zr::CountOf(Lines), &Enter, 1, 0, 0, &KeyIndex, 1);
}
