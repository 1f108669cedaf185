# UsbPortOptions: port enable words, the implementation record, the device
# filter's rule and the rows of the per-port questions.
add_library(UsbPortOptionsCore STATIC
  "${ZR_ROOT}/UsbPortOptions/UsbPortMasks.cpp"
  "${ZR_ROOT}/UsbPortOptions/UsbPortRows.cpp")
target_link_libraries(UsbPortOptionsCore PUBLIC ZrHostFlags)
target_include_directories(UsbPortOptionsCore PUBLIC "${ZR_ROOT}/UsbPortOptions")
target_compile_options(UsbPortOptionsCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(UsbPortOptionsTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UsbPortMasksTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UsbPortRowsTest.cpp
  LIBRARIES UsbPortOptionsCore
  INF UsbPortOptions/UsbPortOptions.inf)
