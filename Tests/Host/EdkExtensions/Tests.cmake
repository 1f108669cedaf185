# Our additions to EDK II's SMM CPU driver: their decisions, without the
# processor state and the exit (what QEMU cannot raise, #MC and the
# monitor's dispatch, is covered here), and the legacy-support reading.
add_library(SmmCpuExtensionsCore STATIC
  "${ZR_ROOT}/EdkExtensions/PiSmmCpuDxeSmm/SmmViolationRules.cpp"
  "${ZR_ROOT}/EdkExtensions/PiSmmCpuDxeSmm/LegacySupportRule.cpp")
target_link_libraries(SmmCpuExtensionsCore PUBLIC ZrHostFlags)
target_include_directories(SmmCpuExtensionsCore PUBLIC "${ZR_ROOT}/EdkExtensions/PiSmmCpuDxeSmm")
target_compile_options(SmmCpuExtensionsCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(SmmViolationRulesTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SmmViolationRulesTest.cpp
  LIBRARIES SmmCpuExtensionsCore)
zr_add_host_test(LegacySupportRuleTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LegacySupportRuleTest.cpp
  LIBRARIES SmmCpuExtensionsCore)
