# The SMM setting providers: their tables and rules, without the SMM entry glue.
add_library(ThunderboltSettingsCore STATIC
  "${ZR_ROOT}/SettingsSmm/ThunderboltSettingsSmm/ThunderboltSettingTables.cpp"
  "${ZR_ROOT}/SettingsSmm/ThunderboltSettingsSmm/ThunderboltRules.cpp")
target_link_libraries(ThunderboltSettingsCore PUBLIC ZrHostFlags)
target_include_directories(ThunderboltSettingsCore PUBLIC "${ZR_ROOT}/SettingsSmm/ThunderboltSettingsSmm")
target_compile_options(ThunderboltSettingsCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(ThunderboltSettingsTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ThunderboltSettingsTest.cpp
  LIBRARIES ThunderboltSettingsCore SettingProviderLib BufferWriterLib
  INF SettingsSmm/ThunderboltSettingsSmm/ThunderboltSettingsSmm.inf)

add_library(UsbFactoryConfigCore STATIC "${ZR_ROOT}/SettingsSmm/UsbFactoryConfigSmm/UsbPortConfig.cpp")
target_link_libraries(UsbFactoryConfigCore PUBLIC ZrHostFlags)
target_include_directories(UsbFactoryConfigCore PUBLIC "${ZR_ROOT}/SettingsSmm/UsbFactoryConfigSmm")
target_compile_options(UsbFactoryConfigCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(UsbFactoryConfigTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UsbPortConfigTest.cpp
  LIBRARIES UsbFactoryConfigCore
  INF SettingsSmm/UsbFactoryConfigSmm/UsbFactoryConfigSmm.inf)
