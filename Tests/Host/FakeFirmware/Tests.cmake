# The fake firmware's own promises that every host test relies on.
zr_add_host_test(FakeFirmwareTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/FakeFirmwareTest.cpp)
