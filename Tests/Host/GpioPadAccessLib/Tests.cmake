zr_add_product_library(GpioPadAccessLib Library/GpioPadAccessLib/GpioPadAccessLib.inf)
zr_add_host_test(GpioPadAccessLibTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GpioPadAccessTest.cpp
  LIBRARIES GpioPadAccessLib
  INF Library/GpioPadAccessLib/GpioPadAccessLib.inf)
