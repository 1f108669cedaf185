"""Board identification: straps on the PCH GPIO pads, the platform's board HOBs
and discrete GPU, and the SMBIOS tables that the board data completes."""

from Emulator.DeviceModels import board as models

DESCRIPTION = ("Board identity: straps=5, 6 or 7 (S2 S1 S0) pick the board, dgpu=<device id> fits a "
               "discrete GPU, display_port=True sets the display strap, ec_version=<up to six "
               "characters> is the keyboard controller's EC version answer; the SMBIOS tables and "
               "the fan/thermal table are dumped to the debug log.")

PLATFORM_IDS = {5: 0x7E1A00B5, 6: 0x7E1A00B6, 7: 0x7E1A00B7}
_RX_DISABLED = 1 << 9
_RX_STATE = 1 << 1


def _pad(group, number, level):
    return models.pad_id(group, number), _RX_DISABLED | (_RX_STATE if level else 0)


def prepare(run, straps=7, s3=0, dgpu=None, display_port=False, config_c5=3, config_c9=0, ec_version=None):
    s0, s1, s2 = straps & 1, (straps >> 1) & 1, (straps >> 2) & 1
    pads = dict([_pad(5, 12, s0), _pad(5, 13, s1), _pad(2, 10, s2), _pad(2, 11, s3), _pad(1, 11, display_port)])
    run.model_state(pad_dw0=pads)
    if ec_version is not None:
        run.model_state(ec_version=ec_version)
    if straps in PLATFORM_IDS:
        run.fw_cfg("opt/zr/board/platform-info", hex(PLATFORM_IDS[straps]))
    run.fw_cfg("opt/zr/board/config-c5", str(config_c5))
    run.fw_cfg("opt/zr/board/config-c9", str(config_c9))
    if dgpu:
        run.fw_cfg("opt/zr/board/dgpu", hex(dgpu))
    # QEMU offers no baseboard record unless asked for one.
    run.qemu_args("-smbios", "type=2,manufacturer=ZR,product=Board")
