/** @file
  Texts of the setup dialogs, looked up by id in the message package list.
  The ids are fixed; the same id names the same text in the forms.
**/

#ifndef MESSAGE_STRINGS_H_
#define MESSAGE_STRINGS_H_

extern "C" {
#include <Uefi.h>
#include <AutoGen.h>
}

constexpr EFI_STRING_ID MsgOk = STRING_TOKEN(STR_OK);                                               // 226
constexpr EFI_STRING_ID MsgCurrentSetting = STRING_TOKEN(STR_MSG_CURRENT_SETTING);                  // 723
constexpr EFI_STRING_ID MsgClearHint = STRING_TOKEN(STR_MSG_CLEAR_HINT);                            // 724
constexpr EFI_STRING_ID MsgInvalidFeatureByte = STRING_TOKEN(STR_MSG_INVALID_FEATURE_BYTE);         // 728
constexpr EFI_STRING_ID MsgBuildId = STRING_TOKEN(STR_BUILD_ID);                                    // 840
constexpr EFI_STRING_ID MsgSystemBoardCtNumber = STRING_TOKEN(STR_SYSTEM_BOARD_CT_NUMBER);          // 846
constexpr EFI_STRING_ID MsgSkuNumber = STRING_TOKEN(STR_SKU_NUMBER);                                // 848
constexpr EFI_STRING_ID MsgProductName = STRING_TOKEN(STR_PRODUCT_NAME);                            // 890
constexpr EFI_STRING_ID MsgSerialNumber = STRING_TOKEN(STR_SERIAL_NUMBER);                          // 899
constexpr EFI_STRING_ID MsgFeatureByte = STRING_TOKEN(STR_FEATURE_BYTE);                            // 952
constexpr EFI_STRING_ID MsgAssetTrackingNumber = STRING_TOKEN(STR_ASSET_TRACKING_NUMBER);           // 996
constexpr EFI_STRING_ID MsgOwnershipTag = STRING_TOKEN(STR_OWNERSHIP_TAG);                          // 997
constexpr EFI_STRING_ID MsgProductFamily = STRING_TOKEN(STR_PRODUCT_FAMILY);                        // 998
constexpr EFI_STRING_ID MsgSmbiosUuid = STRING_TOKEN(STR_SMBIOS_UUID);                              // 1011
constexpr EFI_STRING_ID MsgAdminPassword = STRING_TOKEN(STR_MSG_ADMIN_PASSWORD);                    // 1013
constexpr EFI_STRING_ID MsgPowerOnPassword = STRING_TOKEN(STR_MSG_POWER_ON_PASSWORD);               // 1014
constexpr EFI_STRING_ID MsgChangeAdminPassword = STRING_TOKEN(STR_MSG_CHANGE_ADMIN_PASSWORD);       // 1016
constexpr EFI_STRING_ID MsgChangePowerOnPassword = STRING_TOKEN(STR_MSG_CHANGE_POWER_ON_PASSWORD);  // 1018
constexpr EFI_STRING_ID MsgEnterAdminPassword = STRING_TOKEN(STR_MSG_ENTER_ADMIN_PASSWORD);         // 1019
constexpr EFI_STRING_ID MsgEnterPowerOnPassword = STRING_TOKEN(STR_MSG_ENTER_POWER_ON_PASSWORD);    // 1020
constexpr EFI_STRING_ID MsgReenterPassword = STRING_TOKEN(STR_MSG_REENTER_PASSWORD);                // 1021
constexpr EFI_STRING_ID MsgPasswordsDiffer = STRING_TOKEN(STR_MSG_PASSWORDS_DIFFER);                // 1022
constexpr EFI_STRING_ID MsgPasswordEmpty = STRING_TOKEN(STR_MSG_PASSWORD_EMPTY);                    // 1023
constexpr EFI_STRING_ID MsgOldPassword = STRING_TOKEN(STR_MSG_OLD_PASSWORD);                        // 1024
constexpr EFI_STRING_ID MsgNewPassword = STRING_TOKEN(STR_MSG_NEW_PASSWORD);                        // 1025
constexpr EFI_STRING_ID MsgInvalidPassword = STRING_TOKEN(STR_MSG_INVALID_PASSWORD);                // 1026
constexpr EFI_STRING_ID MsgPolicyError = STRING_TOKEN(STR_MSG_POLICY_ERROR);                        // 1027
constexpr EFI_STRING_ID MsgPolicyCriteria = STRING_TOKEN(STR_MSG_POLICY_CRITERIA);                  // 1028
constexpr EFI_STRING_ID MsgPolicyMinLength = STRING_TOKEN(STR_MSG_POLICY_MIN_LENGTH);               // 1029
constexpr EFI_STRING_ID MsgPolicyNoSpaces = STRING_TOKEN(STR_MSG_POLICY_NO_SPACES);                 // 1030
constexpr EFI_STRING_ID MsgAdminCredentials = STRING_TOKEN(STR_MSG_ADMIN_CREDENTIALS);              // 1031
constexpr EFI_STRING_ID MsgInvalidCredentials = STRING_TOKEN(STR_MSG_INVALID_CREDENTIALS);          // 1032
constexpr EFI_STRING_ID MsgPasswordPolicies = STRING_TOKEN(STR_MSG_PASSWORD_POLICIES);              // 1168
constexpr EFI_STRING_ID MsgPolicySymbol = STRING_TOKEN(STR_MSG_POLICY_SYMBOL);                      // 1170
constexpr EFI_STRING_ID MsgPolicyNumber = STRING_TOKEN(STR_MSG_POLICY_NUMBER);                      // 1171
constexpr EFI_STRING_ID MsgPolicyUpper = STRING_TOKEN(STR_MSG_POLICY_UPPER);                        // 1172
constexpr EFI_STRING_ID MsgPolicyLower = STRING_TOKEN(STR_MSG_POLICY_LOWER);                        // 1173
constexpr EFI_STRING_ID MsgJumperRemoved = STRING_TOKEN(STR_MSG_JUMPER_REMOVED);                    // 1199
constexpr EFI_STRING_ID MsgReplaceJumper = STRING_TOKEN(STR_MSG_REPLACE_JUMPER);                    // 1200
constexpr EFI_STRING_ID MsgEmptyLine = STRING_TOKEN(STR_MSG_EMPTY_LINE);                            // 1201
constexpr EFI_STRING_ID MsgJumperError = STRING_TOKEN(STR_MSG_JUMPER_ERROR);                        // 1202
constexpr EFI_STRING_ID MsgConfirm = STRING_TOKEN(STR_MSG_CONFIRM);                                 // 1203

#endif
