# The PD updater: image tables, checksums, versions and result codes, the
# progress poll over the "CFWI" requests and the update callback.
add_library(TypeCPdUpdateCore STATIC
  "${ZR_ROOT}/TypeCPdUpdate/PdImageLayout.cpp")
target_link_libraries(TypeCPdUpdateCore PUBLIC ZrHostFlags)
target_include_directories(TypeCPdUpdateCore PUBLIC "${ZR_ROOT}/TypeCPdUpdate")
target_compile_options(TypeCPdUpdateCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(TypeCPdUpdateTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PdImageLayoutTest.cpp
  LIBRARIES TypeCPdUpdateCore
  INF TypeCPdUpdate/TypeCPdUpdate.inf)

# ZrCommonLib and DevFwUpdateLib come from their own folders.
zr_add_product_library(TypeCPdEcLib Library/EcRamAccessLib/EcRamAccessLib.inf)
add_library(TypeCPdControllers STATIC
  "${ZR_ROOT}/TypeCPdUpdate/PdControllers.cpp"
  "${ZR_ROOT}/TypeCPdUpdate/PdProgress.cpp"
  "${ZR_ROOT}/TypeCPdUpdate/PdUpdateFlow.cpp")
target_link_libraries(TypeCPdControllers PUBLIC ZrHostFlags)
target_include_directories(TypeCPdControllers PUBLIC "${ZR_ROOT}/TypeCPdUpdate")
target_compile_options(TypeCPdControllers PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS}
  "SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/TypeCPdUpdateStrings.h")
zr_add_host_test(TypeCPdProgressTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PdProgressTest.cpp
  LIBRARIES TypeCPdControllers TypeCPdUpdateCore DevFwUpdateLib TypeCPdEcLib ZrCommonLib
  INF TypeCPdUpdate/TypeCPdUpdate.inf)
# The update callback over the board's PD controller and EC models.
zr_add_host_test(TypeCPdUpdateFlowTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PdUpdateFlowTest.cpp
  LIBRARIES TypeCPdControllers TypeCPdUpdateCore DevFwUpdateLib TypeCPdEcLib ZrCommonLib
  INF TypeCPdUpdate/TypeCPdUpdate.inf)
