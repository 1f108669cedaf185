"""The string packages of the deliverables: every text in every stated
language, each with the same format specifiers as its English (runs on the
host, over the .uni sources)."""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[2]
LANGUAGES = ("en-US", "da-DA", "de-DE", "es-ES", "fi-FI", "fr-FR", "it-IT", "ja-JA", "nl-BE", "no-NO", "pt-PT",
             "sv-SV", "zh-CN", "zh-TW", "ru-RU")
# The board data driver carries only the language names, without Russian.
NAMES_ONLY = {"BoardDataDxe/BoardDataDxeStrings.uni": tuple(l for l in LANGUAGES if l != "ru-RU")}
# Texts fixed as they stand whatever their English: the camera's empty progress line is a single blank in Japanese.
FIXED = {("CameraFwUpdate/CameraFwUpdateStrings.uni", "STR_EMPTY", "ja-JA")}
# Escapes that shape a dialog: its line breaks and quoted button names.
ESCAPE = re.compile(r'\\r\\n|\\"')
SPECIFIER = re.compile(r"%[-+ 0#,]*(?:\d+|\*)?(?:\.\d+)?[lL]?[a-zA-Z%]")
STRING = re.compile(r'#string\s+(\w+)((?:\s*#language\s+[\w-]+\s+"(?:[^"\\]|\\.)*")+)')
TEXT = re.compile(r'#language\s+([\w-]+)\s+"((?:[^"\\]|\\.)*)"')


def packages():
    """The deliverables' string packages, each its .uni file read together with the files of a Translations
    folder beside it (one a language); the emulator's own stand-ins are not ours to ship."""
    for path in sorted(ROOT.rglob("*.uni")):
        relative = path.relative_to(ROOT).as_posix()
        if path.parent.name == "Translations" or relative.startswith(("Emulator/", "Tests/", "Build/")):
            continue
        text = "\n".join(read(part) for part in [path, *sorted(path.parent.glob("Translations/*.uni"))])
        yield relative, text


def read(path: pathlib.Path) -> str:
    raw = path.read_bytes()
    return raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8")


def strings(text: str) -> dict[str, dict[str, str]]:
    """Texts by string name and language; a name defined again (in a translation file) adds its languages."""
    found: dict[str, dict[str, str]] = {}
    for m in STRING.finditer(text):
        found.setdefault(m.group(1), {}).update(TEXT.findall(m.group(2)))
    return found


def declared(text: str) -> tuple[str, ...]:
    return tuple(re.findall(r"#langdef\s+([\w-]+)", text))


def test_every_package_declares_every_language():
    wrong = []
    for relative, text in packages():
        languages = declared(text)
        wanted = NAMES_ONLY.get(relative, LANGUAGES)
        if sorted(languages) != sorted(wanted) or not set(languages) <= set(LANGUAGES):
            wrong.append(f"{relative}: {sorted(set(wanted) ^ set(languages))}")
    assert not wrong, "languages missing or extra:\n" + "\n".join(wrong)


def test_every_text_is_in_every_language_with_the_english_specifiers():
    missing, mismatched = [], []
    for relative, text in packages():
        for name, texts in strings(text).items():
            english = texts.get("en-US")
            # Reserved slots are never shown; any other text missing in a
            # language, even an empty one, would show as "!" there.
            absent = [l for l in LANGUAGES if l not in texts and not name.startswith("STR_SLOT_")]
            if absent:
                missing.append(f"{relative} {name}: {', '.join(absent)}")
            if english is None:
                continue
            wanted = sorted(SPECIFIER.findall(english))
            for language, text in texts.items():
                if sorted(SPECIFIER.findall(text)) != wanted:
                    mismatched.append(f"{relative} {name} {language}: {SPECIFIER.findall(text)} != {wanted}")
    assert not missing, "texts missing in a language:\n" + "\n".join(missing[:40])
    assert not mismatched, "format specifiers that differ from the English:\n" + "\n".join(mismatched[:40])


def test_every_text_keeps_the_english_line_breaks_quotes_and_edge_spaces():
    wrong = []
    for relative, text in packages():
        for name, texts in strings(text).items():
            english = texts.get("en-US")
            if english is None:
                continue
            shape = (ESCAPE.findall(english), english[:1] == " ", english[-1:] == " ", english == "")
            for language, text in texts.items():
                if (relative, name, language) in FIXED:
                    continue
                if (ESCAPE.findall(text), text[:1] == " ", text[-1:] == " ", text == "") != shape:
                    wrong.append(f"{relative} {name} {language}: {text!r}")
    assert not wrong, "texts shaped unlike their English:\n" + "\n".join(wrong[:40])
