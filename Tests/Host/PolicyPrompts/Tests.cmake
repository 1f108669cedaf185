# The boot-time policy prompts.
zr_add_product_library(ZrTimeLib Library/ZrTimeLib/ZrTimeLib.inf)
zr_add_product_library(ZrCommonLib Library/ZrCommonLib/ZrCommonLib.inf)
zr_add_product_library(EcRamAccessLib Library/EcRamAccessLib/EcRamAccessLib.inf)

# The cover-removal driver whole.
set(CoverSources)
foreach(Source ChassisSentryEntry CoverPolicy CoverQuestions CoverRules CoverTexts)
  list(APPEND CoverSources "${ZR_ROOT}/PolicyPrompts/ChassisSentry/${Source}.cpp")
endforeach()
add_library(ChassisSentryModule STATIC ${CoverSources})
target_link_libraries(ChassisSentryModule PUBLIC ZrHostFlags ZrTimeLib)
target_include_directories(ChassisSentryModule PUBLIC "${ZR_ROOT}/PolicyPrompts/ChassisSentry")
set(CoverStrDefs "${ZR_GENERATED}/ChassisSentryStringsStrDefs.h")
zr_string_ids("${CoverStrDefs}" PolicyPrompts/ChassisSentry/ChassisSentryStrings.uni)
target_compile_options(ChassisSentryModule PRIVATE ${ZR_AUTOGEN_INCLUDE} "SHELL:-include ${CoverStrDefs}"
                                                   ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(ChassisSentryTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoverRulesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CoverFlowTest.cpp
  LIBRARIES ChassisSentryModule ZrCommonLib
  INF PolicyPrompts/ChassisSentry/ChassisSentry.inf)

# The battery safety-mode driver whole.
add_library(BatteryRecallPromptModule STATIC
  "${ZR_ROOT}/PolicyPrompts/BatteryRecallPrompt/BatteryRecallPrompt.cpp"
  "${ZR_ROOT}/PolicyPrompts/BatteryRecallPrompt/RecallSearch.cpp")
target_link_libraries(BatteryRecallPromptModule PUBLIC ZrHostFlags)
target_include_directories(BatteryRecallPromptModule PUBLIC "${ZR_ROOT}/PolicyPrompts/BatteryRecallPrompt")
set(BatteryStrDefs "${ZR_GENERATED}/BatteryRecallPromptStringsStrDefs.h")
zr_string_ids("${BatteryStrDefs}" PolicyPrompts/BatteryRecallPrompt/BatteryRecallPromptStrings.uni)
target_compile_options(BatteryRecallPromptModule PRIVATE ${ZR_AUTOGEN_INCLUDE} "SHELL:-include ${BatteryStrDefs}"
                                                         ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(BatteryRecallPromptTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecallSearchTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BatteryPromptTest.cpp
  LIBRARIES BatteryRecallPromptModule ZrCommonLib EcRamAccessLib
  INF PolicyPrompts/BatteryRecallPrompt/BatteryRecallPrompt.inf)

# The DMA-protection driver whole, with fake ACPI table protocols.
set(DmaSources)
foreach(Source DmaMeasurement.c DmaProtectionEntry.cpp DmaQuestions.cpp DmaSettings.cpp DmaWarnings.cpp DmarOptIn.cpp)
  list(APPEND DmaSources "${ZR_ROOT}/PolicyPrompts/DmaProtectionPolicy/${Source}")
endforeach()
add_library(DmaProtectionModule STATIC ${DmaSources})
target_link_libraries(DmaProtectionModule PUBLIC ZrHostFlags)
target_include_directories(DmaProtectionModule PUBLIC "${ZR_ROOT}/PolicyPrompts/DmaProtectionPolicy")
set(DmaStrDefs "${ZR_GENERATED}/DmaProtectionPolicyStringsStrDefs.h")
zr_string_ids("${DmaStrDefs}" PolicyPrompts/DmaProtectionPolicy/DmaProtectionPolicyStrings.uni)
target_compile_options(DmaProtectionModule PRIVATE ${ZR_AUTOGEN_INCLUDE} "SHELL:-include ${DmaStrDefs}"
                                                   ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(DmaProtectionTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DmarOptInTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DmaProtectionFlowTest.cpp
  LIBRARIES DmaProtectionModule ZrCommonLib
  INF PolicyPrompts/DmaProtectionPolicy/DmaProtectionPolicy.inf)
