zr_add_product_library(ZrCommonLib Library/ZrCommonLib/ZrCommonLib.inf)
zr_add_host_test(ZrCommonLibTest
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MemoryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StringsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModeQueriesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SmmCallTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FilesTest.cpp
  LIBRARIES ZrCommonLib
  INF Library/ZrCommonLib/ZrCommonLib.inf)
