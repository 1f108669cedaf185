# The ME updater's pure parts: image layout, client answers, handed-over images.
add_library(EngineReflashCore STATIC
  "${ZR_ROOT}/EngineReflash/MeImageLayout.cpp"
  "${ZR_ROOT}/EngineReflash/MeReplies.cpp"
  "${ZR_ROOT}/EngineReflash/UpdateImages.cpp")
target_link_libraries(EngineReflashCore PUBLIC ZrHostFlags)
target_include_directories(EngineReflashCore PUBLIC "${ZR_ROOT}/EngineReflash")
target_compile_options(EngineReflashCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(EngineReflashTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MeImageLayoutTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MeRepliesTest.cpp
  LIBRARIES EngineReflashCore
  INF EngineReflash/EngineReflash.inf)

# The image files and the volume helpers they use. ZrCommonLib,
# ZrBootOptionLib and DevFwUpdateLib come from their own folders.
zr_add_product_library(EngineReflashEmbeddedLib Library/EmbeddedRecoveryDeviceLib/EmbeddedRecoveryDeviceLib.inf)
add_library(EngineReflashFiles STATIC
  "${ZR_ROOT}/EngineReflash/ImageFiles.cpp"
  "${ZR_ROOT}/EngineReflash/DeviceHelpers.cpp")
target_link_libraries(EngineReflashFiles PUBLIC ZrHostFlags)
target_include_directories(EngineReflashFiles PUBLIC "${ZR_ROOT}/EngineReflash")
target_compile_options(EngineReflashFiles PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})
zr_add_host_test(EngineReflashFilesTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageFilesTest.cpp
  LIBRARIES EngineReflashFiles DevFwUpdateLib EngineReflashEmbeddedLib ZrBootOptionLib ZrCommonLib
  INF EngineReflash/EngineReflash.inf)

# The HECI client over a scripted ME.
add_library(EngineReflashClient STATIC
  "${ZR_ROOT}/EngineReflash/MeHeciBus.cpp"
  "${ZR_ROOT}/EngineReflash/MeUpdateClient.cpp")
target_link_libraries(EngineReflashClient PUBLIC ZrHostFlags)
target_include_directories(EngineReflashClient PUBLIC "${ZR_ROOT}/EngineReflash")
target_compile_options(EngineReflashClient PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})
zr_add_host_test(EngineReflashClientTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MeUpdateClientTest.cpp
  LIBRARIES EngineReflashClient EngineReflashCore
  INF EngineReflash/EngineReflash.inf)

# Update, promotion and restore end to end, over the board's ME model: the
# callbacks, and the power cut at each persistent write in turn.
add_library(EngineReflashFlow STATIC
  "${ZR_ROOT}/EngineReflash/BoardStrap.cpp"
  "${ZR_ROOT}/EngineReflash/BootDevices.cpp"
  "${ZR_ROOT}/EngineReflash/EventLog.cpp"
  "${ZR_ROOT}/EngineReflash/IshUpdate.cpp"
  "${ZR_ROOT}/EngineReflash/MeFlash.cpp"
  "${ZR_ROOT}/EngineReflash/MeGates.cpp"
  "${ZR_ROOT}/EngineReflash/MeRecovery.cpp")
target_link_libraries(EngineReflashFlow PUBLIC ZrHostFlags)
target_include_directories(EngineReflashFlow PUBLIC "${ZR_ROOT}/EngineReflash")
target_compile_options(EngineReflashFlow PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS}
  "SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/EngineReflashStrings.h")
zr_add_host_test(EngineReflashPowerCutTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PowerCutTest.cpp
  LIBRARIES EngineReflashFlow EngineReflashFiles EngineReflashClient EngineReflashCore DevFwUpdateLib
            EngineReflashEmbeddedLib ZrBootOptionLib GpioPadAccessLib ZrCommonLib
  INF EngineReflash/EngineReflash.inf)
zr_add_host_test(EngineReflashUpdateFlowTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UpdateFlowTest.cpp
  LIBRARIES EngineReflashFlow EngineReflashFiles EngineReflashClient EngineReflashCore DevFwUpdateLib
            EngineReflashEmbeddedLib ZrBootOptionLib GpioPadAccessLib ZrCommonLib
  INF EngineReflash/EngineReflash.inf)
