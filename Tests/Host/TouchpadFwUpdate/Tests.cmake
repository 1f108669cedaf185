# The touchpad updater with its vendors' FMP drivers played by the test.
# ZrCommonLib and DevFwUpdateLib come from their own folders.
zr_add_product_library(FmpDeviceUpdateLib Library/FmpDeviceUpdateLib/FmpDeviceUpdateLib.inf)
add_library(TouchpadFwUpdateCore STATIC
  "${ZR_ROOT}/TouchpadFwUpdate/ClickPadUpdate.cpp"
  "${ZR_ROOT}/TouchpadFwUpdate/TouchpadFwUpdateEntry.cpp"
  "${ZR_ROOT}/TouchpadFwUpdate/UpdatePackage.cpp")
target_link_libraries(TouchpadFwUpdateCore PUBLIC ZrHostFlags)
target_include_directories(TouchpadFwUpdateCore PUBLIC "${ZR_ROOT}/TouchpadFwUpdate")
target_compile_options(TouchpadFwUpdateCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})
zr_add_host_test(TouchpadFwUpdateTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TouchpadUpdateTest.cpp
  LIBRARIES TouchpadFwUpdateCore FmpDeviceUpdateLib DevFwUpdateLib ZrCommonLib
  INF TouchpadFwUpdate/TouchpadFwUpdate.inf)
