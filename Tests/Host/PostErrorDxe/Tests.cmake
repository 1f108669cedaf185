# The POST-error driver's pure parts: report lists, the SMM answer walk,
# dialog lines, the 'HWSS' records and the manufacturing log ring.
zr_add_product_library(PostErrorBufferWriterLib Library/BufferWriterLib/BufferWriterLib.inf)
add_library(PostErrorDxeCore STATIC
  "${ZR_ROOT}/PostErrorDxe/LogRing.cpp"
  "${ZR_ROOT}/PostErrorDxe/ReportLists.cpp"
  "${ZR_ROOT}/PostErrorDxe/TextLines.cpp"
  "${ZR_ROOT}/PostErrorDxe/TextRecords.cpp")
target_link_libraries(PostErrorDxeCore PUBLIC ZrHostFlags)
target_include_directories(PostErrorDxeCore PUBLIC "${ZR_ROOT}/PostErrorDxe")
target_compile_options(PostErrorDxeCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(PostErrorDxeTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PostErrorPartsTest.cpp
  LIBRARIES PostErrorDxeCore PostErrorBufferWriterLib
  INF PostErrorDxe/PostErrorDxe.inf)

# The manufacturing log as it is written from the clock.
add_library(PostErrorManufacturingLog STATIC "${ZR_ROOT}/PostErrorDxe/ManufacturingLog.cpp")
target_link_libraries(PostErrorManufacturingLog PUBLIC ZrHostFlags PostErrorDxeCore)
target_compile_options(PostErrorManufacturingLog PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(PostErrorLogTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ManufacturingLogTest.cpp
  LIBRARIES PostErrorManufacturingLog PostErrorDxeCore PostErrorBufferWriterLib
  INF PostErrorDxe/PostErrorDxe.inf)

# The texts of error codes, with the string ids of the driver's package.
set(PostErrorStrDefs "${ZR_GENERATED}/PostErrorDxeStrDefs.h")
zr_string_ids("${PostErrorStrDefs}" PostErrorDxe/PostErrorDxeStrings.uni)
add_library(PostErrorMessageText STATIC
  "${ZR_ROOT}/PostErrorDxe/MessageText.cpp"
  "${ZR_ROOT}/PostErrorDxe/RecordText.cpp")
target_link_libraries(PostErrorMessageText PUBLIC ZrHostFlags PostErrorDxeCore)
target_compile_options(PostErrorMessageText PRIVATE ${ZR_AUTOGEN_INCLUDE} "SHELL:-include ${PostErrorStrDefs}"
  ${ZR_PRODUCT_WARNINGS})

zr_add_product_library(ZrCommonLib Library/ZrCommonLib/ZrCommonLib.inf)

zr_add_host_test(PostErrorTextTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MessageTextTest.cpp
  LIBRARIES PostErrorMessageText ZrCommonLib
  INF PostErrorDxe/PostErrorDxe.inf)
target_compile_options(PostErrorTextTest PRIVATE "SHELL:-include ${PostErrorStrDefs}")
