# The camera updater: transport, image formats, digests and every flashing
# sequence against the ISP model with its NOR flash.
find_package(OpenSSL REQUIRED)
add_library(CameraFlashing STATIC
  "${ZR_ROOT}/CameraFwUpdate/BankFamilyFlash.cpp"
  "${ZR_ROOT}/CameraFwUpdate/BigNumber.cpp"
  "${ZR_ROOT}/CameraFwUpdate/CameraDiscovery.cpp"
  "${ZR_ROOT}/CameraFwUpdate/CameraImageFormat.cpp"
  "${ZR_ROOT}/CameraFwUpdate/CameraRsa.cpp"
  "${ZR_ROOT}/CameraFwUpdate/DigestRecovery.cpp"
  "${ZR_ROOT}/CameraFwUpdate/DualBankUpdate.cpp"
  "${ZR_ROOT}/CameraFwUpdate/DualRegionFlash.cpp"
  "${ZR_ROOT}/CameraFwUpdate/FlashCore.cpp"
  "${ZR_ROOT}/CameraFwUpdate/IspTransport.cpp"
  "${ZR_ROOT}/CameraFwUpdate/OnePassFlash.cpp"
  "${ZR_ROOT}/CameraFwUpdate/Sha256.cpp"
  "${ZR_ROOT}/CameraFwUpdate/SpiFlash.cpp")
target_link_libraries(CameraFlashing PUBLIC ZrHostFlags)
target_include_directories(CameraFlashing PUBLIC "${ZR_ROOT}/CameraFwUpdate")
target_compile_options(CameraFlashing PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

add_library(CameraIspModel STATIC "${ZR_ROOT}/Emulator/DeviceModels/Core/CameraIsp.cpp")
target_link_libraries(CameraIspModel PUBLIC ZrHostFlags)
target_include_directories(CameraIspModel PUBLIC "${ZR_ROOT}/Emulator/DeviceModels/Include")
target_compile_options(CameraIspModel PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(CameraFwUpdateTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CameraFlashTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ImageDigestTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CameraFaultsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CameraImageFormatTest.cpp
  LIBRARIES CameraFlashing CameraIspModel OpenSSL::Crypto
  INF CameraFwUpdate/CameraFwUpdate.inf)

# The driver around the flashing: the update callback and the records.
# ZrCommonLib and EcRamAccessLib come from their own folders, the FMP library
# from TouchpadFwUpdate's.
add_library(CameraFwUpdateDriver STATIC
  "${ZR_ROOT}/CameraFwUpdate/CameraDirectUpdate.cpp"
  "${ZR_ROOT}/CameraFwUpdate/CameraFmpUpdate.cpp"
  "${ZR_ROOT}/CameraFwUpdate/CameraFwUpdateEntry.cpp"
  "${ZR_ROOT}/CameraFwUpdate/CameraInventory.cpp"
  "${ZR_ROOT}/CameraFwUpdate/CameraKeys.cpp"
  "${ZR_ROOT}/CameraFwUpdate/CameraUpdate.cpp")
target_link_libraries(CameraFwUpdateDriver PUBLIC ZrHostFlags)
target_include_directories(CameraFwUpdateDriver PUBLIC "${ZR_ROOT}/CameraFwUpdate")
target_compile_options(CameraFwUpdateDriver PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})
zr_add_host_test(CameraUpdateCallbackTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CameraUpdateTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CameraInventoryTest.cpp
  LIBRARIES CameraFwUpdateDriver CameraFlashing CameraIspModel FmpDeviceUpdateLib EcRamAccessLib ZrCommonLib
  INF CameraFwUpdate/CameraFwUpdate.inf)
