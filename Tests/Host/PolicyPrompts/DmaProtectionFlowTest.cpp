/** @file
  The DMA-protection driver whole: the stored setting corrected at entry
  and the refused enabling in setup, each with every allocation refused in
  turn.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <map>
#include <string>
#include <vector>

#include "DmaProtection.h"

extern "C" {
#include <Guid/ZrSetupVariables.h>
#include <Library/PcdLib.h>
#include <Protocol/QuestionCallbackRegistry.h>
}

// The driver's string package; the test gives the strings through the fake HII.
extern "C" {
UINT8 DmaProtectionPolicyStrings[] = {4, 0, 0, 0};
}

extern "C" EFI_STATUS EFIAPI DmaProtectionPolicyEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

namespace {

using Zr::Host::FirmwareTest;

constexpr UINT32 kSetupAttributes =
  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT16 kDmaQuestion = 0x9617;

class DmaProtectionFlowTest : public FirmwareTest {
protected:
  DmaProtectionFlowTest()
  {
    Current = this;
    Registry.RegisterQuestionHandler = [](UINTN Id, ZR_QUESTION_HANDLER Handler) {
      Current->Handlers[Id] = Handler;
      return EFI_SUCCESS;
    };
    Fw().Install(gZrQuestionCallbackRegistryProtocolGuid, &Registry);
    Fw().Platform().InstallDialogService();
    Fw().Platform().InstallConsoleOwnership();
    std::vector<std::u16string> Strings(14, u"text");
    Strings[0] = u"English";
    Fw().Hii().AddStrings(gEfiCallerIdGuid, {{"en-US", Strings}});

    // VT-d on, DMA protection on, legacy support on.
    Options.Vtd = 1;
    Options.DmaProtection = 1;
    Security.LegacySupport = 1;
    Store(u"IntelTechnologiesOptions", Options);
    Store(u"ZR_SecurityOptions", Security);
  }
  ~DmaProtectionFlowTest() override { Current = nullptr; }

  template <typename T>
  static VOID Store(const char16_t *Name, const T &Data)
  {
    ASSERT_EQ(gRT->SetVariable(MutableText(reinterpret_cast<CONST CHAR16 *>(Name)), &gZrSetupVariableGuid,
                               kSetupAttributes, sizeof(T), const_cast<T *>(&Data)),
              EFI_SUCCESS);
  }
  static ZR_INTEL_TECHNOLOGIES_OPTIONS StoredOptions()
  {
    ZR_INTEL_TECHNOLOGIES_OPTIONS Read = {};
    UINTN Size = sizeof(Read);
    EXPECT_EQ(
      gRT->GetVariable(MutableText(u"IntelTechnologiesOptions"_c16), &gZrSetupVariableGuid, nullptr, &Size, &Read),
      EFI_SUCCESS);
    return Read;
  }
  template <typename T>
  VOID Browse(const char16_t *Name, const T &Data)
  {
    const auto *Bytes = reinterpret_cast<const UINT8 *>(&Data);
    Fw().Hii().BrowserData()[{Zr::Host::GuidText(gZrSetupVariableGuid), Name}] =
      std::vector<UINT8>(Bytes, Bytes + sizeof(T));
  }
  std::vector<UINT8> &Browsed(const char16_t *Name)
  {
    return Fw().Hii().BrowserData()[{Zr::Host::GuidText(gZrSetupVariableGuid), Name}];
  }

  static DmaProtectionFlowTest *Current;
  ZR_QUESTION_CALLBACK_REGISTRY_PROTOCOL Registry = {};
  std::map<UINTN, ZR_QUESTION_HANDLER> Handlers;
  ZR_INTEL_TECHNOLOGIES_OPTIONS Options = {};
  ZR_SECURITY_OPTIONS Security = {};
};

DmaProtectionFlowTest *DmaProtectionFlowTest::Current = nullptr;

TEST_F(DmaProtectionFlowTest, EveryAllocationOfTheEntryRefusedInTurn)
{
  // Legacy support blocks DMA protection: the stored setting goes off however short memory is.
  const Zr::Host::AllocationFlow Flow = {
    "the entry with legacy support on", [] { return DmaProtectionPolicyEntry(gImageHandle, gST); },
    [this](EFI_STATUS Status, BOOLEAN Refused) {
      EXPECT_EQ(Status, EFI_SUCCESS);
      EXPECT_EQ(StoredOptions().DmaProtection, 0);
      EXPECT_TRUE(PcdGetBool(PcdSetupChangedAtBoot));
      EXPECT_TRUE(Refused || (Handlers.size() == 3u)) << "the questions are answered once the strings are there";
    }};
  EXPECT_GT(SweepAllocationFailuresApart(Flow), 0u);
}

TEST_F(DmaProtectionFlowTest, EveryAllocationOfARefusedEnablingRefusedInTurn)
{
  ASSERT_EQ(DmaProtectionPolicyEntry(gImageHandle, gST), EFI_SUCCESS);
  ASSERT_EQ(Handlers.count(kDmaQuestion), 1u);
  // In setup the user turns DMA protection on while VT-d is off and legacy support blocks it.
  ZR_INTEL_TECHNOLOGIES_OPTIONS Form = {};
  Form.DmaProtection = 1;
  Browse(u"IntelTechnologiesOptions", Form);
  Browse(u"SecurityMemFlags", ZR_SECURITY_MEM_FLAGS{});
  Fw().Platform().DefaultAnswer({EFI_SUCCESS, 1});
  ZR_QUESTION_CALLBACK_BLOCK Block = {};
  Block.QuestionId = kDmaQuestion;
  const Zr::Host::AllocationFlow Flow = {"enabling refused in setup", [&] { return Handlers[kDmaQuestion](&Block); },
                                         [this](EFI_STATUS Status, BOOLEAN Refused) {
                                           EXPECT_EQ(Status, EFI_NOT_STARTED);
                                           EXPECT_EQ(Browsed(u"IntelTechnologiesOptions")[Dma::kDmaProtectionByte], 0)
                                             << "the checkbox falls back, with or without its warning";
                                           EXPECT_TRUE(Refused || (Fw().Platform().DialogCalls().size() == 1u));
                                         }};
  EXPECT_GT(SweepAllocationFailuresApart(Flow), 0u);
}

}  // namespace
