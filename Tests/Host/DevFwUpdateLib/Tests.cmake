# The device-firmware library: capsule tables, FirmwareUpdate entries, the
# hand-over with its power check and the DEVFW backups.
zr_add_product_library(DevFwUpdateLib Library/DevFwUpdateLib/DevFwUpdateLib.inf)
target_include_directories(DevFwUpdateLib PUBLIC "${ZR_ROOT}/Library/DevFwUpdateLib")
zr_add_host_test(DevFwUpdateLibTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceImageLayoutTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DeviceHandOverTest.cpp
  LIBRARIES DevFwUpdateLib ZrCommonLib
  INF Library/DevFwUpdateLib/DevFwUpdateLib.inf)
