# The boot-time policy prompts' rules: the cover policy and its history
# text, the DMA warnings and the DMAR flag, the recall-list search.
add_library(PolicyPromptRules STATIC
  "${ZR_ROOT}/PolicyPrompts/ChassisSentry/CoverRules.cpp"
  "${ZR_ROOT}/PolicyPrompts/BatteryRecallPrompt/RecallSearch.cpp")
target_link_libraries(PolicyPromptRules PUBLIC ZrHostFlags)
target_include_directories(PolicyPromptRules PUBLIC
  "${ZR_ROOT}/PolicyPrompts/ChassisSentry" "${ZR_ROOT}/PolicyPrompts/BatteryRecallPrompt")
target_compile_options(PolicyPromptRules PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

if(NOT TARGET ZrTimeLib)
  zr_add_product_library(ZrTimeLib Library/ZrTimeLib/ZrTimeLib.inf)
endif()
target_link_libraries(PolicyPromptRules PUBLIC ZrTimeLib)

zr_add_host_test(PolicyPromptsTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoverRulesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RecallSearchTest.cpp
  LIBRARIES PolicyPromptRules)

# The DMAR opt-in step of the DMA-protection driver, against fake ACPI table protocols.
add_library(DmaProtectionOptIn STATIC "${ZR_ROOT}/PolicyPrompts/DmaProtectionPolicy/DmarOptIn.cpp")
target_link_libraries(DmaProtectionOptIn PUBLIC ZrHostFlags)
target_include_directories(DmaProtectionOptIn PUBLIC "${ZR_ROOT}/PolicyPrompts/DmaProtectionPolicy")
target_compile_options(DmaProtectionOptIn PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(DmaProtectionTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DmarOptInTest.cpp
  LIBRARIES DmaProtectionOptIn
  INF PolicyPrompts/DmaProtectionPolicy/DmaProtectionPolicy.inf)
