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
