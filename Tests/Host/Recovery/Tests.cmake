# The recovery agent's pure parts, its file-tree walks, and the two
# libraries it shares with other deliverables.
find_package(ZLIB REQUIRED)

# The agent without its firmware-only layer (entry, string package, dialogs,
# SMM and disk I/O).
add_library(ReimageAgentParts STATIC
  "${ZR_ROOT}/ReimageAgent/DownloadUrl.cpp"
  "${ZR_ROOT}/ReimageAgent/Fat32Layout.cpp"
  "${ZR_ROOT}/ReimageAgent/FileTree.cpp"
  "${ZR_ROOT}/ReimageAgent/GptLayout.cpp"
  "${ZR_ROOT}/ReimageAgent/ManifestText.cpp"
  "${ZR_ROOT}/ReimageAgent/RecoveryPaths.cpp")
target_link_libraries(ReimageAgentParts PUBLIC ZrHostFlags)
target_include_directories(ReimageAgentParts PUBLIC "${ZR_ROOT}/ReimageAgent")
target_compile_options(ReimageAgentParts PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

# The libraries the tests need.
zr_add_product_library(ZrCommonLib Library/ZrCommonLib/ZrCommonLib.inf)
zr_add_product_library(ZrBootOptionLib Library/ZrBootOptionLib/ZrBootOptionLib.inf)
zr_add_product_library(ZrNetworkSetupLib Library/ZrNetworkSetupLib/ZrNetworkSetupLib.inf)
zr_add_product_library(EmbeddedRecoveryDeviceLib Library/EmbeddedRecoveryDeviceLib/EmbeddedRecoveryDeviceLib.inf)

zr_add_host_test(RecoveryFormatsTest
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DownloadUrlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ManifestTextTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RecoveryPathsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RamDiskLayoutTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InfoLogRecordTest.cpp
  LIBRARIES ReimageAgentParts ZLIB::ZLIB
  INF ReimageAgent/ReimageAgent.inf)

zr_add_host_test(RecoveryTreesTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileTreeTest.cpp
  LIBRARIES ReimageAgentParts ZrCommonLib
  INF ReimageAgent/ReimageAgent.inf)

zr_add_host_test(RecoveryLibrariesTest
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Ipv4TextTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Ipv4ConfigTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BootOrderMoveTest.cpp
  LIBRARIES ZrNetworkSetupLib EmbeddedRecoveryDeviceLib ZrBootOptionLib ZrCommonLib
  INF ReimageAgent/ReimageAgent.inf)
# The configuration test resets the library's kept services between tests.
target_include_directories(RecoveryLibrariesTest PRIVATE "${ZR_ROOT}/Library/ZrNetworkSetupLib")

# The board's regular-expression matcher, which reads the agent's grammar.
add_library(RegexStandIn STATIC "${ZR_ROOT}/Emulator/StandIns/Recovery/RegexMatcher.cpp")
target_link_libraries(RegexStandIn PUBLIC ZrHostFlags)
target_include_directories(RegexStandIn PUBLIC "${ZR_ROOT}/Emulator/StandIns/Recovery")
target_compile_options(RegexStandIn PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(RegexStandInTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RegexMatcherTest.cpp
  LIBRARIES RegexStandIn ReimageAgentParts)
