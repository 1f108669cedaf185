# The graphics driver's pure rules: option-ROM and capability walks, the
# version texts, EDID repairs, the brightness curve, the inventory choices
# and the video-BIOS output choices.
add_library(DisplayBringupRules STATIC
  "${ZR_ROOT}/DisplayBringup/BrightnessCurve.cpp"
  "${ZR_ROOT}/DisplayBringup/EdidRepair.cpp"
  "${ZR_ROOT}/DisplayBringup/InventoryRules.cpp"
  "${ZR_ROOT}/DisplayBringup/LegacyOutputRules.cpp"
  "${ZR_ROOT}/DisplayBringup/OptionRom.cpp"
  "${ZR_ROOT}/DisplayBringup/VbtData.cpp"
  "${ZR_ROOT}/DisplayBringup/VersionText.cpp")
target_link_libraries(DisplayBringupRules PUBLIC ZrHostFlags)
target_include_directories(DisplayBringupRules PUBLIC "${ZR_ROOT}/DisplayBringup")
target_compile_options(DisplayBringupRules PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(DisplayBringupTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EdidRepairTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BrightnessCurveTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/OptionRomTest.cpp ${CMAKE_CURRENT_LIST_DIR}/OutputRulesTest.cpp
  LIBRARIES DisplayBringupRules
  INF DisplayBringup/DisplayBringup.inf)

# The firmware layer's INT 10h paths and lid-switch steps, without the entry
# and the pieces that need the string package.
# The common library, which these tests carry.
zr_add_product_library(ZrCommonLib Library/ZrCommonLib/ZrCommonLib.inf)
add_library(DisplayBringupCore STATIC
  "${ZR_ROOT}/DisplayBringup/BacklightTable.cpp"
  "${ZR_ROOT}/DisplayBringup/DisplayServices.cpp"
  "${ZR_ROOT}/DisplayBringup/LegacyVideoSwitch.cpp"
  "${ZR_ROOT}/DisplayBringup/LidSwitch.cpp"
  "${ZR_ROOT}/DisplayBringup/LidSwitchIntel.cpp"
  "${ZR_ROOT}/DisplayBringup/PanelEdid.cpp")
target_link_libraries(DisplayBringupCore PUBLIC DisplayBringupRules ZrCommonLib)
target_compile_options(DisplayBringupCore PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(DisplayBringupFirmwareTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LegacyVideoTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LidSwitchTest.cpp
  LIBRARIES DisplayBringupCore
  INF DisplayBringup/DisplayBringup.inf)
