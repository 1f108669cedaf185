"""The notebook's lid: the internal panel attached to the display controller and the EC's lid
register (EC RAM 0x0A, bit 7 set while open)."""

DESCRIPTION = "Lid: an internal panel; lid=open (default) or lid=closed sets the EC's lid register at power-on."

_LID_REGISTER = 0x0A
_LID_OPEN = 0x80


def prepare(run, lid="open"):
    if lid not in ("open", "closed"):
        raise ValueError(f"lid={lid}: open or closed")
    run.fw_cfg("opt/zr/graphics/panel", "1")
    run.model_state(ec_ram={_LID_REGISTER: _LID_OPEN if lid == "open" else 0})
