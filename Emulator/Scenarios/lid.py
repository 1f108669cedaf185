"""The notebook's lid: the display controller with its internal panel and an external
monitor on its connector, the controller's GOP driver started from the graphics driver's
volume, and the EC's lid register (EC RAM 0x0A, bit 7 set while open).

QEMU's standard VGA has a vendor id that no GOP file is chosen for, so the board's
display controller here is QEMU's ATI device: vendor 0x1002, on bus 0, which the
graphics driver serves with the AMD GOP file and polls the lid for. slot=peg puts it in
the board's discrete-GPU slot instead (behind a PCI Express port at 00:01.0), with QEMU's
standard VGA on bus 0 as the primary controller."""

DESCRIPTION = ("Lid: a display controller with an internal panel and an external monitor; lid=open "
               "(default) or lid=closed sets the EC's lid register at power-on, external=0 unplugs the monitor, "
               "slot=peg puts the controller in the discrete-GPU slot.")

_LID_REGISTER = 0x0A
_LID_OPEN = 0x80


def prepare(run, lid="open", external="1", slot="bus0"):
    if lid not in ("open", "closed"):
        raise ValueError(f"lid={lid}: open or closed")
    if external not in ("0", "1"):
        raise ValueError(f"external={external}: 0 or 1")
    if slot not in ("bus0", "peg"):
        raise ValueError(f"slot={slot}: bus0 or peg")
    if slot == "bus0":
        run.qemu_args("-vga", "none", "-device", "ati-vga")
    else:
        run.qemu_args("-vga", "none", "-device", "VGA,bus=pcie.0,addr=0x2",
                      "-device", "pcie-root-port,id=zr-peg,bus=pcie.0,addr=0x1,chassis=1",
                      "-device", "ati-vga,bus=zr-peg")
    run.fw_cfg("opt/zr/graphics/panel", "1")
    run.fw_cfg("opt/zr/graphics/external", external)
    run.model_state(ec_ram={_LID_REGISTER: _LID_OPEN if lid == "open" else 0})
