zr_add_product_library(BufferWriterLib Library/BufferWriterLib/BufferWriterLib.inf)
zr_add_host_test(BufferWriterLibTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BufferWriterTest.cpp
  LIBRARIES BufferWriterLib
  INF Library/BufferWriterLib/BufferWriterLib.inf)
