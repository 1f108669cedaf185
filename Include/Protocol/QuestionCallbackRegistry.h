/** @file
  The platform's question-callback registry: setup question handlers by
  question id, handed out one per call in registration order.

  Members take no This pointer.
**/

#ifndef ZR_PROTOCOL_QUESTION_CALLBACK_REGISTRY_H_
#define ZR_PROTOCOL_QUESTION_CALLBACK_REGISTRY_H_

#include <Uefi.h>
#include <Protocol/HiiConfigAccess.h>

#define ZR_QUESTION_CALLBACK_REGISTRY_PROTOCOL_GUID                                                                    \
  {                                                                                                                    \
    0xEE63CE96, 0xB809, 0x41D5,                                                                                        \
    {                                                                                                                  \
      0xAB, 0x97, 0xFC, 0x97, 0x8D, 0xA5, 0x26, 0xF0                                                                   \
    }                                                                                                                  \
  }

/// GetNextQuestionHandler: the handler is valid and another one follows.
#define ZR_QUESTION_HANDLER_MORE ENCODE_WARNING(0x0B)

#pragma pack(push, 1)
/// What every question handler receives, built afresh for each callback.
typedef struct {
  CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This;
  UINT64 Action;
  UINT16 QuestionId;
  UINT8 Type;
  EFI_IFR_TYPE_VALUE *Value;
  EFI_BROWSER_ACTION_REQUEST *ActionRequest;
} ZR_QUESTION_CALLBACK_BLOCK;
#pragma pack(pop)

STATIC_ASSERT(sizeof(ZR_QUESTION_CALLBACK_BLOCK) == 35, "question callback block");

typedef EFI_STATUS(EFIAPI *ZR_QUESTION_HANDLER)(ZR_QUESTION_CALLBACK_BLOCK *Block);

typedef EFI_STATUS(EFIAPI *ZR_REGISTER_QUESTION_HANDLER)(UINTN QuestionId, ZR_QUESTION_HANDLER Handler);
typedef EFI_STATUS(EFIAPI *ZR_UNREGISTER_QUESTION_HANDLER)(UINTN QuestionId, ZR_QUESTION_HANDLER Handler);
typedef EFI_STATUS(EFIAPI *ZR_GET_NEXT_QUESTION_HANDLER)(UINTN QuestionId, ZR_QUESTION_HANDLER *Handler);

typedef struct {
  ZR_REGISTER_QUESTION_HANDLER RegisterQuestionHandler;
  ZR_UNREGISTER_QUESTION_HANDLER UnregisterQuestionHandler;  ///< never called by the system
  ZR_GET_NEXT_QUESTION_HANDLER GetNextQuestionHandler;
} ZR_QUESTION_CALLBACK_REGISTRY_PROTOCOL;

extern EFI_GUID gZrQuestionCallbackRegistryProtocolGuid;

#endif
