/** @file
  Scripted stand-ins for the platform's own protocols that product code
  consumes: the dialog service, the confirmation dialogs, manufacturing mode,
  console ownership, the fast-boot policy and the platform feature query.
  Nothing is installed until a test asks for it.

  Every dialog call is recorded with deep copies of its texts (the caller
  frees them right after) and answered from a queue of answers.
**/

#ifndef ZR_FAKE_FIRMWARE_PLATFORM_H_
#define ZR_FAKE_FIRMWARE_PLATFORM_H_

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <FakeFirmware/Text.h>

extern "C" {
#include <Protocol/ConfirmDialog.h>
#include <Protocol/ConsoleOwnership.h>
#include <Protocol/DialogService.h>
#include <Protocol/FastBootPolicy.h>
#include <Protocol/ManufacturingMode.h>
#include <Protocol/PlatformFeature.h>
}

namespace Zr::Host {

struct DialogButton {
  std::u16string Label;
  UINT64 Value;
};

struct DialogCall {
  std::string Member;  ///< "ShowDialog", "ShowChoiceBox", "ShowMessageBox", ...
  std::u16string Title;
  BOOLEAN TitleNull = FALSE;
  std::vector<std::u16string> Lines;
  std::vector<DialogButton> Buttons;
  std::vector<UINT8> Percents;  ///< Progress items of ShowDialog.
  std::vector<UINT64> Fixed;    ///< The constant arguments, in order.
  UINT16 DefaultButton = 0;
  UINT8 TimerFlag = 0;
  UINT16 Timeout = 0;
  UINT8 Flag = 0;
  UINTN PendingKeys = 0;  ///< Console keys waiting when it was shown.
};

struct DialogAnswer {
  EFI_STATUS Status = EFI_SUCCESS;
  std::optional<UINT64> Selection = {};  ///< Written to Selection when set.
};

struct ConfirmCall {
  std::string Member;  ///< "ConfirmWithRandomCode" or "ShowKeyWaitMessage"
  std::u16string Title;
  std::vector<std::u16string> Lines;
  std::u16string Prompt;
  std::vector<UINT64> Arguments;
};

class FakePlatform {
public:
  FakePlatform();

  /// Dialog service. Answers are used in order; when none is left the
  /// default answer is used (EFI_ABORTED unless set).
  VOID InstallDialogService();
  VOID Answer(DialogAnswer Next) { mAnswers.push_back(Next); }
  VOID DefaultAnswer(DialogAnswer Answer) { mDefaultAnswer = Answer; }
  std::vector<DialogCall> &DialogCalls() { return mDialogCalls; }

  /// Confirmation dialogs; ConfirmWithRandomCode answers from this queue,
  /// then with the default (EFI_ABORTED unless set).
  VOID InstallConfirmDialog();
  VOID AnswerConfirm(EFI_STATUS Status) { mConfirmAnswers.push_back(Status); }
  VOID DefaultConfirm(EFI_STATUS Status) { mDefaultConfirm = Status; }
  std::vector<ConfirmCall> &ConfirmCalls() { return mConfirmCalls; }

  VOID InstallManufacturingMode(BOOLEAN Active);
  VOID InstallConsoleOwnership();
  /// GetFastBootMode returns Status, writing Mode unless it is empty.
  VOID InstallFastBootPolicy(EFI_STATUS Status, std::optional<UINT32> Mode);
  VOID InstallPlatformFeature(std::set<UINTN> Supported);
  VOID InstallPendingWorkMarker();

  // Used by the protocols.
  EFI_STATUS NextAnswer(UINT64 *Selection);
  EFI_STATUS NextConfirm();
  BOOLEAN ManufacturingMode() const { return mManufacturing; }
  EFI_STATUS FastBootStatus() const { return mFastBootStatus; }
  const std::optional<UINT32> &FastBootMode() const { return mFastBootMode; }
  const std::set<UINTN> &Features() const { return mFeatures; }
  std::vector<UINTN> &FeatureQueries() { return mFeatureQueries; }

  /// Dialog calls above which product code is taken to loop for ever.
  static constexpr UINTN kDialogCallLimit = 1000;

private:
  ZR_DIALOG_SERVICE_PROTOCOL mDialogs = {};
  ZR_CONFIRM_DIALOG_PROTOCOL mConfirm = {};
  ZR_MANUFACTURING_MODE_PROTOCOL mManufacturingProtocol = {};
  ZR_CONSOLE_OWNERSHIP_PROTOCOL mConsoleOwnership = {};
  ZR_FAST_BOOT_POLICY_PROTOCOL mFastBootPolicy = {};
  ZR_PLATFORM_FEATURE_PROTOCOL mPlatformFeature = {};

  std::deque<DialogAnswer> mAnswers;
  DialogAnswer mDefaultAnswer = {EFI_ABORTED, std::nullopt};
  std::vector<DialogCall> mDialogCalls;
  std::deque<EFI_STATUS> mConfirmAnswers;
  EFI_STATUS mDefaultConfirm = EFI_ABORTED;
  std::vector<ConfirmCall> mConfirmCalls;
  BOOLEAN mManufacturing = FALSE;
  EFI_STATUS mFastBootStatus = EFI_SUCCESS;
  std::optional<UINT32> mFastBootMode;
  std::set<UINTN> mFeatures;
  std::vector<UINTN> mFeatureQueries;
};

}  // namespace Zr::Host

#endif
