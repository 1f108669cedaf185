/** @file
  The one-time boot menu and the network boot menu: list the bootable
  options of BootOrder, let the user pick one or a file, and boot it.
**/

#include "LegacyBoot.h"
#include "MenuEntries.h"
#include "StartChooserStrings.h"
#include <Zr/DevicePathNodes.h>
#include <Zr/Pool.h>

extern "C" {
#include <Guid/GlobalVariable.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZrBootOptionLib.h>
#include <Library/ZrCommonLib.h>
#include <Protocol/CsmLegacyBios.h>
#include <Protocol/FileChooser.h>
#include <Protocol/LoadedImage.h>
}

namespace {

constexpr UINT8 kNetworkModeByte = 1;
constexpr UINT32 kDisplayWidth = 1024;
constexpr UINT32 kDisplayHeight = 768;

BOOLEAN IsInstalled(EFI_GUID *Protocol)
{
  VOID *Interface = nullptr;
  return !EFI_ERROR(gBS->LocateProtocol(Protocol, nullptr, &Interface));
}

BOOLEAN IsNetworkMode(EFI_HANDLE ImageHandle)
{
  EFI_LOADED_IMAGE_PROTOCOL *Self = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(ImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Self))) ||
      (Self->LoadOptionsSize == 0) || (Self->LoadOptions == nullptr)) {
    return FALSE;
  }
  return *static_cast<CONST UINT8 *>(Self->LoadOptions) == kNetworkModeByte;
}

/// The string package of this application, registered for the menu.
class StringsScope {
public:
  explicit StringsScope(EFI_HANDLE ImageHandle)
    : mHandle(HiiAddPackages(&gEfiCallerIdGuid, ImageHandle, StartChooserStrings, nullptr))
  {}
  ~StringsScope()
  {
    if (mHandle != nullptr) {
      HiiRemovePackages(mHandle);
    }
  }
  StringsScope(const StringsScope &) = delete;
  StringsScope &operator=(const StringsScope &) = delete;
  EFI_HII_HANDLE Handle() const { return mHandle; }

private:
  EFI_HII_HANDLE mHandle;
};

/// The menu's entries with their labels; everything freed together.
class MenuList {
public:
  explicit MenuList(UINTN Capacity)
    : mEntries(Zr::AllocateZeroed<ZR_DIALOG_BUTTON_ENTRY>(Capacity)),
      mPointers(Zr::AllocateZeroed<ZR_DIALOG_BUTTON_ENTRY *>(Capacity + 1)), mCapacity(Capacity)
  {}
  ~MenuList()
  {
    for (UINTN Index = 0; mEntries && (Index < mCount); Index++) {
      FreeAndNull(reinterpret_cast<VOID **>(&mEntries[Index].Label));
    }
  }
  MenuList(const MenuList &) = delete;
  MenuList &operator=(const MenuList &) = delete;

  BOOLEAN Valid() const { return mEntries && mPointers; }
  UINTN Count() const { return mCount; }
  ZR_DIALOG_BUTTON_ENTRY **Entries() const { return mPointers.Get(); }
  const ZR_DIALOG_BUTTON_ENTRY &operator[](UINTN Index) const { return mEntries[Index]; }

  /// Takes ownership of Label.
  BOOLEAN Append(CHAR16 *Label, UINT64 Value)
  {
    if ((Label == nullptr) || (mCount >= mCapacity)) {
      FreeAndNull(reinterpret_cast<VOID **>(&Label));
      return FALSE;
    }
    mEntries[mCount].Label = Label;
    mEntries[mCount].Value = Value;
    mPointers[mCount] = &mEntries[mCount];
    mCount++;
    return TRUE;
  }

private:
  Zr::PoolPtr<ZR_DIALOG_BUTTON_ENTRY> mEntries;
  Zr::PoolPtr<ZR_DIALOG_BUTTON_ENTRY *> mPointers;
  UINTN mCapacity;
  UINTN mCount = 0;
};

Zr::MenuOptionFacts MenuFactsOf(const ZR_LOAD_OPTION_RECORD &Option)
{
  Zr::MenuOptionFacts Facts;
  Facts.Attributes = Option.Attributes;
  Facts.Flags = Option.Trailer.Flags;
  Zr::PathNode First = Zr::NodeAt(Zr::PathBytes(Option.FilePath), 0);
  Facts.IsBbs = First.Is(Zr::kBbsNode);
  UINT16 DeviceType = 0;
  if (Facts.IsBbs) {
    Zr::ReadLe(First.Bytes(), OFFSET_OF(BBS_BBS_DEVICE_PATH, DeviceType), &DeviceType);
  }
  Facts.IsNetwork = (Facts.IsBbs && (DeviceType == ZR_BBS_TYPE_NETWORK)) || IsIpBootOption(&Option);
  Facts.AllowedByPolicy = IsBootAllowedByPolicy(&Option);
  return Facts;
}

/// Options that can be read and are not legacy come first.
BOOLEAN IsReadableUefiOption(UINT16 Number)
{
  ZR_LOAD_OPTION_RECORD Option;
  if (EFI_ERROR(ReadBootOptionByNumber(Number, &Option))) {
    return FALSE;
  }
  BOOLEAN Uefi = !IsBbsDevicePath(Option.FilePath);
  FreeLoadOption(&Option);
  return Uefi;
}

VOID AddListedOption(MenuList &Menu, UINT16 Number, BOOLEAN NetworkMode, BOOLEAN LegacyBios)
{
  ZR_LOAD_OPTION_RECORD Option;
  if (EFI_ERROR(ReadBootOptionByNumber(Number, &Option))) {
    return;
  }
  Zr::MenuOptionFacts Facts = MenuFactsOf(Option);
  BOOLEAN Listed = Zr::ShouldListOption(Facts, NetworkMode, LegacyBios);
  DEBUG((DEBUG_INFO, "StartChooser: Boot%04x \"%s\" %a (network %d, policy %d)\n", Number, Option.Description,
         Listed ? "listed" : "left out", Facts.IsNetwork, Facts.AllowedByPolicy));
  if (Listed) {
    CHAR16 Label[Zr::kLabelLimit + 1];
    Zr::BuildMenuLabel(Zr::MenuPrefix(Facts), Option.Description, Label);
    Menu.Append(static_cast<CHAR16 *>(AllocateCopyPool(sizeof(Label), Label)), Number);
  }
  FreeLoadOption(&Option);
}

VOID ClearConsole()
{
  gST->ConOut->ClearScreen(gST->ConOut);
}

VOID BootChosenFile()
{
  ZR_FILE_CHOOSER_PROTOCOL *Chooser = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrFileChooserProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Chooser)))) {
    return;
  }
  CHAR16 *Extensions[] = {MutableText(u"efi"_c16), MutableText(u"EFI"_c16)};
  ZR_FILE_CHOOSER_FILTER Filter = {Extensions, Zr::CountOf(Extensions)};
  Zr::PoolPtr<CHAR16> FileName;
  Zr::PoolPtr<EFI_DEVICE_PATH_PROTOCOL> FilePath;
  if (EFI_ERROR(Chooser->ChooseFile(&Filter, FileName.Slot(), FilePath.Slot())) || !FileName || !FilePath) {
    return;
  }
  ZR_LOAD_OPTION_RECORD Option;
  EFI_STATUS Status = InitializeLoadOption(&Option, ZR_LOAD_OPTION_NUMBER_UNASSIGNED, ZR_LOAD_OPTION_TYPE_BOOT,
                                           LOAD_OPTION_ACTIVE, FileName.Get(), FilePath.Get(), nullptr, 0, nullptr);
  FileName.Reset();
  FilePath.Reset();
  if (EFI_ERROR(Status)) {
    return;
  }
  SetLargestGraphicsMode();
  ClearConsole();
  LaunchBootOption(&Option);
  FreeLoadOption(&Option);
}

VOID BootChosenOption(UINT16 Number)
{
  ZR_LOAD_OPTION_RECORD Option;
  if (EFI_ERROR(ReadBootOptionByNumber(Number, &Option))) {
    return;
  }
  SetLargestGraphicsMode();
  ClearConsole();
  LaunchBootOption(&Option);
  if (!IsInstalled(&gZrKeepDisplayModeMarkerGuid)) {
    SetGraphicsModeOfSize(kDisplayWidth, kDisplayHeight);
  }
  FreeLoadOption(&Option);
}

/// Shows the menu (or takes the single network entry); FALSE when nothing was chosen.
BOOLEAN ChooseEntry(EFI_HANDLE ImageHandle, BOOLEAN NetworkMode, BOOLEAN LegacyBios, UINT64 *Choice)
{
  StringsScope Strings(ImageHandle);
  UINTN OrderSize = 0;
  Zr::PoolPtr<UINT16> Order(static_cast<UINT16 *>(ReadGlobalVariable(u"BootOrder"_c16, &OrderSize)));
  UINTN OrderCount = OrderSize / sizeof(UINT16);
  Zr::PoolPtr<UINT16> Scratch = Zr::AllocateZeroed<UINT16>(OrderCount + 1);
  if (!Scratch) {
    return FALSE;
  }
  Zr::StableSplit(Zr::Span<UINT16>(Order.Get(), OrderCount), Zr::Span<UINT16>(Scratch.Get(), OrderCount),
                  IsReadableUefiOption);

  ZR_DIALOG_SERVICE_PROTOCOL *Dialogs = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gZrDialogServiceProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Dialogs)))) {
    return FALSE;
  }
  MenuList Menu(OrderCount + 1);
  if (!Menu.Valid()) {
    return FALSE;
  }
  for (UINTN Index = 0; Index < OrderCount; Index++) {
    AddListedOption(Menu, Order[Index], NetworkMode, LegacyBios);
  }
  if (NetworkMode && (Menu.Count() == 1)) {
    *Choice = Menu[0].Value;
    return TRUE;
  }
  Zr::PoolPtr<CHAR16> Title(
    GetHiiStringWithFallback(Strings.Handle(), NetworkMode ? ZR_STRING_NETWORK_BOOT_MENU : ZR_STRING_BOOT_MENU));
  if (!NetworkMode && LoadBootPolicyVariables() && (GetUefiBootOrderPolicy()->ListEnabled != 0)) {
    Menu.Append(GetHiiStringWithFallback(Strings.Handle(), ZR_STRING_BOOT_FROM_FILE), Zr::kBootFromFileValue);
  }
  return !EFI_ERROR(Dialogs->ShowListMenu(Title.Get(), 0, 0, Menu.Entries(), 1, 1, 0, Choice, 0, 0));
}

}  // namespace

extern "C" EFI_STATUS EFIAPI ShowBootMenu(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable)
{
  RegisterLegacyBootHandler(LegacyBootHandler);
  SetLaunchRequestRecord(nullptr);

  BOOLEAN LegacyBios = IsInstalled(&gZrLegacyBiosProtocolGuid);
  BOOLEAN NetworkMode = IsNetworkMode(ImageHandle);
  UINT64 Choice = 0;
  if (!ChooseEntry(ImageHandle, NetworkMode, LegacyBios, &Choice)) {
    return EFI_SUCCESS;
  }
  if (Choice == Zr::kBootFromFileValue) {
    BootChosenFile();
  } else if (Choice <= MAX_UINT16) {
    BootChosenOption(static_cast<UINT16>(Choice));
  }
  return EFI_SUCCESS;
}
