zr_add_product_library(EcRamAccessLib Library/EcRamAccessLib/EcRamAccessLib.inf)
zr_add_host_test(EcRamAccessLibTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EcRamAccessTest.cpp
  LIBRARIES EcRamAccessLib
  INF Library/EcRamAccessLib/EcRamAccessLib.inf)
