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
