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
