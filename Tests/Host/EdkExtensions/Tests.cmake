# The additions to EDK II's SMM CPU driver: their decisions, without the
# processor state and the exit (what QEMU cannot raise, #MC and the
# monitor's dispatch, is covered here).
add_library(SmmViolationCore STATIC "${ZR_ROOT}/EdkExtensions/PiSmmCpuDxeSmm/SmmViolationRules.cpp")
target_link_libraries(SmmViolationCore PUBLIC ZrHostFlags)
target_include_directories(SmmViolationCore PUBLIC "${ZR_ROOT}/EdkExtensions/PiSmmCpuDxeSmm")
target_compile_options(SmmViolationCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(SmmViolationRulesTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SmmViolationRulesTest.cpp
  LIBRARIES SmmViolationCore)

add_library(SmmMappingCore STATIC "${ZR_ROOT}/EdkExtensions/PiSmmCpuDxeSmm/LegacySupportRule.cpp")
target_link_libraries(SmmMappingCore PUBLIC ZrHostFlags)
target_include_directories(SmmMappingCore PUBLIC "${ZR_ROOT}/EdkExtensions/PiSmmCpuDxeSmm")
target_compile_options(SmmMappingCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(LegacySupportRuleTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LegacySupportRuleTest.cpp
  LIBRARIES SmmMappingCore)
