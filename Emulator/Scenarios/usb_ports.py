"""The USB port options with two USB sticks on the first two Front ports."""

from Emulator.Machine import varstore

DESCRIPTION = ("Two USB sticks, PORTONE on Front port 1 and PORTTWO on Front port 2, on a board with three "
               "Front and two Rear ports. cleared=N stores ExUsbPortConfig with Front port N switched off "
               "(0 stores every port on; -1 stores no ExUsbPortConfig); config_size=N stores only its first N bytes "
               "(or pads it to N). restricted=1 sets "
               "\"Restrict USB Devices\"; at_setup=1 opens setup at every boot.")

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"
CONFIG_SIZE = 86


def group_offset(group, port=0):
    return 1 + 11 * (group - 1) + port


def prepare(run, cleared=0, restricted=0, at_setup=0, config_size=CONFIG_SIZE):
    if at_setup:
        run.fw_cfg("opt/zr/setup-at-boot", "yes")
    if cleared >= 0:
        config = bytearray(CONFIG_SIZE)
        for group, ports in ((1, 3), (2, 2)):
            config[group_offset(group)] = 1
            for port in range(1, ports + 1):
                config[group_offset(group, port)] = 0 if (group, port) == (1, cleared) else 1
        run.variable("ExUsbPortConfig", SETUP_GUID, bytes(config[:config_size]).ljust(config_size, b"\0"),
                     varstore.NV_BS_RT)
    if restricted:
        run.variable("ZR_UsbControlOptions", SETUP_GUID, b"\x01", varstore.NV_BS_RT)
    run.disk("one", {"PORT1.TXT": b"front port 1\r\n"}, label="PORTONE", kind="usb")
    run.disk("two", {"PORT2.TXT": b"front port 2\r\n"}, label="PORTTWO", kind="usb")
