# The board identification module and the libraries it carries: straps to
# board identity, the thermal table, the config-block walk, the EC readiness
# wait, and its boot through PEI.
zr_add_product_library(GpioPadAccessLib Library/GpioPadAccessLib/GpioPadAccessLib.inf)
zr_add_product_library(EcRamAccessLib Library/EcRamAccessLib/EcRamAccessLib.inf)
zr_add_product_library(ErrorSignalLib Library/ErrorSignalLib/ErrorSignalLib.inf)
zr_add_product_library(PolicyConfigBlockLib Library/PolicyConfigBlockLib/PolicyConfigBlockLib.inf)

# The module whole, on the fake's PEI services.
add_library(BoardIdPeiCore STATIC
  "${ZR_ROOT}/BoardIdPei/BoardIdentity.cpp"
  "${ZR_ROOT}/BoardIdPei/BoardIdPei.cpp"
  "${ZR_ROOT}/BoardIdPei/BoardStraps.cpp"
  "${ZR_ROOT}/BoardIdPei/ErrorSignalPei.cpp"
  "${ZR_ROOT}/BoardIdPei/PolicyFixups.cpp"
  "${ZR_ROOT}/BoardIdPei/ThermalRows.cpp"
  "${ZR_ROOT}/BoardIdPei/ThermalTable.cpp"
  "${ZR_ROOT}/BoardIdPei/ThermalTablePpi.cpp")
target_link_libraries(BoardIdPeiCore PUBLIC ZrHostFlags)
target_include_directories(BoardIdPeiCore PUBLIC "${ZR_ROOT}/BoardIdPei")
target_compile_options(BoardIdPeiCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(BoardIdPeiTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BoardIdentityTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ThermalTableTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ConfigBlockTest.cpp ${CMAKE_CURRENT_LIST_DIR}/EcReadinessTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ErrorSignalPeiTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PeiFlowTest.cpp
  LIBRARIES BoardIdPeiCore PolicyConfigBlockLib ErrorSignalLib GpioPadAccessLib EcRamAccessLib
  INF BoardIdPei/BoardIdPei.inf)
