# The board data driver: platform-support data, the board rules, the SMBIOS
# data per platform and the error signal's POST code.
# The libraries it carries, declared once whichever folders are built.
function(zr_board_data_libraries)
  if(NOT TARGET ErrorSignalLib)
    zr_add_product_library(ErrorSignalLib Library/ErrorSignalLib/ErrorSignalLib.inf)
  endif()
  if(NOT TARGET EcRamAccessLib)
    zr_add_product_library(EcRamAccessLib Library/EcRamAccessLib/EcRamAccessLib.inf)
  endif()
endfunction()
cmake_language(DEFER CALL zr_board_data_libraries)

# The driver without its entry and the HOB and SMBIOS glue that the board tests cover.
add_library(BoardDataDxeCore STATIC
  "${ZR_ROOT}/BoardDataDxe/BoardRules.cpp"
  "${ZR_ROOT}/BoardDataDxe/EcVersion.cpp"
  "${ZR_ROOT}/BoardDataDxe/ErrorSignalDxe.cpp"
  "${ZR_ROOT}/BoardDataDxe/PanelBrightness.cpp"
  "${ZR_ROOT}/BoardDataDxe/PlatformSupport.cpp"
  "${ZR_ROOT}/BoardDataDxe/SmbiosTables.cpp")
target_link_libraries(BoardDataDxeCore PUBLIC ZrHostFlags)
target_include_directories(BoardDataDxeCore PUBLIC "${ZR_ROOT}/BoardDataDxe")
target_compile_options(BoardDataDxeCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(BoardDataDxeTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlatformSupportTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BoardRulesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SmbiosTablesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/EcVersionTest.cpp
  LIBRARIES BoardDataDxeCore ErrorSignalLib EcRamAccessLib
  INF BoardDataDxe/BoardDataDxe.inf)
