# The error signal's LED code and beep pattern, on virtual time.
zr_add_product_library(ErrorSignalLib Library/ErrorSignalLib/ErrorSignalLib.inf)
zr_add_product_library(EcRamAccessLib Library/EcRamAccessLib/EcRamAccessLib.inf)
zr_add_host_test(ErrorSignalLibTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ErrorPatternTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SpeakerDevice.h
  LIBRARIES ErrorSignalLib EcRamAccessLib)
