#!/usr/bin/env python3
"""Runs clang-tidy's bugprone and static-analyzer checks over the product.

Reads the compile database that bear recorded over the hardware build, keeps
the C and C++ sources of the product (not Emulator/ or Tests/), turns the GCC
command lines into ones clang accepts and runs clang-tidy on each source in
parallel. A finding in a product source or header fails the run; each one
is printed once, however many sources include its header.

    Tidy.py RAW_DB OUT_DIR REPO PACKAGE_LINK [JOBS]

PACKAGE_LINK is the path under which the build saw the repository (the
workspace's ZrPkg link); the findings name the repository's own paths.
"""
import concurrent.futures
import json
import os
import pathlib
import re
import subprocess
import sys

CHECKS = ",".join((
    "-*",
    "bugprone-*",
    "clang-analyzer-*",
    # It judges the shape of an interface, not a fault; most of ours are
    # fixed by the UEFI and protocol signatures they implement.
    "-bugprone-easily-swappable-parameters",
    # clang-tidy 14 takes every extern declaration in a header for a
    # dynamically initialised definition; the board tests' linker-map check
    # finds any global that really needs start-up code.
    "-bugprone-dynamic-static-initializers",
))
NOT_PRODUCT = ("Emulator", "Tests", "Build", "Scripts", "Docs")
# GCC options that clang does not know; they only steer code generation.
GCC_ONLY = {"-maccumulate-outgoing-args", "-freorder-blocks-and-partition", "-flto", "-Werror"}
FINDING = re.compile(r"^(/[^:\n]+):(\d+):(\d+): (warning|error): (.*) \[([\w.,-]+)\]$")


def product_dirs(repo: pathlib.Path) -> list:
    return sorted(p.name for p in repo.iterdir()
                  if p.is_dir() and not p.name.startswith(".") and p.name not in NOT_PRODUCT)


def product_database(raw: list, repo: pathlib.Path, link: str) -> list:
    """One entry per product source, X64 before IA32, with clang's flags."""
    dirs = set(product_dirs(repo))
    chosen = {}
    for entry in raw:
        path = entry["file"]
        if not path.startswith(link + "/") or not path.endswith((".cpp", ".c")):
            continue
        relative = path[len(link) + 1:]
        if relative.split("/", 1)[0] not in dirs or not (repo / relative).is_file():
            continue
        arguments = ["clang"] + [a.replace(link, str(repo)) for a in entry["arguments"][1:] if a not in GCC_ONLY]
        is_x64 = "-m64" in arguments
        if relative in chosen and not is_x64:
            continue
        chosen[relative] = {"directory": entry["directory"], "file": str(repo / relative),
                            "arguments": arguments}
    return [chosen[k] for k in sorted(chosen)]


def run_one(source: str, database_dir: str, header_filter: str):
    result = subprocess.run(
        ["clang-tidy", "-p", database_dir, f"--checks={CHECKS}", f"--header-filter={header_filter}",
         "--quiet", source],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return source, result.returncode, result.stdout


def findings(output: str, repo: pathlib.Path):
    """(location, text) of each finding in our files, with its notes."""
    current, lines = None, []
    for line in output.splitlines():
        match = FINDING.match(line)
        if match:
            if current:
                yield current, "\n".join(lines)
            current, lines = None, []
            path = pathlib.Path(match.group(1))
            if path.is_relative_to(repo):
                current = (str(path.relative_to(repo)), int(match.group(2)), int(match.group(3)),
                           match.group(6))
                lines = [f"{current[0]}:{current[1]}:{current[2]}: {match.group(5)} [{match.group(6)}]"]
        elif current and not line.startswith(("Suppressed ", "Use -header-filter", "Found compiler")):
            lines.append(line)
    if current:
        yield current, "\n".join(lines)


def main(raw_db: str, out_dir: str, repo_path: str, link: str, jobs: str = "") -> int:
    repo = pathlib.Path(repo_path).resolve()
    out = pathlib.Path(out_dir)
    out.mkdir(parents=True, exist_ok=True)
    database = product_database(json.loads(pathlib.Path(raw_db).read_text()), repo, link)
    if not database:
        print("[tidy] the compile database names no product source", file=sys.stderr)
        return 1
    (out / "compile_commands.json").write_text(json.dumps(database, indent=1))
    header_filter = "^" + re.escape(str(repo)) + "/(" + "|".join(product_dirs(repo)) + ")/"
    workers = int(jobs or os.cpu_count() or 1)
    print(f"[tidy] {len(database)} sources, {workers} at a time")

    seen, broken = {}, []
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        runs = [pool.submit(run_one, e["file"], str(out), header_filter) for e in database]
        for run in concurrent.futures.as_completed(runs):
            source, code, output = run.result()
            found = list(findings(output, repo))
            for key, text in found:
                seen.setdefault(key, text)
            if code != 0 and not found:
                broken.append((source, output.strip()))
    for source, output in broken:
        print(f"[tidy] clang-tidy failed on {pathlib.Path(source).relative_to(repo)}:\n{output}\n")
    for key in sorted(seen):
        print(seen[key] + "\n")
    print(f"[tidy] {len(seen)} findings in {len(database)} sources" + (f", {len(broken)} not analysed" if broken else ""))
    return 1 if seen or broken else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
