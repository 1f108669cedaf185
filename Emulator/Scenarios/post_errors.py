"""POST errors reported in PEI, DXE and SMM, shown at boot."""

DESCRIPTION = ("POST errors from PEI, DXE and SMM: a clock error (minor), three SMART disk errors "
               "of one class (major, one from each phase, the SMM one with status-code data) and an "
               "unknown deferred notice; boots to the shell once ENTER answers each dialog.")

# "TYPE:VALUE" items separated by ';' (":+" attaches status-code data, SMM only).
PEI = "0x80000002:0xF0858000"
DXE = "0x80000002:0xF0858002;0x8000F302:0xF0991234"
SMM = "0x40000002:0xF0848000;0x80000002:0xF085800C:+"


def prepare(run, pei=PEI, dxe=DXE, smm=SMM, manufacturing=False):
    for phase, reports in (("pei", pei), ("dxe", dxe), ("smm", smm)):
        if reports:
            run.fw_cfg(f"opt/zr/post-errors/{phase}", reports)
    if manufacturing:
        run.fw_cfg("opt/zr/manufacturing", "1")
