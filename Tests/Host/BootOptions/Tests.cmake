# The boot option library and the boot menu's listing and legacy parts.
zr_add_product_library(ZrBootOptionLib Library/ZrBootOptionLib/ZrBootOptionLib.inf)
target_include_directories(ZrBootOptionLib PUBLIC "${ZR_ROOT}/Library/ZrBootOptionLib")

# The boot menu without its entry point, whose string package only the
# firmware build generates.
add_library(StartChooserParts STATIC
  "${ZR_ROOT}/StartChooser/BbsPriorities.cpp"
  "${ZR_ROOT}/StartChooser/LegacyBoot.cpp"
  "${ZR_ROOT}/StartChooser/MenuEntries.cpp")
target_link_libraries(StartChooserParts PUBLIC ZrHostFlags)
target_include_directories(StartChooserParts PUBLIC "${ZR_ROOT}/StartChooser")
target_compile_options(StartChooserParts PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

# The common library, which these tests carry.
zr_add_product_library(ZrCommonLib Library/ZrCommonLib/ZrCommonLib.inf)

zr_add_host_test(BootOptionFormatTest
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LoadOptionFormatTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DevicePathTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BootPolicyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MenuEntriesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BbsPrioritiesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BootDecisionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BootServiceDoubles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HandleDevicePath.cpp
  LIBRARIES StartChooserParts ZrBootOptionLib ZrCommonLib
  INF StartChooser/StartChooser.inf)

zr_add_host_test(BootOptionVariablesTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoadOptionsTest.cpp
  LIBRARIES ZrBootOptionLib ZrCommonLib
  INF StartChooser/StartChooser.inf)

zr_add_host_test(LegacyBootTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LegacyBootTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HandleDevicePath.cpp
  LIBRARIES StartChooserParts ZrBootOptionLib ZrCommonLib
  INF StartChooser/StartChooser.inf)

zr_add_host_test(BootLoadOptionTest
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BootLoadOptionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BootServiceDoubles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HandleDevicePath.cpp
  LIBRARIES ZrBootOptionLib ZrCommonLib
  INF StartChooser/StartChooser.inf)
