"""The built setup forms hold the binding layout: forms and their titles,
question counts and kinds, callback flags, run-time labels, varstores,
classes and default stores, and every question has a real prompt and help.
Reads the IFR that the form compiler wrote for the four formsets and the
en-US strings (runs on the host, after the build)."""
from __future__ import annotations

import collections
import os
import pathlib
import re
import uuid

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("ZR_BUILD", ROOT / "Build"))
MODULE = BUILD / "ws" / "Build" / "ZrBoard" / "DEBUG_GCC5" / "X64" / "ZrPkg" / "ConfigForms" / "ConfigForms" / "DEBUG"

SETUP = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"
FACTORY = "20AB3EB1-3C8F-4A4C-B87E-372426066D97"
NETWORK_BACKUP = "6718CECF-D788-11E3-A200-78E7D1AF36D1"
TIANO = "0F0B1735-87A0-4193-B266-538C38AF48CE"
DRIVERS_CLASS = "E58809F8-FBC1-48E2-883A-A30FDC4B441E"
SETUP_CLASS = "940591D7-BF74-4A56-AFAC-F7A02BEAE023"

QUESTION_OPS = {0x05: "one-of", 0x06: "checkbox", 0x07: "numeric", 0x08: "password", 0x0C: "action",
                0x0F: "reference", 0x1A: "date", 0x1B: "time", 0x1C: "string", 0x23: "ordered-list"}
FORM_OP, VARSTORE_OP, GUID_OP, DEFAULTSTORE_OP, FORM_SET_OP = 0x01, 0x24, 0x5F, 0x5C, 0x0E
CALLBACK = 0x04

FORMSETS = {
    "UefiDriversFormset": dict(
        guid="23D6D0FE-1F6F-4260-8AE2-5E97BF09B0C9", class_guid=DRIVERS_CLASS, klass=0xC9, forms=1, questions=1,
        varstores=0, kinds={"reference": 1}),
    "AdvancedFormset": dict(
        guid="61F90F18-922D-4F5A-BA21-5D11ED8DD1D5", class_guid=SETUP_CLASS, klass=0xC8, forms=17, questions=310,
        varstores=85, kinds={"checkbox": 130, "numeric": 112, "one-of": 45, "reference": 16, "action": 7}),
    "SecurityFormset": dict(
        guid="D6E5D4DD-1537-4680-B804-676FB7E36DB5", class_guid=SETUP_CLASS, klass=0xC2, forms=14, questions=137,
        varstores=38, kinds={"numeric": 51, "checkbox": 34, "action": 20, "reference": 16, "one-of": 16}),
    "MainFormset": dict(
        guid="4D2B0B66-3C1E-4115-B810-30EF8669EB08", class_guid=SETUP_CLASS, klass=0xC1, forms=16, questions=100,
        varstores=44, kinds={"numeric": 34, "action": 29, "reference": 21, "checkbox": 8, "one-of": 6, "date": 1,
                             "time": 1}),
}

FORM_TITLES = {
    "MainFormset": {0x1: "Main", 0x2: "System Information", 0x3: "ADVANCED SYSTEM INFORMATION",
                    0xB: "Save Custom Defaults", 0x6: "Apply Custom Defaults and Exit",
                    0x5: "Apply Factory Defaults and Exit", 0x4: "Ignore Changes and Exit",
                    0xA: "Update System BIOS", 0x8011: "BIOS Update Preferences",
                    0x8013: "Network Configuration Settings", 0x7: "Set Machine Unique Data", 0x8: "System IDs",
                    0x9: "Replicated Setup", 0xC: "Change Date And Time", 0xD: "BIOS Event Log",
                    0xE: "View BIOS Event Log"},
    "AdvancedFormset": {0x1: "Advanced", 0xD: "Display Language", 0xB: "Secure Boot Configuration",
                        0x2: "Boot Options", 0x5: "System Options", 0x6: "Built-In Device Options",
                        0x7: "Port Options", 0x8: "Option ROM Launch Policy", 0x9: "Graphics Configuration",
                        0x9F00: "Power Management Options", 0x9613: "Remote Management Options",
                        0x9501: "Electronic Labels", 0xC40A: "MAC Address Pass Through", 0x8014: None,
                        0x9B50: "Thunderbolt Options", 0xC: "Scheduled Power-On", 0xF: None},
    "SecurityFormset": {0x1: "Password Settings", 0x2: "Password Policies",
                        0xF: "Administrator Authentication Policies", 0x3: "TPM Embedded Security",
                        0xC: "Hard Drive Utilities", 0x7: "Restore Security Settings to Factory Defaults",
                        0x310D: None, 0x8: "Select a Drive", 0xA: "Select a Drive", 0x9: "DiskLock Security Options",
                        0xE: "DiskLock Security Options", 0xB: None, 0xD: None, 0x10: "Secure Boot Configuration"},
    "UefiDriversFormset": {0x1: "UEFI Drivers"},
}

CALLBACKS = {
    "MainFormset": {0x1001, 0x1007, 0x1003, 0x1004, 0x1005, 0x1006, 0x7002, 0x7006, 0x3017, 0x1002, 0x7003, 0x7100,
                    0x7005, 0x7106, 0x7103, 0x7104, 0x7105, 0x7101, 0x1008, 0x1009, 0x100A, 0x100B, 0x100C, 0x100D,
                    0x100E, 0x302D, 0x2000, 0x2005, 0x100F, 0x1010, 0x3108, 0x24},
    "AdvancedFormset": {0xC40B, 0xE, 0x7008, 0x3003, 0x3004, 0x202B, 0x3019, 0x201A, 0x201B, 0x11, 0x3002, 0x1A,
                        0x3010, 0x9615, 0xA0A0, 0x9617, 0x9202, 0x2B, 0x9D01, 0xC415, 0xC416, 0x49, 0x940B, 0x9403,
                        0x9B06, 0x9600, 0x9404, 0x9616, 0x7B, 0x7C, 0x80, 0x81, 0x82, 0x9500, 0xC409, 0xC411,
                        0x7007, 0x7009, 0x700A, 0x700B, 0x700E, 0x9B07, 0x9B01},
    "SecurityFormset": {0x2027, 0x2015, 0x2028, 0x2014, 0x310C, 0x3011, 0x3012, 0x201C, 0x15, 0x16, 0x17, 0x18, 0x19,
                        0x2016, 0x2017, 0x2018, 0x201D, 0x301B, 0x2026, 0x2022, 0x2020, 0x2021, 0x201E, 0x201F,
                        0x302C, 0x2030, 0x3028, 0x3029, 0x302B, 0x302A, 0x2023, 0x2024, 0x2025, 0x202A, 0x2029,
                        0x310A, 0x310B, 0x202B, 0x3019, 0x201A, 0x201B},
    "UefiDriversFormset": {0xF001},
}

# Label pairs {form: [(start, end), ...]}: the end label directly follows the start.
LABELS = {
    "AdvancedFormset": {0x7: [(0x9519, 0x951F), (0x951A, 0x9520), (0x951B, 0x9521), (0x951C, 0x9522),
                              (0x951D, 0x9523), (0x951E, 0x9524), (0x86F0, 0xFFFF)],
                        0x1: [(0x1, 0xFFFF)], 0x2: [(0x4, 0xFFFF), (0x3, 0xFFFF)], 0x9: [(0xA, 0xFFFF)],
                        0xC40A: [(0xC40C, 0xFFFF), (0xC410, 0xFFFF), (0xC40E, 0xFFFF)]},
    "SecurityFormset": {0x8: [(0xA, 0xFFFF)], 0xA: [(0x1, 0x2)]},
    "MainFormset": {0x3: [(0xF, 0xFFFF), (0x9BA0, 0x9BA1)], 0xE: [(0xE, 0xFFFF)]},
    "UefiDriversFormset": {},
}

VARSTORES_SETUP = (
    "A3521D6A 1; A8F1FED6 1; AdminAtPowerOnAuthPolicy 1; B72460CE 1; BatteryErrorOption 1; BiosDataLock 1; "
    "BiosFeatureMajorMinorVersion 6; BiosPowerOn 11; BiosRollback 1; BlockSidAuthSetup 2; C1E5937F 3; "
    "CommonBuiltInDevsConfig 4; CommonBuiltInDevsSuppress 4; ConfigChangePrompt 4; CpuPwrMgmt 2; DeepS3 1; "
    "DeepS3Support 1; DeviceGuardState 1; DisableBatteryOnNextBoot 1; DptfOptions 12; EA43BE5C 2; "
    "ElectronicLabel 10; ExUsbPortConfig 86; ExUsbPortImplementation 24; FingerPrintReset 1; FlashMediaReader 2; "
    "HddOptions 2; HepConfiguration 1; HybridGraphicsSetup 23; IntelOptaneOptions 4; IntelOptaneOptionsImplemented 1; "
    "IntelTechnologiesOptions 30; IntrusionDetectionConfiguration 2; LegacyPortOptions 6; LidguardInfo 16; "
    "MeOptions 59; MiscConDevSysInfoOptions 8; MiscMobileKBCBatteryMgmt 8; MiscMobileKBCBootOptionConfig 8; "
    "MiscMobileKBCBuiltInConfig 16; MiscMobileKBCDevConfig 16; MiscMobileKBCDevHighResConfig 1; "
    "MiscMobileKBCDevSwapConfig 1; MiscMobileKBCExtendPwrMgmt 1; MiscMobileKBCHiddenHotkeyConfig 1; "
    "MiscMobileKBCPwrMgmt 8; MiscMobileKBCSwapKeysConfig 1; MudAndSysIdsDisplay 2; NfcConfigBuiltinOptions 1; "
    "NfcOptionImplemented 1; OstrelGbeConfig 1; P21Configuration 1; PlatformMiscBootOptions 5; "
    "PlatformMiscBuiltInDeviceOptions 5; PlatformMiscDeviceConfigurations 5; PlatformPortOptions 5; "
    "PlatformSupport 39; PowerControl 1; PromptRaidOROM 1; PwDisplay 2; QorvConfiguration 2; RestoreApplyDisplay 4; "
    "SecurityMemFlags 11; SetupMemFlags 6; SetupMiscMemFlags 6; SmartCard 3; SmartSoundSupport 1; SmartSoundTech 1; "
    "SoftwareGuardTech 8; SWRF_LEDCTRL 1; SystemAudioDevice 8; SystemAudioInfo 4; TheftRecoveryState 1; "
    "TheftRecoveryUserDisable 2; Thunderbolt 64; TollvaneDisplay 3; TpmOptions 4; TpmPolicy 1; UefiCaAllowDisable 1; "
    "UefiCAState 1; UmaVideoMemory 13; VessixDriverSetup 4; WakeOnUSB 2; WirelessDev_ID 51; WirelessDevs 32; "
    "WirelessDevsFeature 15; WirelessDevsSupport 4; ZR_AudioAlert 2; ZR_BootOptions 6; ZR_DeviceOptions 5; "
    "ZR_DiskLock 12; ZR_FwUpdate 1; ZR_GptSaveRestore 2; ZR_GraphicsConfiguration 2; ZR_LegacyBootOrder 104; "
    "ZR_MbrGptRecoveryPolicy 1; ZR_MbrSaveRestore 2; ZR_OstrelSetup 6; ZR_SecurityOptions 16; ZR_SetupLanguage 2; "
    "ZR_TAGS 324; ZR_UefiBootOrder 104; ZR_UsbControlOptions 1; ZR_UsbTypeCCount 1; ZrBiosAuditLogOptions 1; "
    "ZrCpuFlags 6; ZrEmmcDevicePresent 1; ZrHBMAAddressSubmit 24; ZrHBMAEmbeddedLanConfig 7; ZrHBMAPriorityList 21; "
    "ZrHostBaseMacAddress 10; ZrNetBiosUpdateAutomaticSetting 1; ZrNetBiosUpdateForceCheckOnNextReboot 1; "
    "ZrNetBiosUpdateFrequencyType 1; ZrNetBiosUpdateServerBaseSourceType 1; ZrNetBiosUpdateServerBaseUserDefinedUrl 512; "
    "ZrNetUpdateBiosViaNetwork 1; ZrNetworkTransferOptDataTransferTimeout 2; ZrNetworkTransferOptDnsOptions 1; "
    "ZrNetworkTransferOptForceHttpNoCache 1; ZrNetworkTransferOptIpConfigMethods 1; ZrNetworkTransferOptProxyServer 512; "
    "ZrNetworkTransferOptStaticGateway 512; ZrNetworkTransferOptStaticIp 512; ZrNetworkTransferOptStaticMask 512; "
    "ZrNetworkTransferOptUseProxy 1; ZrNvr 4; ZrOsRecoveryOptionsName 1; ZrRemoteDiagnosticsLastExecutionData 274; "
    "ZrRemoteDiagnosticsSettings 2053; ZrStorageEnable 6")
VARSTORES_FACTORY = "BuildId 112; E83D2AA9 16; FactoryConfig 500; FactoryConfigFlags 26; ZR_MUD 430"


def stated_varstores():
    stores = {}
    for guid, text in ((SETUP, VARSTORES_SETUP), (FACTORY, VARSTORES_FACTORY),
                       (NETWORK_BACKUP, "ZrNetworkTransferOptDns 512")):
        for item in text.split(";"):
            name, size = item.split()
            stores[(name, guid)] = int(size)
    return stores


def guid_text(raw: bytes) -> str:
    return str(uuid.UUID(bytes_le=bytes(raw))).upper()


def word(op: bytes, at: int) -> int:
    return int.from_bytes(op[at:at + 2], "little")


class Formset:
    """The opcodes of one compiled formset, with what the checks need."""

    def __init__(self, name: str, ifr: bytes):
        self.name = name
        self.forms = {}          # form id -> title string id
        self.questions = []      # (form id, kind, question id, prompt, help, flags)
        self.labels = collections.defaultdict(list)  # form id -> label numbers in order
        self.varstores = []      # (name, guid, size)
        self.classes = {}        # Tiano extension -> value
        self.class_guids = []
        self.guid = None
        self.default_stores = []
        self.references = collections.defaultdict(set)  # form id -> forms its references open
        self.covered = collections.defaultdict(set)  # varstore name -> byte offsets some question stores
        self.numerics = []       # (question id, flags, minimum, maximum, size)
        store_names = {}
        form = None
        at = 0
        while at + 2 <= len(ifr):
            code, length = ifr[at], ifr[at + 1] & 0x7F
            assert length >= 2 and at + length <= len(ifr), f"{name}: broken opcode at {at}"
            op = ifr[at:at + length]
            if code == FORM_SET_OP:
                self.guid = guid_text(op[2:18])
                self.class_guids = [guid_text(op[23 + 16 * i:39 + 16 * i]) for i in range((length - 23) // 16)]
            elif code == FORM_OP:
                form = word(op, 2)
                self.forms[form] = word(op, 4)
            elif code in QUESTION_OPS:
                self.questions.append((form, QUESTION_OPS[code], word(op, 6), word(op, 2), word(op, 4), op[12]))
                if code == 0x07:  # numeric: its flags, minimum and maximum
                    size = 1 << (op[13] & 0x03)
                    self.numerics.append((word(op, 6), op[13], int.from_bytes(op[14:14 + size], "little"),
                                          int.from_bytes(op[14 + size:14 + 2 * size], "little"), size))
                width = stored_width(code, op)
                if width and word(op, 8) in store_names:
                    self.covered[store_names[word(op, 8)]].update(range(word(op, 10), word(op, 10) + width))
                if code == 0x0F and length >= 15:
                    self.references[form].add(word(op, 13))
            elif code == VARSTORE_OP:
                self.varstores.append((op[22:].split(b"\0")[0].decode("ascii"), guid_text(op[2:18]), word(op, 20)))
                store_names[word(op, 18)] = self.varstores[-1][0]
            elif code == DEFAULTSTORE_OP:
                self.default_stores.append(word(op, 4))
            elif code == GUID_OP and guid_text(op[2:18]) == TIANO:
                kind = op[18]
                if kind == 0x00:
                    self.labels[form].append(word(op, 19))
                else:
                    self.classes[kind] = word(op, 19)
            at += length


def stored_width(code: int, op: bytes) -> int:
    """Bytes of its varstore that a question loads and saves (0 for none)."""
    if code in (0x05, 0x07):  # one-of, numeric: the size bits of their flags
        return 1 << (op[13] & 0x03)
    if code == 0x06:
        return 1
    if code == 0x1C:  # string: MaxSize characters
        return 2 * op[14]
    return 0


def compiled(name: str) -> bytes:
    path = MODULE / "Forms" / f"{name}.c"
    if not path.exists():
        pytest.skip("the board firmware is not built")
    body = path.read_text().split("{", 1)[1].rsplit("}", 1)[0]
    data = bytes(int(x, 16) for x in re.findall(r"0x([0-9A-Fa-f]{2})", body))
    return data[8:]  # the array length and the forms package header


def english_strings() -> dict[int, str]:
    ids = {m.group(1): int(m.group(2), 16) for m in
           re.finditer(r"#define\s+(STR_\w+)\s+0x([0-9A-Fa-f]+)", (MODULE / "ConfigFormsStrDefs.h").read_text())}
    texts = {}
    uni = (ROOT / "ConfigForms" / "ConfigFormsStrings.uni").read_text(encoding="utf-8")
    for m in re.finditer(r'#string\s+(STR_\w+)\s+#language\s+en-US\s+"((?:[^"\\]|\\.)*)"', uni):
        if m.group(1) in ids:
            texts[ids[m.group(1)]] = m.group(2)
    return texts


@pytest.fixture(scope="module")
def formsets():
    return {name: Formset(name, compiled(name)) for name in FORMSETS}


@pytest.fixture(scope="module")
def strings():
    return english_strings()


def test_formset_identity_classes_and_default_stores(formsets):
    for name, stated in FORMSETS.items():
        formset = formsets[name]
        assert formset.guid == stated["guid"], name
        assert formset.class_guids == [stated["class_guid"]], name
        assert formset.classes == {0x03: stated["klass"], 0x04: 0}, name  # class, subclass
        assert sorted(formset.default_stores) == [0, 1], name


def test_the_message_strings_list_guid():
    # The package list of the dialog texts is registered under this GUID; platform code may look for it.
    autogen = MODULE / "AutoGen.c"
    if not autogen.exists():
        pytest.skip("the board firmware is not built")
    match = re.search(r"gZrSetupMessageStringsGuid\s*=\s*\{([^;]*)\};", autogen.read_text())
    assert match, "the driver declares no message strings GUID"
    numbers = [int(x, 16) for x in re.findall(r"0x([0-9A-Fa-f]+)", match.group(1))]
    raw = numbers[0].to_bytes(4, "little") + numbers[1].to_bytes(2, "little") + numbers[2].to_bytes(2, "little")
    assert guid_text(raw + bytes(numbers[3:])) == "A0A3FEC9-FE9D-4CE7-8DB4-9C54F3F19E5A"


def test_forms_and_titles(formsets, strings):
    for name, titles in FORM_TITLES.items():
        formset = formsets[name]
        assert set(formset.forms) == set(titles), name
        for form, title in titles.items():
            shown = strings.get(formset.forms[form], "")
            assert shown == title if title else shown.strip(), f"{name} form {form:#x}: {shown!r}"


def test_every_form_is_reached_from_the_first(formsets):
    for name, formset in formsets.items():
        first = next(iter(formset.forms))
        reached, todo = {first}, [first]
        while todo:
            for target in formset.references[todo.pop()] - reached:
                reached.add(target)
                todo.append(target)
        assert reached == set(formset.forms), f"{name}: no way to {sorted(map(hex, set(formset.forms) - reached))}"


def test_callback_flags(formsets):
    for name, stated in CALLBACKS.items():
        flagged = {qid for _, _, qid, _, _, flags in formsets[name].questions if flags & CALLBACK}
        assert flagged == stated, f"{name}: extra {sorted(map(hex, flagged - stated))}, " \
                                  f"missing {sorted(map(hex, stated - flagged))}"


def test_question_ids_are_unique_per_formset(formsets):
    for name, formset in formsets.items():
        ids = collections.Counter(qid for _, _, qid, _, _, _ in formset.questions)
        assert not [qid for qid, count in ids.items() if count > 1], name


def test_labels(formsets):
    for name, forms in LABELS.items():
        formset = formsets[name]
        assert set(formset.labels) == set(forms), name
        for form, pairs in forms.items():
            assert formset.labels[form] == [number for pair in pairs for number in pair], f"{name} form {form:#x}"


def test_varstores(formsets):
    stated = stated_varstores()
    assert len(stated) == 137
    seen = {}
    for name, formset in formsets.items():
        assert len(formset.varstores) == FORMSETS[name]["varstores"], name
        ids = [(store, guid) for store, guid, _ in formset.varstores]
        assert len(set(ids)) == len(ids), f"{name} declares a varstore twice"
        for store, guid, size in formset.varstores:
            assert stated.get((store, guid)) == size, f"{name}: {store} {guid} {size}"
            seen[(store, guid)] = size
    assert seen == stated


def test_every_question_has_a_real_prompt_and_help(formsets, strings):
    for name, formset in formsets.items():
        for form, kind, qid, prompt, help_id, _ in formset.questions:
            if prompt == 0 and help_id == 0:
                continue  # the compiler's hidden stand-in for a field that a condition tests
            text = strings.get(prompt, "")
            assert text.strip() and not re.fullmatch(r"(Option|Question|Setting) \d+", text), \
                f"{name} {kind} {qid:#x}: prompt {text!r}"
            if kind != "reference":
                assert strings.get(help_id, "").strip(), f"{name} {kind} {qid:#x} ({text}): no help"


def test_the_uefi_drivers_entry(formsets, strings):
    (form, kind, qid, prompt, _, flags), = formsets["UefiDriversFormset"].questions
    assert (form, kind, qid, flags & CALLBACK) == (0x1, "reference", 0xF001, CALLBACK)
    assert strings[prompt] == "3rd Party Option ROM Management"


# Records that question handlers take from the browser and hand back whole, with the bytes that must reach
# the variable on save: the browser loads and saves only the bytes some question covers.
WHOLE_RECORDS = {
    "MainFormset": {"ZR_TAGS": range(324), "ZR_MUD": range(414), "FactoryConfig": range(500), "BuildId": range(112),
                    "E83D2AA9": range(16)},
    "SecurityFormset": {"LidguardInfo": range(6)},  # the policy and the sensor state stored on submit
}


def test_records_edited_through_the_browser_are_covered(formsets):
    for name, records in WHOLE_RECORDS.items():
        for store, needed in records.items():
            missing = sorted(set(needed) - formsets[name].covered[store])
            assert not missing, f"{name} {store}: no question covers bytes {missing[:8]}"


def test_numeric_ranges_are_read_as_stated(formsets):
    # The browser compares a signed-decimal numeric with its range as signed numbers, and sets one that is
    # out of range to its minimum when defaults are loaded: a maximum above the signed range would make
    # every stored value "out of range" and lose it.
    for name, formset in formsets.items():
        for qid, flags, minimum, maximum, size in formset.numerics:
            if flags & 0x30 == 0:  # signed decimal display
                assert maximum < 1 << (8 * size - 1), f"{name} {qid:#x}: range {minimum}..{maximum} read as signed"


# EDK II's form browser reads and saves only the bytes that some question
# covers, so the texts that dialogs edit in the browser's copy (machine data,
# Feature Byte, Build ID, tags, the diagnostics URLs and login) are covered by
# hidden string questions; they come on top of the stated questions.
TEXT_COVERS = {"MainFormset": set(range(0x0132, 0x013B)), "AdvancedFormset": set(range(0x7023, 0x7027))}


def test_question_counts_and_kinds(formsets):
    for name, stated in FORMSETS.items():
        questions = formsets[name].questions
        covers = {qid for _, kind, qid, _, _, _ in questions if kind == "string"}
        assert covers == TEXT_COVERS.get(name, set()), name
        kinds = collections.Counter(kind for _, kind, qid, _, _, _ in questions if qid not in covers)
        assert dict(kinds) == stated["kinds"], name
        assert sum(kinds.values()) == stated["questions"], name
