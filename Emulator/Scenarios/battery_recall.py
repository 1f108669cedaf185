"""Battery safety mode for a battery under recall."""

from Emulator.Machine import varstore

DESCRIPTION = ("Battery recall: the EC reports a battery whose CT number is on the recall list; the user "
               "is asked to accept the safety mode, which power-cycles the machine once. recalled=False "
               "takes it off the list; safety_mode=1 starts with the mode on, safety_mode=None without the "
               "setting.")

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"
# The battery's CT number, which the EC's register 0xCF gives one character per read.
CT_NUMBER = "6BZLU0AAJ9F1QK"


def prepare(run, recalled=True, safety_mode=0):
    run.model_state(ec_ct_number=CT_NUMBER)
    others = ["6BZLU0AAJ9F1QJ", "AAAAAAAAAAAAAA", "ZZZZZZZZZZZZZZ"]
    run.fw_cfg("opt/zr/battery/recalls", ";".join(sorted(others + ([CT_NUMBER] if recalled else []))))
    if safety_mode is not None:
        run.variable("BatterySafetyMode", SETUP_GUID, bytes([safety_mode]), varstore.NV_BS_RT)
