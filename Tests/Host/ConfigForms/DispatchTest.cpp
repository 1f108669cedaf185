/** @file
  The question dispatch: one user action runs its handlers once, in
  registration order, and the browser's other calls (form open, retrieve,
  defaults, the first half of a change) run none.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <map>
#include <vector>

#include "ConfigForms.h"

namespace {

using Zr::Host::FirmwareTest;

/// A registry that hands out each id's handlers in order, then starts over.
struct FakeRegistry {
  static inline std::map<UINTN, std::vector<ZR_QUESTION_HANDLER>> Handlers;
  static inline std::map<UINTN, UINTN> Next;

  static EFI_STATUS EFIAPI Register(UINTN Id, ZR_QUESTION_HANDLER Handler)
  {
    Handlers[Id].push_back(Handler);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetNext(UINTN Id, ZR_QUESTION_HANDLER *Handler)
  {
    auto Found = Handlers.find(Id);
    if (Found == Handlers.end() || Found->second.empty()) {
      return EFI_NOT_FOUND;
    }
    UINTN &At = Next[Id];
    *Handler = Found->second[At];
    At = (At + 1) % Found->second.size();
    return (At == 0) ? EFI_SUCCESS : ZR_QUESTION_HANDLER_MORE;
  }
  ZR_QUESTION_CALLBACK_REGISTRY_PROTOCOL Protocol = {Register, nullptr, GetNext};
};

std::vector<int> Calls;

EFI_STATUS EFIAPI First(ZR_QUESTION_CALLBACK_BLOCK *)
{
  Calls.push_back(1);
  return EFI_DEVICE_ERROR;
}
EFI_STATUS EFIAPI Second(ZR_QUESTION_CALLBACK_BLOCK *Block)
{
  Calls.push_back(2);
  return (Block->QuestionId == 0x7777) ? EFI_SUCCESS : EFI_ABORTED;
}

class DispatchTest : public FirmwareTest {
protected:
  void SetUp() override
  {
    FirmwareTest::SetUp();
    FakeRegistry::Handlers.clear();
    FakeRegistry::Next.clear();
    Calls.clear();
    Fw().Install(gZrQuestionCallbackRegistryProtocolGuid, &Registry.Protocol);
    FakeRegistry::Register(0x7777, First);
    FakeRegistry::Register(0x7777, Second);
  }
  EFI_STATUS Call(EFI_BROWSER_ACTION Action, UINT8 Type)
  {
    EFI_IFR_TYPE_VALUE Value = {};
    EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
    return SetupCallback(nullptr, Action, 0x7777, Type, &Value, &Request);
  }
  FakeRegistry Registry;
};

TEST_F(DispatchTest, OpeningAFormOrTakingDefaultsRunsNoHandler)
{
  const EFI_BROWSER_ACTION Quiet[] = {EFI_BROWSER_ACTION_FORM_OPEN,
                                      EFI_BROWSER_ACTION_FORM_CLOSE,
                                      EFI_BROWSER_ACTION_RETRIEVE,
                                      EFI_BROWSER_ACTION_DEFAULT_STANDARD,
                                      EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING,
                                      EFI_BROWSER_ACTION_SUBMITTED};
  for (EFI_BROWSER_ACTION Action : Quiet) {
    Call(Action, EFI_IFR_TYPE_ACTION);
  }
  Call(EFI_BROWSER_ACTION_CHANGING, EFI_IFR_TYPE_ACTION);  // the CHANGED call follows
  EXPECT_TRUE(Calls.empty());
}

TEST_F(DispatchTest, OneActionRunsEachHandlerOnceAndReturnsTheLastStatus)
{
  EXPECT_EQ(Call(EFI_BROWSER_ACTION_CHANGED, EFI_IFR_TYPE_ACTION), EFI_SUCCESS);
  EXPECT_EQ(Calls, (std::vector<int>{1, 2}));
  // The next action starts again from the first handler.
  Calls.clear();
  Call(EFI_BROWSER_ACTION_CHANGED, EFI_IFR_TYPE_ACTION);
  EXPECT_EQ(Calls, (std::vector<int>{1, 2}));
  // A reference gets no CHANGED call from the browser: its CHANGING runs it.
  Calls.clear();
  Call(EFI_BROWSER_ACTION_CHANGING, EFI_IFR_TYPE_REF);
  EXPECT_EQ(Calls, (std::vector<int>{1, 2}));
}

TEST_F(DispatchTest, TextModeDriverTurnsDispatchOff)
{
  UINT8 On = 1;
  Fw().PutVariable(u"ZR_IsTextModeUefiDriver", gZrSetupVariableGuid,
                   EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, &On, 1);
  EXPECT_EQ(Call(EFI_BROWSER_ACTION_CHANGED, EFI_IFR_TYPE_ACTION), EFI_UNSUPPORTED);
  EXPECT_TRUE(Calls.empty());
}

}  // namespace
