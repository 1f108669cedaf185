/** @file
  SetupItemStringMapProtocol: which form string shows a system-information
  item. The item numbers are those passed to the platform's
  SetupInfoStringProtocol.
**/

#include "ConfigForms.h"
#include <Zr/Pool.h>

extern "C" {
#include <AutoGen.h>
#include <Guid/ZrSetupFormsets.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiHiiServicesLib.h>
}

namespace {

struct SetupItemStringEntry {
  UINT32 ItemId;
  CONST EFI_GUID *FormsetGuid;  ///< nullptr: the first package list of the database
  EFI_STRING_ID StringId;
};

constexpr UINT32 LastItemId = 135;

constinit const SetupItemStringEntry ItemMap[] = {
  {1, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SYSTEM_BIOS)},                          // 867
  {2, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_MOST_RECENT_UPDATE_CHECK)},             // 917
  {3, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PRODUCT_NAME)},                         // 839
  {4, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SERIAL_NUMBER)},                        // 868
  {5, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ITEM_5)},                               // 851
  {6, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SKU_NUMBER)},                           // 849
  {7, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ITEM_7)},                               // 853
  {8, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_UUID)},                                 // 869
  {9, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SYSTEM_BOARD_CT_NUMBER)},               // 847
  {10, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_CHASSIS_ASSET_TAG)},                   // 871
  {11, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_CHASSIS_ASSET_TAG_2)},                 // 872
  {12, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ASSET_TRACKING_NUMBER)},               // 873
  {13, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ASSET_TRACKING_NUMBER_2)},             // 874
  {14, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_MEMORY_SIZE)},                         // 866
  {15, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_FEATURE_BYTE_1)},                      // 953
  {16, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_FEATURE_BYTE_2)},                      // 954
  {17, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_FEATURE_BYTE_3)},                      // 955
  {18, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_FEATURE_BYTE_4)},                      // 956
  {19, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_FEATURE_BYTE_5)},                      // 957
  {20, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_BUILD_ID)},                            // 841
  {21, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PRODUCT_FAMILY)},                      // 843
  {22, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SYSTEM_BOARD_ID)},                     // 845
  {24, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_VIDEO_BIOS_VERSION)},                  // 875
  {25, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_EC_FIRMWARE_VERSION)},                 // 876
  {26, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SUPER_IO_FIRMWARE_VERSION)},           // 877
  {27, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ITEM_27)},                             // 855
  {28, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PRIMARY_BATTERY_SERIAL)},              // 879
  {29, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SECONDARY_BATTERY_SERIAL)},            // 881
  {30, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ITEM_30)},                             // 882
  {31, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ITEM_31)},                             // 883
  {32, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ITEM_32)},                             // 884
  {33, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ITEM_33)},                             // 885
  {34, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_INTEGRATED_MAC_1)},                    // 982
  {35, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_INTEGRATED_MAC_2)},                    // 984
  {36, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ME_FIRMWARE_VERSION)},                 // 975
  {37, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ME_FIRMWARE_MODE)},                    // 977
  {38, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_BORN_ON_DATE)},                        // 857
  {39, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_BIOS_INSTALLATION_DATE)},              // 915
  {40, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_CURRENT_BIOS_VERSION)},                // 911
  {41, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_CURRENT_BIOS_RELEASE_DATE)},           // 913
  {42, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PROCESSOR_1_CACHE)},                   // 964
  {43, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PROCESSOR_2_CACHE)},                   // 965
  {44, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PROCESSOR_1_TYPE)},                    // 858
  {45, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PROCESSOR_2_TYPE)},                    // 859
  {46, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PROCESSOR_1_SPEED)},                   // 861
  {47, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PROCESSOR_2_SPEED)},                   // 862
  {48, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PROCESSOR_1_STEPPING)},                // 970
  {49, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PROCESSOR_2_STEPPING)},                // 971
  {50, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PROCESSOR_1_MICROCODE)},               // 967
  {51, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PROCESSOR_2_MICROCODE)},               // 968
  {52, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_MEMORY_SPEED)},                        // 973
  {53, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_1_PROMPT)},                       // 921
  {69, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_1_VALUE)},                        // 920
  {54, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_2_PROMPT)},                       // 923
  {70, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_2_VALUE)},                        // 922
  {55, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_3_PROMPT)},                       // 925
  {71, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_3_VALUE)},                        // 924
  {56, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_4_PROMPT)},                       // 927
  {72, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_4_VALUE)},                        // 926
  {57, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_5_PROMPT)},                       // 929
  {73, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_5_VALUE)},                        // 928
  {58, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_6_PROMPT)},                       // 931
  {74, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_6_VALUE)},                        // 930
  {59, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_7_PROMPT)},                       // 933
  {75, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_7_VALUE)},                        // 932
  {60, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_8_PROMPT)},                       // 935
  {76, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_8_VALUE)},                        // 934
  {61, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_9_PROMPT)},                       // 937
  {77, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_9_VALUE)},                        // 936
  {62, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_10_PROMPT)},                      // 939
  {78, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_10_VALUE)},                       // 938
  {63, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_11_PROMPT)},                      // 941
  {79, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_11_VALUE)},                       // 940
  {64, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_12_PROMPT)},                      // 943
  {80, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_12_VALUE)},                       // 942
  {65, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_13_PROMPT)},                      // 945
  {81, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_13_VALUE)},                       // 944
  {66, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_14_PROMPT)},                      // 947
  {82, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_14_VALUE)},                       // 946
  {67, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_15_PROMPT)},                      // 949
  {83, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_15_VALUE)},                       // 948
  {68, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_16_PROMPT)},                      // 951
  {84, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SLOT_16_VALUE)},                       // 950
  {100, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ITEM_100)},                           // 796
  {101, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ITEM_101)},                           // 797
  {102, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ITEM_102)},                           // 798
  {103, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ITEM_103)},                           // 799
  {104, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ITEM_104)},                           // 800
  {105, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_ITEM_105)},                           // 801
  {107, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_OPTION_ROM_MANAGEMENT)},              // 1216
  {108, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_REFERENCE_CODE_REVISION)},            // 1004
  {109, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PANEL_SERIAL_NUMBER)},                // 894
  {110, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PANEL_TYPE)},                         // 892
  {120, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PROCESSOR_1_CORES)},                  // 864
  {121, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_PROCESSOR_2_CORES)},                  // 865
  {122, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_AUDIO_CONTROLLER)},                   // 979
  {125, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_UUID_STANDARD)},                      // 870
  {126, &gZrMainFormsetGuid, STRING_TOKEN(STR_INFO_SMBIOS_UUID)},                        // 1012
  {85, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_LANGUAGE_CHOICE_1)},                    // 685
  {86, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_LANGUAGE_CHOICE_2)},                    // 686
  {87, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_LANGUAGE_CHOICE_3)},                    // 687
  {88, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_LANGUAGE_CHOICE_4)},                    // 688
  {89, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_LANGUAGE_CHOICE_5)},                    // 689
  {90, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_LANGUAGE_CHOICE_6)},                    // 690
  {91, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_LANGUAGE_CHOICE_7)},                    // 691
  {92, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_LANGUAGE_CHOICE_8)},                    // 692
  {93, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_LANGUAGE_CHOICE_9)},                    // 693
  {94, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_LANGUAGE_CHOICE_10)},                   // 694
  {95, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_LANGUAGE_CHOICE_11)},                   // 695
  {96, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_LANGUAGE_CHOICE_12)},                   // 696
  {97, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_LANGUAGE_CHOICE_13)},                   // 697
  {98, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_LANGUAGE_CHOICE_14)},                   // 698
  {99, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_LANGUAGE_CHOICE_15)},                   // 699
  {111, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_INFO_RECOVERY_AGENT_URL)},             // 625
  {112, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_INFO_RECOVERY_AGENT_USER)},            // 626
  {113, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_INFO_RECOVERY_IMAGE_URL)},             // 627
  {114, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_INFO_RECOVERY_IMAGE_USER)},            // 629
  {115, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_INFO_RECOVERY_PROVISIONING)},          // 630
  {116, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_INFO_RECOVERY_AGENT_VERSION)},         // 631
  {117, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_INFO_RECOVERY_IMAGE_VERSION)},         // 632
  {118, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_INFO_RECOVERY_DRIVER_VERSION)},        // 634
  {119, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_INFO_RECOVERY_MANUFACTURING)},         // 633
  {123, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_INFO_CURRENT_LANGUAGE)},               // 700
  {127, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_INFO_ITEM_127)},                       // 636
  {128, &gZrAdvancedFormsetGuid, STRING_TOKEN(STR_INFO_EMBEDDED_STORAGE_FOR_RECOVERY)},  // 637
  {0, &gZrSecurityFormsetGuid, STRING_TOKEN(STR_INFO_TPM_SPECIFICATION_VERSION)},        // 1187
  {106, &gZrSecurityFormsetGuid, STRING_TOKEN(STR_PROTECT_BIOS_SETTINGS)},               // 1115
  {124, &gZrSecurityFormsetGuid, STRING_TOKEN(STR_INFO_LAST_COVER_REMOVAL)},             // 834
  {23, nullptr, STRING_TOKEN(STR_INFO_ITEM_23)},                                         // 1204
};

static_assert(Zr::CountOf(ItemMap) == 129, "item map rows");

/// The GUID of a package list that this driver added, known without
/// exporting it: its lists hold every setup string in every language.
BOOLEAN OwnPackageListGuid(EFI_HII_HANDLE Handle, EFI_GUID *Guid)
{
  for (UINTN Index = 0; (gSetupFormsets != nullptr) && (Index < SetupFormsetCount); Index++) {
    if (gSetupFormsets[Index].HiiHandle == Handle) {
      CopyGuid(Guid, &gSetupFormsets[Index].FormsetGuid);
      return TRUE;
    }
  }
  if ((gSetupMessageHiiHandle != nullptr) && (gSetupMessageHiiHandle == Handle)) {
    CopyGuid(Guid, &gZrSetupMessageStringsGuid);
    return TRUE;
  }
  return FALSE;
}

BOOLEAN PackageListHasGuid(EFI_HII_HANDLE Handle, CONST EFI_GUID &Guid)
{
  EFI_GUID Own;
  if (OwnPackageListGuid(Handle, &Own)) {
    return CompareGuid(&Own, &Guid);
  }
  UINTN Size = 0;
  if (gHiiDatabase->ExportPackageLists(gHiiDatabase, Handle, &Size, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return FALSE;
  }
  Zr::PoolPtr<EFI_HII_PACKAGE_LIST_HEADER> List(static_cast<EFI_HII_PACKAGE_LIST_HEADER *>(AllocatePool(Size)));
  return List && (Size >= sizeof(EFI_HII_PACKAGE_LIST_HEADER)) &&
         !EFI_ERROR(gHiiDatabase->ExportPackageLists(gHiiDatabase, Handle, &Size, List.Get())) &&
         CompareGuid(&List->PackageListGuid, &Guid);
}

/// The first handle of the database whose package list has the GUID (any
/// list for nullptr); nullptr when there is none. Stops at the first.
EFI_HII_HANDLE FirstPackageListHandle(CONST EFI_GUID *Guid)
{
  Zr::PoolPtr<EFI_HII_HANDLE> Handles(HiiGetHiiHandles(nullptr));
  if (!Handles) {
    return nullptr;
  }
  for (UINTN Index = 0; Handles[Index] != nullptr; Index++) {
    if ((Guid == nullptr) || PackageListHasGuid(Handles[Index], *Guid)) {
      return Handles[Index];
    }
  }
  return nullptr;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI LookupItemString(UINT32 ItemId, EFI_HII_HANDLE *HiiHandle, EFI_STRING_ID *StringId)
{
  if ((HiiHandle == nullptr) || (StringId == nullptr) || (ItemId > LastItemId)) {
    return EFI_INVALID_PARAMETER;
  }
  for (const SetupItemStringEntry &Row : ItemMap) {
    if (Row.ItemId != ItemId) {
      continue;
    }
    EFI_HII_HANDLE Handle = FirstPackageListHandle(Row.FormsetGuid);
    if (Handle == nullptr) {
      return EFI_NOT_FOUND;
    }
    *HiiHandle = Handle;
    *StringId = Row.StringId;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}
