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
