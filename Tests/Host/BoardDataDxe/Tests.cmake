# The board data driver: platform-support data, the board rules, the SMBIOS
# data per platform, the error signal's POST code, and its boot whole.
# The libraries it carries.
zr_add_product_library(ErrorSignalLib Library/ErrorSignalLib/ErrorSignalLib.inf)
zr_add_product_library(EcRamAccessLib Library/EcRamAccessLib/EcRamAccessLib.inf)
zr_add_product_library(GpioPadAccessLib Library/GpioPadAccessLib/GpioPadAccessLib.inf)

# The driver whole.
set(BoardDataSources)
foreach(Source BoardDataEntry BoardRules Checkpoint EcBoardSettings EcVersion ErrorSignalDxe PanelBrightness
               PlatformSupport SmbiosData SmbiosTables)
  list(APPEND BoardDataSources "${ZR_ROOT}/BoardDataDxe/${Source}.cpp")
endforeach()
add_library(BoardDataDxeCore STATIC ${BoardDataSources})
target_link_libraries(BoardDataDxeCore PUBLIC ZrHostFlags)
target_include_directories(BoardDataDxeCore PUBLIC "${ZR_ROOT}/BoardDataDxe")
target_compile_options(BoardDataDxeCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(BoardDataDxeTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlatformSupportTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BoardRulesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SmbiosTablesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/EcVersionTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BoardDataFlowTest.cpp
  LIBRARIES BoardDataDxeCore ErrorSignalLib GpioPadAccessLib EcRamAccessLib
  INF BoardDataDxe/BoardDataDxe.inf)
