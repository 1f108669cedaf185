zr_add_product_library(DevFwUpdateLib Library/DevFwUpdateLib/DevFwUpdateLib.inf)
target_include_directories(DevFwUpdateLib PUBLIC "${ZR_ROOT}/Library/DevFwUpdateLib")
zr_add_host_test(DevFwUpdateLibTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceImageLayoutTest.cpp
  LIBRARIES DevFwUpdateLib
  INF Library/DevFwUpdateLib/DevFwUpdateLib.inf)
