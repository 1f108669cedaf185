/** @file
  Everything a host test of product code needs: gtest, the fake firmware
  and its fixture. Include it before any firmware header.
**/

#ifndef ZR_FAKE_FIRMWARE_H_
#define ZR_FAKE_FIRMWARE_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>

extern "C" {
#include <HostAutoGen.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
}

#include <FakeFirmware/FileSystem.h>
#include <FakeFirmware/Firmware.h>
#include <FakeFirmware/Fixture.h>
#include <FakeFirmware/Hii.h>
#include <FakeFirmware/Hobs.h>
#include <FakeFirmware/HostBus.h>
#include <FakeFirmware/Platform.h>
#include <FakeFirmware/Smm.h>
#include <FakeFirmware/Text.h>

#endif
