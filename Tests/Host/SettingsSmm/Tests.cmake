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

add_library(UsbFactoryConfigCore STATIC
  "${ZR_ROOT}/SettingsSmm/UsbFactoryConfigSmm/UsbPortConfig.cpp"
  "${ZR_ROOT}/SettingsSmm/UsbFactoryConfigSmm/UsbPortDisable.cpp")
target_link_libraries(UsbFactoryConfigCore PUBLIC ZrHostFlags)
target_include_directories(UsbFactoryConfigCore PUBLIC "${ZR_ROOT}/SettingsSmm/UsbFactoryConfigSmm")
target_compile_options(UsbFactoryConfigCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(UsbFactoryConfigTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UsbPortConfigTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UsbPortDisableTest.cpp
  LIBRARIES UsbFactoryConfigCore
  INF SettingsSmm/UsbFactoryConfigSmm/UsbFactoryConfigSmm.inf)

add_library(KbcSettingsCore STATIC
  "${ZR_ROOT}/SettingsSmm/KbcSettingsSmm/AcpiModeAreas.cpp"
  "${ZR_ROOT}/SettingsSmm/KbcSettingsSmm/GpioOutput.cpp"
  "${ZR_ROOT}/SettingsSmm/KbcSettingsSmm/KbcEcAccess.cpp"
  "${ZR_ROOT}/SettingsSmm/KbcSettingsSmm/SleepEntryRules.cpp")
target_link_libraries(KbcSettingsCore PUBLIC ZrHostFlags)
target_include_directories(KbcSettingsCore PUBLIC "${ZR_ROOT}/SettingsSmm/KbcSettingsSmm")
target_compile_options(KbcSettingsCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(KbcSettingsTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KbcEcAccessTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SleepEntryRulesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/AcpiModeAreasTest.cpp
  LIBRARIES KbcSettingsCore EcRamAccessLib GpioPadAccessLib
  INF SettingsSmm/KbcSettingsSmm/KbcSettingsSmm.inf)

add_library(WakeOnUsbCore STATIC "${ZR_ROOT}/SettingsSmm/WakeOnUsbSmm/WakeOnUsbSetting.cpp")
target_link_libraries(WakeOnUsbCore PUBLIC ZrHostFlags)
target_include_directories(WakeOnUsbCore PUBLIC "${ZR_ROOT}/SettingsSmm/WakeOnUsbSmm")
target_compile_options(WakeOnUsbCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(WakeOnUsbTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WakeOnUsbTest.cpp
  LIBRARIES WakeOnUsbCore SettingProviderLib BufferWriterLib
  INF SettingsSmm/WakeOnUsbSmm/WakeOnUsbSmm.inf)

add_library(FeatureSettingsCore STATIC
  "${ZR_ROOT}/SettingsSmm/FeatureSettingsSmm/FeatureSettingTables.cpp"
  "${ZR_ROOT}/SettingsSmm/FeatureSettingsSmm/FeatureRules.cpp")
target_link_libraries(FeatureSettingsCore PUBLIC ZrHostFlags)
target_include_directories(FeatureSettingsCore PUBLIC "${ZR_ROOT}/SettingsSmm/FeatureSettingsSmm")
target_compile_options(FeatureSettingsCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(FeatureSettingsTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FeatureSettingsTest.cpp
  LIBRARIES FeatureSettingsCore SettingProviderLib BufferWriterLib
  INF SettingsSmm/FeatureSettingsSmm/FeatureSettingsSmm.inf)

# The SMM entry glue, with the SMM services table of these tests.
add_library(SettingsSmmServices STATIC "${CMAKE_CURRENT_LIST_DIR}/SmmServices.cpp")
target_link_libraries(SettingsSmmServices PUBLIC ZrHostFlags)
target_compile_options(SettingsSmmServices PRIVATE ${ZR_AUTOGEN_INCLUDE})

# zr_settings_smm_module(Driver Core [libraries]): the driver's entry glue over
# its core, tested by <Driver>Test.cpp.
function(zr_settings_smm_module Driver Core)
  add_library(${Driver}Module STATIC "${ZR_ROOT}/SettingsSmm/${Driver}/${Driver}.cpp")
  target_link_libraries(${Driver}Module PUBLIC ${Core})
  target_compile_options(${Driver}Module PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})
  zr_add_host_test(${Driver}Test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${Driver}Test.cpp
    LIBRARIES ${Driver}Module ${Core} ${ARGN} SettingsSmmServices
    INF SettingsSmm/${Driver}/${Driver}.inf)
endfunction()

zr_settings_smm_module(WakeOnUsbSmm WakeOnUsbCore SettingProviderLib BufferWriterLib)
zr_settings_smm_module(ThunderboltSettingsSmm ThunderboltSettingsCore SettingProviderLib BufferWriterLib)
zr_settings_smm_module(FeatureSettingsSmm FeatureSettingsCore SettingProviderLib BufferWriterLib)
# EDK II's PCI configuration access through ports 0xCF8 and 0xCFC, over the host bus.
add_library(SettingsSmmPciLib STATIC "${ZR_EDK2}/MdePkg/Library/BasePciLibCf8/PciLib.c"
                                     "${ZR_EDK2}/MdePkg/Library/BasePciCf8Lib/PciCf8Lib.c")
target_link_libraries(SettingsSmmPciLib PUBLIC ZrHostFlags)
target_compile_options(SettingsSmmPciLib PRIVATE ${ZR_AUTOGEN_INCLUDE} -w)

zr_settings_smm_module(KbcSettingsSmm KbcSettingsCore EcRamAccessLib GpioPadAccessLib SettingProviderLib
                       BufferWriterLib SettingsSmmPciLib)
target_sources(KbcSettingsSmmModule PRIVATE "${ZR_ROOT}/SettingsSmm/KbcSettingsSmm/PciWakePme.cpp")
