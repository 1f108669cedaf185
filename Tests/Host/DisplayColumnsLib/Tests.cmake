# Console columns of texts, and the dialog boxes laid out by them.
zr_add_product_library(DisplayColumnsLib Library/DisplayColumnsLib/DisplayColumnsLib.inf)

# The board's dialog geometry: pure arithmetic over sizes and strings.
add_library(DialogLayout STATIC "${ZR_ROOT}/Emulator/StandIns/Dialogs/Layout.cpp")
target_link_libraries(DialogLayout PUBLIC ZrHostFlags DisplayColumnsLib)
target_include_directories(DialogLayout PUBLIC "${ZR_ROOT}/Emulator/StandIns/Dialogs")
target_compile_options(DialogLayout PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(DisplayColumnsLibTest
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DisplayColumnsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogLayoutTest.cpp
  LIBRARIES DialogLayout DisplayColumnsLib)
