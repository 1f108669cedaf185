# The error signal's LED code and beep pattern, on virtual time.
if(NOT TARGET ErrorSignalLib)
  zr_add_product_library(ErrorSignalLib Library/ErrorSignalLib/ErrorSignalLib.inf)
endif()
function(zr_error_signal_libraries)
  if(NOT TARGET EcRamAccessLib)
    zr_add_product_library(EcRamAccessLib Library/EcRamAccessLib/EcRamAccessLib.inf)
  endif()
endfunction()
cmake_language(DEFER CALL zr_error_signal_libraries)
zr_add_host_test(ErrorSignalLibTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ErrorPatternTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SpeakerDevice.h
  LIBRARIES ErrorSignalLib EcRamAccessLib)
