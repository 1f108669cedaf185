# The remote diagnostics' time library and the pure parts of the driver.
zr_add_product_library(ZrTimeLib Library/ZrTimeLib/ZrTimeLib.inf)

# The string ids of the driver's package, as its build makes them.
set(DiagStrDefs "${ZR_GENERATED}/RemoteDiagStrDefs.h")
zr_string_ids("${DiagStrDefs}" RemoteDiagRunner/RemoteDiagStrings.uni)

# The driver's pure parts: texts, URLs, names and run rules.
add_library(RemoteDiagParts STATIC
  "${ZR_ROOT}/RemoteDiagRunner/DiagText.cpp"
  "${ZR_ROOT}/RemoteDiagRunner/RunRules.cpp")
target_link_libraries(RemoteDiagParts PUBLIC ZrHostFlags)
target_include_directories(RemoteDiagParts PUBLIC "${ZR_ROOT}/RemoteDiagRunner")
target_compile_options(RemoteDiagParts PRIVATE ${ZR_AUTOGEN_INCLUDE} "SHELL:-include ${DiagStrDefs}" ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(RemoteDiagnosticsTest
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CalendarTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DiagTextTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunRulesTest.cpp
  LIBRARIES RemoteDiagParts ZrTimeLib
  INF RemoteDiagRunner/RemoteDiagRunner.inf)

# The driver without its entry point.
set(DiagDriverSources)
foreach(Source DiagDialogs DiagnosticsRun ExecuteDiagnostics LogUpload ModuleState Settings SetupQuestions VolumeFiles)
  list(APPEND DiagDriverSources "${ZR_ROOT}/RemoteDiagRunner/${Source}.cpp")
endforeach()
add_library(RemoteDiagDriver STATIC ${DiagDriverSources})
target_link_libraries(RemoteDiagDriver PUBLIC ZrHostFlags RemoteDiagParts)
target_compile_options(RemoteDiagDriver PRIVATE ${ZR_AUTOGEN_INCLUDE} "SHELL:-include ${DiagStrDefs}" ${ZR_PRODUCT_WARNINGS})

zr_add_product_library(ZrCommonLib Library/ZrCommonLib/ZrCommonLib.inf)
zr_add_product_library(ZrNetworkSetupLib Library/ZrNetworkSetupLib/ZrNetworkSetupLib.inf)

zr_add_host_test(RemoteDiagDriverTest
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ScheduleTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TransportTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QuestionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunTest.cpp
  LIBRARIES RemoteDiagDriver RemoteDiagParts ZrTimeLib ZrNetworkSetupLib ZrCommonLib
  INF RemoteDiagRunner/RemoteDiagRunner.inf)
target_compile_definitions(RemoteDiagDriverTest PRIVATE
  ZR_DIAG_STRINGS_UNI="${ZR_ROOT}/RemoteDiagRunner/RemoteDiagStrings.uni")

# The board's TAR reader, against archives of the host's GNU tar.
add_library(TarReaderStandIn STATIC "${ZR_ROOT}/Emulator/StandIns/Diagnostics/TarArchive.cpp")
target_link_libraries(TarReaderStandIn PUBLIC ZrHostFlags)
target_include_directories(TarReaderStandIn PUBLIC "${ZR_ROOT}/Emulator/StandIns/Diagnostics")
target_compile_options(TarReaderStandIn PRIVATE ${ZR_AUTOGEN_INCLUDE} ${ZR_PRODUCT_WARNINGS})

zr_add_host_test(TarReaderStandInTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TarArchiveTest.cpp
  LIBRARIES TarReaderStandIn)
