# The PD updater's pure parts: image tables, checksums, versions, result codes.
add_library(TypeCPdUpdateCore STATIC
  "${ZR_ROOT}/TypeCPdUpdate/PdImageLayout.cpp")
target_link_libraries(TypeCPdUpdateCore PUBLIC ZrHostFlags)
target_include_directories(TypeCPdUpdateCore PUBLIC "${ZR_ROOT}/TypeCPdUpdate")
target_compile_options(TypeCPdUpdateCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(TypeCPdUpdateTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PdImageLayoutTest.cpp
  LIBRARIES TypeCPdUpdateCore
  INF TypeCPdUpdate/TypeCPdUpdate.inf)
