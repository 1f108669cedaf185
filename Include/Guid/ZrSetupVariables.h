/** @file
  The setup variables under SetupVariableGuid: one packed record per
  varstore of the setup formsets. The variable of a varstore has the
  varstore's name and exactly the record's size.

  This header is read by C, C++ and the form compiler; the compiler sees
  only the records (VFRCOMPILE), so nothing else may stand outside the
  guarded blocks.
**/

#ifndef ZR_GUID_SETUP_VARIABLES_H_
#define ZR_GUID_SETUP_VARIABLES_H_

#define ZR_SETUP_VARIABLE_GUID                                                                                         \
  {                                                                                                                    \
    0xFB3B9ECE, 0x4ABA, 0x4933,                                                                                        \
    {                                                                                                                  \
      0xB4, 0x9D, 0xB4, 0xD6, 0x7D, 0x89, 0x23, 0x51                                                                   \
    }                                                                                                                  \
  }

#ifndef VFRCOMPILE
#include <Uefi.h>
#endif

// ZR_UefiBootOrder and ZR_LegacyBootOrder: the boot option library's record.
// Included outside the packed block below: the form compiler does not nest
// pack pushes.
#include <Guid/BootOrderRecord.h>

#pragma pack(push, 1)

//
// Records shared with the boot option library and other deliverables.
//

/// ZR_BootOptions.
typedef struct {
  UINT8 NetworkBoot;
  UINT8 PromptOnBootKey;
  UINT8 FastBoot;
  UINT8 StartupDelay;
  UINT8 OpticalBoot;
  UINT8 UsbStorageBoot;
} ZR_BOOT_OPTIONS;

/// ZR_DeviceOptions.
typedef struct {
  UINT8 NumLockAtBoot;
  UINT8 FanAlwaysOn;
  UINT8 BacklitKeyboardTimeout;
  UINT8 OptionRomLaunchPolicy;
  UINT8 IntegratedCamera;
} ZR_DEVICE_OPTIONS;

/// ZR_SecurityOptions: password policy, legacy support and the jumper rule.
typedef struct {
  UINT16 MinimumLength;
  UINT8 SymbolRequired;
  UINT8 NumberRequired;
  UINT8 UpperCaseRequired;
  UINT8 LowerCaseRequired;
  UINT8 SpacesAllowed;
  UINT8 LegacySupport;
  UINT8 SecureBoot;
  UINT8 PasswordPromptOnF9;
  UINT8 PasswordPromptOnRestart;
  UINT8 JumperBlocksCreate;
  UINT8 UsbKeyProvisioning;
  UINT8 PhysicalPresenceForCode;
  UINT8 PasswordOnWake;
  UINT8 Reserved;
} ZR_SECURITY_OPTIONS;

/// ZrNvr: the OS-recovery switches.
typedef struct {
  UINT8 RecoveryEnabled;
  UINT8 NetworkRecoveryAllowed;
  UINT8 RecoverAfterBootFailure;
  UINT8 ConfirmBootFailureRecovery;
} ZR_NVR;

/// ZrRemoteDiagnosticsSettings.
typedef struct {
  CHAR16 UploadUrl[256];
  UINT8 CustomDownload;
  CHAR16 DownloadUrl[256];
  UINT8 Scheduled;
  UINT8 Frequency;
  CHAR16 UploadUser[256];
  CHAR16 UploadPassword[256];
  UINT8 UploadIsMail;
  UINT8 RunAtNextBoot;
} ZR_REMOTE_DIAGNOSTICS_SETTINGS;

/// ZrRemoteDiagnosticsLastExecutionData.
typedef struct {
  UINT64 Status;
  UINT64 Time;
  CHAR16 Text[129];
} ZR_REMOTE_DIAGNOSTICS_RESULT;

/// LidguardInfo: the cover record.
typedef struct {
  UINT8 SensorState;
  UINT8 LockState;
  UINT8 Policy;
  UINT8 CoverLock;
  UINT8 PowerOffOnRemoval;
  UINT8 ClearTpmOnRemoval;
  UINT8 Flags;
  UINT8 Reserved;
  UINT32 RemovalCount;
  UINT32 LastRemovalTime;
} ZR_LIDGUARD_INFO;

/// IntelTechnologiesOptions.
typedef struct {
  UINT8 HyperThreading;
  UINT8 Vtd;
  UINT8 Txt;
  UINT8 Vtx;
  UINT8 TurboBoost;
  UINT8 SpeedStep;
  UINT8 CStates;
  UINT8 MultiCore;
  UINT8 HardwarePStates;
  UINT8 Reserved9[3];
  UINT8 DmaProtection;
  UINT8 PreBootDmaProtection;
  UINT8 Reserved14[16];
} ZR_INTEL_TECHNOLOGIES_OPTIONS;

/// Thunderbolt.
typedef struct {
  UINT8 ControllerPresent;
  UINT8 Reserved1;
  UINT8 SecurityLevel;
  UINT8 Reserved3;
  UINT8 TypeCPorts;
  UINT8 BootSupport;
  UINT8 UsbBootSupport;
  UINT8 PreBootWaitSeconds;
  UINT8 WakeFromDevices;
  UINT8 Reserved9[2];
  UINT8 PasswordForSecurityLevel;
  UINT8 HideNoSecurity;
  UINT8 Reserved13;
  UINT8 ThunderboltMode;
  UINT8 Reserved15[2];
  UINT32 ControllerVersion;
  UINT8 Reserved21[43];
} ZR_THUNDERBOLT;

/// WirelessDev_ID: the radio identities of the last boot.
typedef struct {
  UINT32 WlanId;
  UINT32 WlanSubsystemId;
  UINT32 WwanId1;
  UINT32 BluetoothUsbId;
  UINT32 WwanAlternateId;
  UINT8 WwanBus;
  UINT8 WwanOnly;
  UINT8 GpsOnly;
  UINT8 BluetoothPresent;
  UINT8 WwanGpsCombo;
  UINT8 Reserved25[2];
  UINT32 WwanId2;
  UINT32 WwanId3;
  UINT8 BluetoothKind;
  UINT8 Reserved36;
  UINT8 TileModule;
  UINT8 Reserved38[13];
} ZR_WIRELESS_DEV_ID;

/// WirelessDevs: the radio switches of the Built-In Device Options form.
typedef struct {
  UINT8 Bluetooth;
  UINT8 Wlan;
  UINT8 WiGig;
  UINT8 Wwan;
  UINT8 Gps;
  UINT8 Reserved5;
  UINT8 LanWlanSwitching;
  UINT8 Reserved7;
  UINT8 WwanWakeOnSms;
  UINT8 WakeOnWlan;
  UINT8 BluetoothWake;
  UINT8 TileDeactivate;
  UINT8 Reserved[20];
} ZR_WIRELESS_DEVS;

/// ExUsbPortConfig: the per-group USB port enables.
typedef struct {
  UINT8 Enable;
  UINT8 Port[10];
} ZR_USB_PORT_GROUP;

typedef struct {
  UINT8 AllUsbPorts;
  ZR_USB_PORT_GROUP Group[6];
  UINT8 Docking;
  UINT8 RearOptionPort;
  UINT8 LegacyPortCharging;
  UINT8 ChargingThreshold;
  UINT8 Reserved[15];
} ZR_EX_USB_PORT_CONFIG;

/// ExUsbPortImplementation: what the board offers, published by the port driver.
typedef struct {
  UINT8 Implementation;
  UINT8 PortCount[6];
  UINT8 DockingPorts;
  UINT8 RearOptionPort;
  UINT8 Always1;
  UINT8 PlatformFlags[6];
  UINT8 Reserved[8];
} ZR_EX_USB_PORT_IMPLEMENTATION;

/// SecurityMemFlags: volatile display flags of the Security formset.
typedef struct {
  UINT8 Reserved0[2];
  UINT8 DmaNotBlockedByLegacy;
  UINT8 Reserved3[4];
  UINT8 ManufacturingMode;
  UINT8 Reserved8;
  UINT8 Always1;
  UINT8 Reserved10;
} ZR_SECURITY_MEM_FLAGS;

/// SetupMemFlags: volatile display flags of the Main formset.
typedef struct {
  UINT8 AssetTextTwoLines;
  UINT8 FeatureByteLines;
  UINT8 Reserved2;
  UINT8 HddRaidMode;
  UINT8 LongProductName;
  UINT8 UuidEditable;
} ZR_SETUP_MEM_FLAGS;

/// SetupMiscMemFlags.
typedef struct {
  UINT8 PlatformFlag;
  UINT8 Reserved[5];
} ZR_SETUP_MISC_MEM_FLAGS;

/// ZrCpuFlags: which processors and memory arrays SMBIOS describes.
typedef struct {
  UINT8 Processor[2];
  UINT16 MemoryDevices[2];
} ZR_CPU_FLAGS;

/// PlatformSupport: board feature bytes for the forms.
typedef struct {
  UINT8 Byte[39];
} ZR_PLATFORM_SUPPORT;

/// ZR_TAGS: asset tracking number and ownership tag.
typedef struct {
  CHAR16 AssetTag[81];
  CHAR16 OwnershipTag[81];
} ZR_TAGS;

/// ZR_AudioAlert.
typedef struct {
  UINT8 Enabled;
  UINT8 PasswordFeedback;
} ZR_AUDIO_ALERT;

/// UmaVideoMemory.
typedef struct {
  UINT8 Size4KCapable;
  UINT8 VideoMemorySize;
  UINT8 PreAllocated;
  UINT8 TotalGraphicsMemory;
  UINT8 ApertureSize;
  UINT8 Panel4KMemory;
  UINT8 Reserved6[7];
} ZR_UMA_VIDEO_MEMORY;

/// HddOptions.
typedef struct {
  UINT8 SataMode;
  UINT8 SataPortsAlwaysPowered;
} ZR_HDD_OPTIONS;

/// TpmOptions.
typedef struct {
  UINT8 TpmDevice;
  UINT8 TpmState;
  UINT8 ClearTpm;
  UINT8 PhysicalPresenceBypass;
} ZR_TPM_OPTIONS;

/// BiosPowerOn: the scheduled power-on.
typedef struct {
  UINT8 Sunday;
  UINT8 Monday;
  UINT8 Tuesday;
  UINT8 Wednesday;
  UINT8 Thursday;
  UINT8 Friday;
  UINT8 Saturday;
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Enabled;
  UINT8 Reserved;
} ZR_BIOS_POWER_ON;

/// ZR_DiskLock.
typedef struct {
  UINT8 AutoDriveLock;
  UINT8 DriveLockEnabled;
  UINT8 SecureErase;
  UINT8 Reserved[9];
} ZR_DISK_LOCK;

/// ZR_OstrelSetup: firmware self-healing.
typedef struct {
  UINT8 Enabled;
  UINT8 SureStartPolicy;
  UINT8 SaveRestoreGpt;
  UINT8 NetworkSync;
  UINT8 LockEmbeddedRecovery;
  UINT8 Reserved;
} ZR_OSTREL_SETUP;

/// MeOptions. The ME updater reads byte 9 as "ME firmware enabled".
typedef struct {
  UINT8 Reserved0;
  UINT8 ActiveManagement;
  UINT8 UsbProvisioning;
  UINT8 FirmwareProgressEvents;
  UINT8 UnconfigureAmtOnNextBoot;
  UINT8 VerboseBootMessages;
  UINT8 WatchdogTimer;
  UINT8 OsWatchdogMinutes;
  UINT8 BiosWatchdogMinutes;
  UINT8 MeFirmwareEnabled;
  UINT8 SolTerminalMode;
  UINT8 UsbRedirection;
  UINT8 ShowUnconfigurePrompt;
  UINT8 CiraTimeoutMinutes;
  UINT16 FirmwareMajor;  ///< ME firmware version, kept at boot.
  UINT16 FirmwareMinor;
  UINT16 FirmwareHotfix;
  UINT16 FirmwareBuild;
  UINT8 FirmwareSku;
  UINT8 AmtState;
  UINT8 KvmRedirection;
  UINT8 Reserved25[34];
} ZR_ME_OPTIONS;

/// HybridGraphicsSetup.
typedef struct {
  UINT8 GraphicsMode;
  UINT8 DiscretePresent;
  UINT16 DiscreteVendorId;
  UINT16 DiscreteDeviceId;  ///< Read in PEI with DiscreteOnly.
  UINT8 Reserved6[2];
  UINT8 DiscreteOnly;  ///< 1: the discrete controller drives every display.
  UINT8 Reserved9[14];
} ZR_HYBRID_GRAPHICS_SETUP;

//
// Records of one byte or a few plain option bytes. Each carries its own
// name so that the forms and their users can tell them apart.
//

typedef struct {
  UINT8 Value;
} ZR_VS_A3521D6A;
typedef struct {
  UINT8 Value;
} ZR_VS_A8F1FED6;
typedef struct {
  UINT8 Value;
} ZR_VS_B72460CE;
typedef struct {
  UINT8 Value[3];
} ZR_VS_C1E5937F;
typedef struct {
  UINT8 Value[2];
} ZR_VS_EA43BE5C;
typedef struct {
  UINT8 Policy;
} ZR_ADMIN_AT_POWER_ON_AUTH_POLICY;
typedef struct {
  UINT8 Option;
} ZR_BATTERY_ERROR_OPTION;
typedef struct {
  UINT8 Locked;
} ZR_BIOS_DATA_LOCK;
typedef struct {
  UINT8 Major[3];
  UINT8 Minor[3];
} ZR_BIOS_FEATURE_MAJOR_MINOR_VERSION;
typedef struct {
  UINT8 AllowRollback;
} ZR_BIOS_ROLLBACK;
typedef struct {
  UINT8 BlockSid;
  UINT8 Supported;
} ZR_BLOCK_SID_AUTH_SETUP;
typedef struct {
  UINT8 Device[4];
} ZR_COMMON_BUILT_IN_DEVS_CONFIG;
typedef struct {
  UINT8 Device[4];
} ZR_COMMON_BUILT_IN_DEVS_SUPPRESS;
typedef struct {
  UINT8 PromptOnMemoryChange;
  UINT8 PromptOnStorageChange;
  UINT8 Reserved2;
  UINT8 HidePrompts;
} ZR_CONFIG_CHANGE_PROMPT;
typedef struct {
  UINT8 RuntimePowerManagement;
  UINT8 ExtendedIdleStates;
} ZR_CPU_PWR_MGMT;
typedef struct {
  UINT8 Enabled;
} ZR_DEEP_S3;
typedef struct {
  UINT8 Supported;
} ZR_DEEP_S3_SUPPORT;
typedef struct {
  UINT8 State;
} ZR_DEVICE_GUARD_STATE;
typedef struct {
  UINT8 Disable;
} ZR_DISABLE_BATTERY_ON_NEXT_BOOT;
typedef struct {
  UINT8 DynamicTuning;
  UINT8 HighPerformance;
  UINT8 HighPerformanceOffered;
  UINT8 Reserved3;
  UINT8 PowerSliderPlus;
  UINT8 PowerSliderOffered;
  UINT8 Reserved6[6];
} ZR_DPTF_OPTIONS;
typedef struct {
  UINT8 Enabled;
  UINT8 Reserved;
  CHAR16 Text[4];
} ZR_ELECTRONIC_LABEL;
typedef struct {
  UINT8 Reset;
} ZR_FINGER_PRINT_RESET;
typedef struct {
  UINT8 Enabled;
  UINT8 Present;
} ZR_FLASH_MEDIA_READER;
typedef struct {
  UINT8 Enabled;
} ZR_HEP_CONFIGURATION;
typedef struct {
  UINT8 Enabled;
  UINT8 Reserved[3];
} ZR_INTEL_OPTANE_OPTIONS;
typedef struct {
  UINT8 Implemented;
} ZR_INTEL_OPTANE_OPTIONS_IMPLEMENTED;
typedef struct {
  UINT8 Enabled;
  UINT8 Reserved;
} ZR_INTRUSION_DETECTION_CONFIGURATION;
typedef struct {
  UINT8 SerialPort;
  UINT8 ParallelPort;
  UINT8 Reserved[4];
} ZR_LEGACY_PORT_OPTIONS;
typedef struct {
  UINT8 Option[8];
} ZR_MISC_CON_DEV_SYS_INFO_OPTIONS;
typedef struct {
  UINT8 Option[8];
} ZR_MISC_MOBILE_KBC_BATTERY_MGMT;
typedef struct {
  UINT8 Option[8];
} ZR_MISC_MOBILE_KBC_BOOT_OPTION_CONFIG;
typedef struct {
  UINT8 Option[16];
} ZR_MISC_MOBILE_KBC_BUILT_IN_CONFIG;
typedef struct {
  UINT8 Option[16];
} ZR_MISC_MOBILE_KBC_DEV_CONFIG;
typedef struct {
  UINT8 HighResolution;
} ZR_MISC_MOBILE_KBC_DEV_HIGH_RES_CONFIG;
typedef struct {
  UINT8 SwapFnCtrl;
} ZR_MISC_MOBILE_KBC_DEV_SWAP_CONFIG;
typedef struct {
  UINT8 Enabled;
} ZR_MISC_MOBILE_KBC_EXTEND_PWR_MGMT;
typedef struct {
  UINT8 Enabled;
} ZR_MISC_MOBILE_KBC_HIDDEN_HOTKEY_CONFIG;
typedef struct {
  UINT8 Option[8];
} ZR_MISC_MOBILE_KBC_PWR_MGMT;
typedef struct {
  UINT8 Enabled;
} ZR_MISC_MOBILE_KBC_SWAP_KEYS_CONFIG;
typedef struct {
  UINT8 Flag[2];
} ZR_MUD_AND_SYS_IDS_DISPLAY;
typedef struct {
  UINT8 Enabled;
} ZR_NFC_CONFIG_BUILTIN_OPTIONS;
typedef struct {
  UINT8 Implemented;
} ZR_NFC_OPTION_IMPLEMENTED;
typedef struct {
  UINT8 Enabled;
} ZR_OSTREL_GBE_CONFIG;
typedef struct {
  UINT8 Enabled;
} ZR_P21_CONFIGURATION;
typedef struct {
  UINT8 Option[5];
} ZR_PLATFORM_MISC_BOOT_OPTIONS;
typedef struct {
  UINT8 Option[5];
} ZR_PLATFORM_MISC_BUILT_IN_DEVICE_OPTIONS;
typedef struct {
  UINT8 Option[5];
} ZR_PLATFORM_MISC_DEVICE_CONFIGURATIONS;
typedef struct {
  UINT8 Option[5];
} ZR_PLATFORM_PORT_OPTIONS;
typedef struct {
  UINT8 Option;
} ZR_POWER_CONTROL;
typedef struct {
  UINT8 Prompt;
} ZR_PROMPT_RAID_OROM;
typedef struct {
  UINT8 Flag[2];
} ZR_PW_DISPLAY;
typedef struct {
  UINT8 Enabled;
  UINT8 Reserved;
} ZR_QORV_CONFIGURATION;
typedef struct {
  UINT8 Flag[4];
} ZR_RESTORE_APPLY_DISPLAY;
typedef struct {
  UINT8 Enabled;
  UINT8 Reserved[2];
} ZR_SMART_CARD;
typedef struct {
  UINT8 Supported;
} ZR_SMART_SOUND_SUPPORT;
typedef struct {
  UINT8 Enabled;
} ZR_SMART_SOUND_TECH;
typedef struct {
  UINT8 Mode;
  UINT8 Reserved[7];
} ZR_SOFTWARE_GUARD_TECH;
typedef struct {
  UINT8 LedByFirmware;
} ZR_SWRF_LEDCTRL;
typedef struct {
  UINT8 AudioDevice;
  UINT8 Microphone;
  UINT8 InternalSpeakers;
  UINT8 HeadphoneOutput;
  UINT8 Reserved[4];
} ZR_SYSTEM_AUDIO_DEVICE;
typedef struct {
  UINT8 Hidden[4];
} ZR_SYSTEM_AUDIO_INFO;
typedef struct {
  UINT8 State;
} ZR_THEFT_RECOVERY_STATE;
typedef struct {
  UINT8 Disable;
  UINT8 Reserved;
} ZR_THEFT_RECOVERY_USER_DISABLE;
typedef struct {
  UINT8 Flag[3];
} ZR_TOLLVANE_DISPLAY;
typedef struct {
  UINT8 Policy;
} ZR_TPM_POLICY;
typedef struct {
  UINT8 AllowDisable;
} ZR_UEFI_CA_ALLOW_DISABLE;
typedef struct {
  UINT8 Enabled;
} ZR_UEFI_CA_STATE;
typedef struct {
  UINT8 Enabled;
  UINT8 Reserved[3];
} ZR_VESSIX_DRIVER_SETUP;
typedef struct {
  UINT8 WakeOnUsb;
  UINT8 Offered;
} ZR_WAKE_ON_USB;
typedef struct {
  UINT8 Feature[15];
} ZR_WIRELESS_DEVS_FEATURE;
typedef struct {
  UINT8 WiGig;
  UINT8 Reserved1;
  UINT8 Wlan;
  UINT8 Bluetooth;
} ZR_WIRELESS_DEVS_SUPPORT;
typedef struct {
  UINT8 Update;
} ZR_FW_UPDATE;
typedef struct {
  UINT8 Enabled;
  UINT8 Reserved;
} ZR_GPT_SAVE_RESTORE;
typedef struct {
  UINT8 Mode;
  UINT8 Reserved;
} ZR_GRAPHICS_CONFIGURATION;
typedef struct {
  UINT8 Policy;
} ZR_MBR_GPT_RECOVERY_POLICY;
typedef struct {
  UINT8 Enabled;
  UINT8 Reserved;
} ZR_MBR_SAVE_RESTORE;
typedef struct {
  UINT16 Language;
} ZR_SETUP_LANGUAGE;
typedef struct {
  UINT8 Restricted;
} ZR_USB_CONTROL_OPTIONS;
typedef struct {
  UINT8 Count;
} ZR_USB_TYPE_C_COUNT;
typedef struct {
  UINT8 Enabled;
} ZR_BIOS_AUDIT_LOG_OPTIONS;
typedef struct {
  UINT8 Present;
} ZR_EMMC_DEVICE_PRESENT;
typedef struct {
  UINT8 Address[24];
} ZR_HBMA_ADDRESS_SUBMIT;
typedef struct {
  UINT8 Option[7];
} ZR_HBMA_EMBEDDED_LAN_CONFIG;
typedef struct {
  UINT8 Priority[21];
} ZR_HBMA_PRIORITY_LIST;
typedef struct {
  UINT8 Address[10];
} ZR_HOST_BASE_MAC_ADDRESS;
typedef struct {
  UINT8 Setting;
} ZR_NET_BIOS_UPDATE_AUTOMATIC_SETTING;
typedef struct {
  UINT8 Force;
} ZR_NET_BIOS_UPDATE_FORCE_CHECK;
typedef struct {
  UINT8 Frequency;
} ZR_NET_BIOS_UPDATE_FREQUENCY_TYPE;
typedef struct {
  UINT8 Source;
} ZR_NET_BIOS_UPDATE_SERVER_SOURCE_TYPE;
typedef struct {
  CHAR16 Text[256];
} ZR_NETWORK_TEXT;
typedef struct {
  UINT8 Enabled;
} ZR_NET_UPDATE_BIOS_VIA_NETWORK;
typedef struct {
  UINT16 Seconds;
} ZR_NETWORK_TRANSFER_TIMEOUT;
typedef struct {
  UINT8 Option;
} ZR_NETWORK_TRANSFER_OPTION;
typedef struct {
  UINT8 Enabled;
} ZR_OS_RECOVERY_OPTIONS_NAME;
typedef struct {
  UINT8 Port[6];
} ZR_STORAGE_ENABLE;

#pragma pack(pop)

#ifndef VFRCOMPILE

#define ZR_CHECK_SIZE(Type, Size) STATIC_ASSERT(sizeof(Type) == (Size), #Type " size")

ZR_CHECK_SIZE(ZR_BOOT_ORDER_RECORD, 104);
ZR_CHECK_SIZE(ZR_BOOT_OPTIONS, 6);
ZR_CHECK_SIZE(ZR_DEVICE_OPTIONS, 5);
ZR_CHECK_SIZE(ZR_SECURITY_OPTIONS, 16);
ZR_CHECK_SIZE(ZR_NVR, 4);
ZR_CHECK_SIZE(ZR_REMOTE_DIAGNOSTICS_SETTINGS, 2053);
ZR_CHECK_SIZE(ZR_REMOTE_DIAGNOSTICS_RESULT, 274);
ZR_CHECK_SIZE(ZR_LIDGUARD_INFO, 16);
ZR_CHECK_SIZE(ZR_INTEL_TECHNOLOGIES_OPTIONS, 30);
static_assert(OFFSET_OF(ZR_INTEL_TECHNOLOGIES_OPTIONS, DmaProtection) == 12, "DMA protection at 12");
ZR_CHECK_SIZE(ZR_THUNDERBOLT, 64);
static_assert(OFFSET_OF(ZR_THUNDERBOLT, PasswordForSecurityLevel) == 11, "Thunderbolt byte 11");
static_assert(OFFSET_OF(ZR_THUNDERBOLT, ControllerVersion) == 17, "Thunderbolt version at 17");
ZR_CHECK_SIZE(ZR_WIRELESS_DEV_ID, 51);
ZR_CHECK_SIZE(ZR_WIRELESS_DEVS, 32);
ZR_CHECK_SIZE(ZR_EX_USB_PORT_CONFIG, 86);
ZR_CHECK_SIZE(ZR_EX_USB_PORT_IMPLEMENTATION, 24);
ZR_CHECK_SIZE(ZR_SECURITY_MEM_FLAGS, 11);
ZR_CHECK_SIZE(ZR_SETUP_MEM_FLAGS, 6);
ZR_CHECK_SIZE(ZR_SETUP_MISC_MEM_FLAGS, 6);
ZR_CHECK_SIZE(ZR_CPU_FLAGS, 6);
ZR_CHECK_SIZE(ZR_PLATFORM_SUPPORT, 39);
ZR_CHECK_SIZE(ZR_TAGS, 324);
ZR_CHECK_SIZE(ZR_AUDIO_ALERT, 2);
ZR_CHECK_SIZE(ZR_UMA_VIDEO_MEMORY, 13);
ZR_CHECK_SIZE(ZR_HDD_OPTIONS, 2);
ZR_CHECK_SIZE(ZR_TPM_OPTIONS, 4);
ZR_CHECK_SIZE(ZR_BIOS_POWER_ON, 11);
ZR_CHECK_SIZE(ZR_DISK_LOCK, 12);
ZR_CHECK_SIZE(ZR_OSTREL_SETUP, 6);
ZR_CHECK_SIZE(ZR_ME_OPTIONS, 59);
static_assert(OFFSET_OF(ZR_ME_OPTIONS, MeFirmwareEnabled) == 9, "MeOptions byte 9 is the ME switch");
static_assert(OFFSET_OF(ZR_ME_OPTIONS, KvmRedirection) == 24, "MeOptions layout");
ZR_CHECK_SIZE(ZR_HYBRID_GRAPHICS_SETUP, 23);
static_assert(OFFSET_OF(ZR_HYBRID_GRAPHICS_SETUP, DiscreteDeviceId) == 4, "HybridGraphicsSetup device id at 4");
static_assert(OFFSET_OF(ZR_HYBRID_GRAPHICS_SETUP, DiscreteOnly) == 8, "HybridGraphicsSetup flag at 8");
ZR_CHECK_SIZE(ZR_VS_C1E5937F, 3);
ZR_CHECK_SIZE(ZR_VS_EA43BE5C, 2);
ZR_CHECK_SIZE(ZR_BIOS_FEATURE_MAJOR_MINOR_VERSION, 6);
ZR_CHECK_SIZE(ZR_BLOCK_SID_AUTH_SETUP, 2);
ZR_CHECK_SIZE(ZR_COMMON_BUILT_IN_DEVS_CONFIG, 4);
ZR_CHECK_SIZE(ZR_COMMON_BUILT_IN_DEVS_SUPPRESS, 4);
ZR_CHECK_SIZE(ZR_CONFIG_CHANGE_PROMPT, 4);
ZR_CHECK_SIZE(ZR_CPU_PWR_MGMT, 2);
ZR_CHECK_SIZE(ZR_DPTF_OPTIONS, 12);
ZR_CHECK_SIZE(ZR_ELECTRONIC_LABEL, 10);
ZR_CHECK_SIZE(ZR_FLASH_MEDIA_READER, 2);
ZR_CHECK_SIZE(ZR_INTEL_OPTANE_OPTIONS, 4);
ZR_CHECK_SIZE(ZR_INTRUSION_DETECTION_CONFIGURATION, 2);
ZR_CHECK_SIZE(ZR_LEGACY_PORT_OPTIONS, 6);
ZR_CHECK_SIZE(ZR_MISC_CON_DEV_SYS_INFO_OPTIONS, 8);
ZR_CHECK_SIZE(ZR_MISC_MOBILE_KBC_BATTERY_MGMT, 8);
ZR_CHECK_SIZE(ZR_MISC_MOBILE_KBC_BOOT_OPTION_CONFIG, 8);
ZR_CHECK_SIZE(ZR_MISC_MOBILE_KBC_BUILT_IN_CONFIG, 16);
ZR_CHECK_SIZE(ZR_MISC_MOBILE_KBC_DEV_CONFIG, 16);
ZR_CHECK_SIZE(ZR_MISC_MOBILE_KBC_PWR_MGMT, 8);
ZR_CHECK_SIZE(ZR_MUD_AND_SYS_IDS_DISPLAY, 2);
ZR_CHECK_SIZE(ZR_PLATFORM_MISC_BOOT_OPTIONS, 5);
ZR_CHECK_SIZE(ZR_PLATFORM_MISC_BUILT_IN_DEVICE_OPTIONS, 5);
ZR_CHECK_SIZE(ZR_PLATFORM_MISC_DEVICE_CONFIGURATIONS, 5);
ZR_CHECK_SIZE(ZR_PLATFORM_PORT_OPTIONS, 5);
ZR_CHECK_SIZE(ZR_PW_DISPLAY, 2);
ZR_CHECK_SIZE(ZR_QORV_CONFIGURATION, 2);
ZR_CHECK_SIZE(ZR_RESTORE_APPLY_DISPLAY, 4);
ZR_CHECK_SIZE(ZR_SMART_CARD, 3);
ZR_CHECK_SIZE(ZR_SOFTWARE_GUARD_TECH, 8);
ZR_CHECK_SIZE(ZR_SYSTEM_AUDIO_DEVICE, 8);
ZR_CHECK_SIZE(ZR_SYSTEM_AUDIO_INFO, 4);
ZR_CHECK_SIZE(ZR_THEFT_RECOVERY_USER_DISABLE, 2);
ZR_CHECK_SIZE(ZR_TOLLVANE_DISPLAY, 3);
ZR_CHECK_SIZE(ZR_VESSIX_DRIVER_SETUP, 4);
ZR_CHECK_SIZE(ZR_WAKE_ON_USB, 2);
ZR_CHECK_SIZE(ZR_WIRELESS_DEVS_FEATURE, 15);
ZR_CHECK_SIZE(ZR_WIRELESS_DEVS_SUPPORT, 4);
ZR_CHECK_SIZE(ZR_GPT_SAVE_RESTORE, 2);
ZR_CHECK_SIZE(ZR_GRAPHICS_CONFIGURATION, 2);
ZR_CHECK_SIZE(ZR_MBR_SAVE_RESTORE, 2);
ZR_CHECK_SIZE(ZR_SETUP_LANGUAGE, 2);
ZR_CHECK_SIZE(ZR_HBMA_ADDRESS_SUBMIT, 24);
ZR_CHECK_SIZE(ZR_HBMA_EMBEDDED_LAN_CONFIG, 7);
ZR_CHECK_SIZE(ZR_HBMA_PRIORITY_LIST, 21);
ZR_CHECK_SIZE(ZR_HOST_BASE_MAC_ADDRESS, 10);
ZR_CHECK_SIZE(ZR_NETWORK_TEXT, 512);
ZR_CHECK_SIZE(ZR_NETWORK_TRANSFER_TIMEOUT, 2);
ZR_CHECK_SIZE(ZR_STORAGE_ENABLE, 6);

#undef ZR_CHECK_SIZE

extern EFI_GUID gZrSetupVariableGuid;

#endif  // VFRCOMPILE

#endif
