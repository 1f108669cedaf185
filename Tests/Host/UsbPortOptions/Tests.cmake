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

# The driver around them: the port service, the setup variables, the
# Advanced formset and the SMM message.
add_library(UsbPortOptionsDriver STATIC
  "${ZR_ROOT}/UsbPortOptions/UsbPortPolicy.cpp"
  "${ZR_ROOT}/UsbPortOptions/UsbPortQuestions.cpp")
target_link_libraries(UsbPortOptionsDriver PUBLIC ZrHostFlags UsbPortOptionsCore)
target_compile_options(UsbPortOptionsDriver PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(UsbPortDriverTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UsbPortDriverTest.cpp
  LIBRARIES UsbPortOptionsDriver UsbPortOptionsCore EcRamAccessLib ZrCommonLib
  INF UsbPortOptions/UsbPortOptions.inf)
