/** @file
  What the tests of the setup question handlers share: a question's
  callback block and a message package list with every text present.
**/

#ifndef SETUP_HANDLER_SUPPORT_H_
#define SETUP_HANDLER_SUPPORT_H_

#include <FakeFirmware/FakeFirmware.h>

#include <string>
#include <vector>

extern "C" {
#include <Guid/ZrSetupFormsets.h>
#include <Protocol/QuestionCallbackRegistry.h>
}

/// The block a handler gets for question Id; the other fields zero.
inline ZR_QUESTION_CALLBACK_BLOCK QuestionBlock(UINT16 Id)
{
  ZR_QUESTION_CALLBACK_BLOCK Value = {};
  Value.QuestionId = Id;
  return Value;
}

/// The message list with every text present (ids 1 to 1218), so that each
/// dialog shows.
inline EFI_HII_HANDLE AddEveryMessageText(Zr::Host::Firmware &Fw)
{
  return Fw.Hii().AddStrings(gZrSetupMessageStringsGuid, {{"en-US", std::vector<std::u16string>(1218, u"text")}});
}

#endif
