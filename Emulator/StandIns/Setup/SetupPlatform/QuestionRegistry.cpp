/** @file
  The question-callback registry: handlers by question id, handed out one
  per call in registration order. After the last handler of an id the
  next call for that id starts again from the first.
**/

#include "SetupPlatform.h"

namespace {

struct HandlerRow {
  UINTN QuestionId;
  ZR_QUESTION_HANDLER Handler;
};

constexpr UINTN kMaxHandlers = 128;
constexpr UINTN kNoCursor = MAX_UINTN;

constinit HandlerRow mRows[kMaxHandlers] = {};
constinit UINTN mRowCount = 0;
// The id whose handlers are being handed out, and the row to look at next.
constinit UINTN mCursorId = kNoCursor;
constinit UINTN mCursorRow = 0;

UINTN FindRow(UINTN QuestionId, UINTN From)
{
  for (UINTN Row = From; Row < mRowCount; Row++) {
    if (mRows[Row].QuestionId == QuestionId) {
      return Row;
    }
  }
  return kNoCursor;
}

EFI_STATUS EFIAPI RegisterQuestionHandler(UINTN QuestionId, ZR_QUESTION_HANDLER Handler)
{
  if (Handler == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  for (UINTN Row = 0; Row < mRowCount; Row++) {
    if ((mRows[Row].QuestionId == QuestionId) && (mRows[Row].Handler == Handler)) {
      return EFI_ALREADY_STARTED;
    }
  }
  if (mRowCount == kMaxHandlers) {
    return EFI_OUT_OF_RESOURCES;
  }
  mRows[mRowCount++] = {QuestionId, Handler};
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UnregisterQuestionHandler(UINTN QuestionId, ZR_QUESTION_HANDLER Handler)
{
  for (UINTN Row = 0; Row < mRowCount; Row++) {
    if ((mRows[Row].QuestionId == QuestionId) && (mRows[Row].Handler == Handler)) {
      for (UINTN Next = Row + 1; Next < mRowCount; Next++) {
        mRows[Next - 1] = mRows[Next];
      }
      mRowCount--;
      mCursorId = kNoCursor;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI GetNextQuestionHandler(UINTN QuestionId, ZR_QUESTION_HANDLER *Handler)
{
  if (Handler == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN Row = FindRow(QuestionId, (mCursorId == QuestionId) ? mCursorRow : 0);
  mCursorId = kNoCursor;
  if (Row == kNoCursor) {
    return EFI_NOT_FOUND;
  }
  *Handler = mRows[Row].Handler;
  if (FindRow(QuestionId, Row + 1) == kNoCursor) {
    return EFI_SUCCESS;
  }
  mCursorId = QuestionId;
  mCursorRow = Row + 1;
  return ZR_QUESTION_HANDLER_MORE;
}

}  // namespace

namespace SetupPlatform {
constinit ZR_QUESTION_CALLBACK_REGISTRY_PROTOCOL gRegistry = {RegisterQuestionHandler, UnregisterQuestionHandler,
                                                              GetNextQuestionHandler};
}
