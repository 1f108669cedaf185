/** @file
  The IPv4 configuration of a chosen interface: the static settings as the
  network client holds them, their checks, and what reaches the interface.
**/

#include <FakeFirmware/FakeFirmware.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <Library/ZrNetworkSetupLib.h>
#include "NetworkSetupInternal.h"
}

namespace {

/// The network client's options, the interface's IPv4 configuration and its
/// address service, as one interface offers them.
class Ipv4ConfigTest : public Zr::Host::FirmwareTest {
protected:
  Ipv4ConfigTest()
  {
    sCurrent = this;
    // The library keeps the services it found; each test brings its own.
    gZrNetworkSetup = {};
    mClient.GetClientOption = GetOption;
    mClient.SetClientOption = SetOption;
    mConfig.SetData = SetData;
    mConfig.GetData = GetData;
    mNic.GetAddressInfo = GetAddressInfo;
    mNic.GetDnsServers = GetDnsServers;
    mNic.ReleaseNicAddress = Release;
    Fw().Install(gZrNetworkClientProtocolGuid, &mClient);
    mInterface = Fw().Install(gZrNicAddressProtocolGuid, &mNic);
    Fw().Install(gEfiIp4Config2ProtocolGuid, &mConfig, mInterface);
  }
  ~Ipv4ConfigTest() override
  {
    gZrNetworkSetup = {};
    sCurrent = nullptr;
  }

  VOID Static(std::map<UINTN, std::string> Texts)
  {
    mStaticEnable = 1;
    mTexts = std::move(Texts);
  }

  /// The policies and manual addresses set, in order.
  std::vector<std::string> mSet;
  std::map<UINTN, std::string> mTexts;
  UINT8 mStaticEnable = 0;
  EFI_STATUS mPolicyStatus = EFI_SUCCESS;
  UINTN mReleases = 0;
  EFI_HANDLE mInterface = nullptr;

private:
  static Ipv4ConfigTest &Self() { return *sCurrent; }

  static EFI_STATUS EFIAPI GetOption(ZR_NETWORK_CLIENT_PROTOCOL *, UINTN Option, VOID *Value)
  {
    if (Option == ZR_NET_OPTION_STATIC_ENABLE) {
      *static_cast<UINT8 *>(Value) = Self().mStaticEnable;
      return EFI_SUCCESS;
    }
    auto Text = Self().mTexts.find(Option);
    if (Text == Self().mTexts.end()) {
      return EFI_NOT_FOUND;
    }
    auto *Copy = static_cast<CHAR8 *>(Self().Fw().AllocateForTest(Text->second.size() + 1));
    std::memcpy(Copy, Text->second.c_str(), Text->second.size() + 1);
    *static_cast<CHAR8 **>(Value) = Copy;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetOption(ZR_NETWORK_CLIENT_PROTOCOL *, UINTN, VOID *) { return EFI_SUCCESS; }

  static EFI_STATUS EFIAPI SetData(EFI_IP4_CONFIG2_PROTOCOL *, EFI_IP4_CONFIG2_DATA_TYPE Type, UINTN, VOID *Data)
  {
    if (Type == Ip4Config2DataTypePolicy) {
      Self().mSet.push_back(*static_cast<UINT32 *>(Data) == Ip4Config2PolicyStatic ? "static" : "dhcp");
      return Self().mPolicyStatus;
    }
    if (Type == Ip4Config2DataTypeManualAddress) {
      Self().mSet.push_back("address");
    } else if (Type == Ip4Config2DataTypeGateway) {
      Self().mSet.push_back("gateway");
    }
    return EFI_SUCCESS;
  }
  // Nothing to save: the interface starts unconfigured.
  static EFI_STATUS EFIAPI GetData(EFI_IP4_CONFIG2_PROTOCOL *, EFI_IP4_CONFIG2_DATA_TYPE, UINTN *, VOID *)
  {
    return EFI_NOT_FOUND;
  }

  static EFI_STATUS EFIAPI GetAddressInfo(ZR_NIC_ADDRESS_PROTOCOL *, EFI_IPv4_ADDRESS *Address, EFI_IPv4_ADDRESS *Mask,
                                          EFI_IPv4_ADDRESS *Gateway)
  {
    *Address = {{10, 0, 0, 5}};
    *Mask = {{255, 0, 0, 0}};
    *Gateway = {{10, 0, 0, 1}};
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetDnsServers(ZR_NIC_ADDRESS_PROTOCOL *, BOOLEAN *HasSecond, EFI_IPv4_ADDRESS *First,
                                         EFI_IPv4_ADDRESS *)
  {
    *HasSecond = FALSE;
    *First = {{10, 0, 0, 2}};
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Release(ZR_NIC_ADDRESS_PROTOCOL *)
  {
    Self().mReleases++;
    return EFI_SUCCESS;
  }

  static inline Ipv4ConfigTest *sCurrent = nullptr;
  ZR_NETWORK_CLIENT_PROTOCOL mClient = {};
  EFI_IP4_CONFIG2_PROTOCOL mConfig = {};
  ZR_NIC_ADDRESS_PROTOCOL mNic = {};
};

TEST_F(Ipv4ConfigTest, AMissingStaticSettingIsJudgedAsZero)
{
  struct Case {
    const char *Name;
    std::map<UINTN, std::string> Texts;
    EFI_STATUS Expected;
  };
  const Case Cases[] = {
    {"no address, so no mask either", {}, ZR_NET_STATUS_BAD_MASK},
    {"no mask", {{ZR_NET_OPTION_STATIC_ADDRESS, "10.0.0.5"}}, ZR_NET_STATUS_BAD_MASK},
    {"no gateway",
     {{ZR_NET_OPTION_STATIC_ADDRESS, "10.0.0.5"}, {ZR_NET_OPTION_STATIC_MASK, "255.0.0.0"}},
     ZR_NET_STATUS_GATEWAY_RESERVED},
    {"an unreadable address",
     {{ZR_NET_OPTION_STATIC_ADDRESS, "10.0.0.5x"}, {ZR_NET_OPTION_STATIC_MASK, "255.0.0.0"}},
     ZR_NET_STATUS_BAD_ADDRESS},
  };
  for (const Case &Entry : Cases) {
    Static(Entry.Texts);
    mSet.clear();
    EXPECT_EQ(ConfigureIpv4(mInterface), Entry.Expected) << Entry.Name;
    EXPECT_TRUE(mSet.empty()) << Entry.Name;  // nothing reaches the interface
  }
}

TEST_F(Ipv4ConfigTest, AStaticConfigurationReachesTheInterfaceAndARefusedPolicyIsReturned)
{
  Static({{ZR_NET_OPTION_STATIC_ADDRESS, "10.0.0.5/8"},
          {ZR_NET_OPTION_STATIC_MASK, "255.0.0.0"},
          {ZR_NET_OPTION_STATIC_GATEWAY, "10.0.0.1"}});
  EXPECT_EQ(ConfigureIpv4(mInterface), EFI_SUCCESS);
  EXPECT_EQ(mSet, (std::vector<std::string>{"static", "address", "gateway"}));
  EXPECT_EQ(mReleases, 1u);

  mSet.clear();
  mPolicyStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ(ConfigureIpv4(mInterface), EFI_DEVICE_ERROR);
  EXPECT_EQ(mSet, (std::vector<std::string>{"static"}));
  EXPECT_EQ(mReleases, 2u);
}

}  // namespace
