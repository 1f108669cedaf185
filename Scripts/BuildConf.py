#!/usr/bin/env python3
"""Writes EDK II's build rules with a rule of their own for C++ sources.

C sources (and AutoGen.c) keep the C rule; .cpp files are compiled as C++20
without exceptions, RTTI or thread-safe statics, since firmware has none of
their run-time support.

RELEASE images name their symbol file by its bare name: GenFw writes the name
it is given into the image's debug directory, and a path of the build tree
there would make the bytes depend on where the tree lies.
"""
import sys

CXX_FLAGS = ("-x c++ -std=c++20 -fno-exceptions -fno-rtti -fno-threadsafe-statics "
             "-fno-use-cxa-atexit -fno-asynchronous-unwind-tables -D_Static_assert=static_assert "
             "-Wno-missing-field-initializers")

CPP_RULE = f"""
[Cpp-Code-File]
    <InputFile>
        ?.cpp

    <ExtraDependency>
        $(MAKE_FILE)

    <OutputFile>
        $(OUTPUT_DIR)(+)${{s_dir}}(+)${{s_base}}.obj

    <Command.GCC>
        "$(CC)" $(DEPS_FLAGS) $(CC_FLAGS) {CXX_FLAGS} -c -o ${{dst}} $(INC) ${{src}}

"""


GENFW_GCC = '"$(GENFW)" -e $(MODULE_TYPE) -o ${dst} ${src} $(GENFW_FLAGS)'
GENFW_GCC_RELEASE_BARE = (
    'cd $(DEBUG_DIR) && "$(GENFW)" -e $(MODULE_TYPE) -o ${dst} '
    '$(if $(filter RELEASE,$(TARGET)),$(MODULE_NAME).dll,${src}) $(GENFW_FLAGS)')


def main(template: str, output: str) -> None:
    lines = open(template, encoding="utf-8").read().splitlines(keepends=True)
    out = []
    in_c_rule = in_dll_rule = in_gcc_command = False
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("["):
            if in_c_rule is False and stripped == "[C-Code-File]":
                out.append(CPP_RULE)
            in_c_rule = stripped == "[C-Code-File]"
            in_dll_rule = stripped == "[Dynamic-Library-File]"
        if stripped.startswith("<"):
            in_gcc_command = stripped == "<Command.GCC>"
        if in_c_rule and stripped in ("?.cc", "?.CC", "?.cpp", "?.Cpp", "?.CPP"):
            continue
        if in_dll_rule and in_gcc_command and stripped == GENFW_GCC:
            line = line.replace(GENFW_GCC, GENFW_GCC_RELEASE_BARE)
        out.append(line)
    if GENFW_GCC_RELEASE_BARE not in "".join(out):
        sys.exit("build rules: the GCC image conversion step was not found")
    open(output, "w", encoding="utf-8").write("".join(out))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
