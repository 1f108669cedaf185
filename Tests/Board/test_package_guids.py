"""The GUIDs that headers spell out for C readers agree with ZrPkg.dec,
where every GUID of the package is declared once (runs on the host)."""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[2]
GUID = r"\{\s*0x([0-9A-Fa-f]+)\s*,\s*0x([0-9A-Fa-f]+)\s*,\s*0x([0-9A-Fa-f]+)\s*,\s*\{([^}]*)\}\s*\}"


def parse(match):
    head = tuple(int(match.group(i), 16) for i in (1, 2, 3))
    tail = tuple(int(x, 16) for x in match.group(4).split(","))
    return head + tail


def declared_guids():
    text = (ROOT / "ZrPkg.dec").read_text(encoding="utf-8")
    return {parse(m): m.group(0) for m in re.finditer(r"g\w+\s*=\s*" + GUID, text)}


def header_macros():
    for header in sorted((ROOT / "Include").rglob("*.h")):
        text = header.read_text(encoding="utf-8")
        for m in re.finditer(r"#define\s+(\w+_GUID)\s*\\?\s*" + GUID, text):
            yield header.relative_to(ROOT), m.group(1), parse(re.search(GUID, m.group(0)))


def test_every_header_guid_is_declared_in_the_package():
    declared = declared_guids()
    # Form-class GUIDs are only used inside VFR and need no declaration.
    wrong = [f"{path}: {name}" for path, name, value in header_macros()
             if value not in declared and not name.endswith("_CLASS_GUID")]
    assert not wrong, "header GUIDs that ZrPkg.dec does not declare:\n" + "\n".join(wrong)
