# The remote diagnostics' time library and the pure parts of the driver.
zr_add_product_library(ZrTimeLib Library/ZrTimeLib/ZrTimeLib.inf)

# The driver's pure parts: texts, URLs, names and run rules.
add_library(RemoteDiagParts STATIC
  "${ZR_ROOT}/RemoteDiagRunner/DiagText.cpp"
  "${ZR_ROOT}/RemoteDiagRunner/RunRules.cpp")
target_link_libraries(RemoteDiagParts PUBLIC ZrHostFlags)
target_include_directories(RemoteDiagParts PUBLIC "${ZR_ROOT}/RemoteDiagRunner")
target_compile_options(RemoteDiagParts PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(RemoteDiagnosticsTest
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CalendarTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DiagTextTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunRulesTest.cpp
  LIBRARIES RemoteDiagParts ZrTimeLib
  INF RemoteDiagRunner/RemoteDiagRunner.inf)
