# RadioPolicy: the module tables, the radio state rule, the CMOS checksum,
# the radio device table and the identity record.
add_library(RadioPolicyCore STATIC
  "${ZR_ROOT}/RadioPolicy/RadioTables.cpp"
  "${ZR_ROOT}/RadioPolicy/RadioState.cpp")
target_link_libraries(RadioPolicyCore PUBLIC ZrHostFlags)
target_include_directories(RadioPolicyCore PUBLIC "${ZR_ROOT}/RadioPolicy")
target_compile_options(RadioPolicyCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(RadioPolicyTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RadioTablesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RadioStateTest.cpp
  LIBRARIES RadioPolicyCore
  INF RadioPolicy/RadioPolicy.inf)

# The driver around them, with the string ids of its package.
set(RadioStrDefs "${ZR_GENERATED}/RadioPolicyStrDefs.h")
zr_string_ids("${RadioStrDefs}" RadioPolicy/RadioPolicyStrings.uni)

add_library(RadioPolicyDriver STATIC
  "${ZR_ROOT}/RadioPolicy/RadioApply.cpp"
  "${ZR_ROOT}/RadioPolicy/RadioHardware.cpp"
  "${ZR_ROOT}/RadioPolicy/RadioPolicyEntry.cpp"
  "${ZR_ROOT}/RadioPolicy/RadioVariables.cpp"
  "${ZR_ROOT}/RadioPolicy/WwanSlot.cpp")
target_link_libraries(RadioPolicyDriver PUBLIC ZrHostFlags RadioPolicyCore)
target_compile_options(RadioPolicyDriver PRIVATE ${ZR_AUTOGEN_INCLUDE} "SHELL:-include ${RadioStrDefs}"
  ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(RadioDriverTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RadioDriverTest.cpp
  LIBRARIES RadioPolicyDriver RadioPolicyCore EcRamAccessLib GpioPadAccessLib ZrCommonLib
  INF RadioPolicy/RadioPolicy.inf)
