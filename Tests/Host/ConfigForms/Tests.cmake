# The setup forms driver's pure parts: the configuration-request header and
# hex texts, the IFR walks, and the texts of the system-information page.
add_library(ConfigFormsCore STATIC
  "${ZR_ROOT}/ConfigForms/ConfigHeader.cpp"
  "${ZR_ROOT}/ConfigForms/IfrScan.cpp"
  "${ZR_ROOT}/ConfigForms/SystemInfoText.cpp")
target_link_libraries(ConfigFormsCore PUBLIC ZrHostFlags)
target_include_directories(ConfigFormsCore PUBLIC "${ZR_ROOT}/ConfigForms")
target_compile_options(ConfigFormsCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(ConfigFormsTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigHeaderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/IfrScanTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SystemInfoTextTest.cpp
  LIBRARIES ConfigFormsCore
  INF ConfigForms/ConfigForms.inf)

# The question handlers over fake platform protocols: the driver without
# its entry, its item map (generated string ids) and its SMBIOS walk.
# The common library, which these tests carry.
zr_add_product_library(ZrCommonLib Library/ZrCommonLib/ZrCommonLib.inf)
add_library(ConfigFormsHandlers STATIC
  "${ZR_ROOT}/ConfigForms/ConfigAccess.cpp"
  "${ZR_ROOT}/ConfigForms/CustomDefaults.cpp"
  "${ZR_ROOT}/ConfigForms/ItemStringMap.cpp"
  "${ZR_ROOT}/ConfigForms/Passwords.cpp"
  "${ZR_ROOT}/ConfigForms/QuestionDispatch.cpp"
  "${ZR_ROOT}/ConfigForms/SetupDialogs.cpp"
  "${ZR_ROOT}/ConfigForms/SetupSmmRequests.cpp"
  "${ZR_ROOT}/ConfigForms/TextSettingEditors.cpp")
target_link_libraries(ConfigFormsHandlers PUBLIC ZrHostFlags)
# The dialog texts' ids, as the string tool numbers them.
zr_string_ids("${ZR_GENERATED}/ConfigForms/AutoGen.h" ConfigForms/ConfigFormsStrings.uni)
target_include_directories(ConfigFormsHandlers PUBLIC "${ZR_ROOT}/ConfigForms" "${ZR_GENERATED}/ConfigForms")
target_compile_options(ConfigFormsHandlers PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(ConfigFormsHandlersTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PasswordsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DispatchTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/TextSettingEditorsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ItemStringMapTest.cpp
  LIBRARIES ConfigFormsHandlers ConfigFormsCore ZrCommonLib
  INF ConfigForms/ConfigForms.inf)
