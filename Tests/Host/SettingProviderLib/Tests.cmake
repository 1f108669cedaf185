zr_add_product_library(SettingProviderLib Library/SettingProviderLib/SettingProviderLib.inf)
zr_add_host_test(SettingProviderLibTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingSlotsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingRegistrationTest.cpp
  LIBRARIES SettingProviderLib BufferWriterLib
  INF Library/SettingProviderLib/SettingProviderLib.inf)
