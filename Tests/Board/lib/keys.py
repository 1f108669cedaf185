"""Keys as the firmware's serial terminal driver reads them (PC-ANSI).

A lone ESC reaches the firmware only after the driver's two-second wait for
an escape sequence; let the screen react before typing on.
"""

_CSI = "\x1b["

KEYS = {
    "enter": "\r",
    "esc": "\x1b",
    "tab": "\t",
    "backspace": "\x08",
    "space": " ",
    "up": _CSI + "A",
    "down": _CSI + "B",
    "right": _CSI + "C",
    "left": _CSI + "D",
    "home": _CSI + "H",
    "end": _CSI + "F",
    "insert": _CSI + "@",
    "delete": _CSI + "X",
    "pageup": _CSI + "I",
    "pagedown": _CSI + "G",
    "f1": _CSI + "M",
    "f2": _CSI + "N",
    "f3": _CSI + "O",
    "f4": _CSI + "P",
    "f5": _CSI + "Q",
    "f6": _CSI + "R",
    "f7": _CSI + "S",
    "f8": _CSI + "T",
    "f9": _CSI + "U",
    "f10": _CSI + "V",
}


def sequence(name: str) -> bytes:
    key = KEYS.get(name.lower())
    if key is None:
        raise ValueError(f"unknown key {name!r}; keys: {', '.join(KEYS)}")
    return key.encode("ascii")
