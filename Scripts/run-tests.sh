#!/usr/bin/env bash
# make test: the host tests, then the board tests against one firmware build,
# in parallel. ONLY narrows both (a gtest filter for the host tests, a
# pytest -k expression for the board tests). Ends with one summary line and
# a non-zero exit on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export ZR_BUILD="${ZR_BUILD:-$root/Build}"
python="${PYTHON:-/usr/bin/python3}"
only="${ONLY:-}"
mkdir -p "$ZR_BUILD"
# Byte code and pytest's cache stay out of the source tree.
export PYTHONPYCACHEPREFIX="$ZR_BUILD/pycache"
host_log="$ZR_BUILD/test-host.log"
board_xml="$ZR_BUILD/test-board.xml"
rm -rf "$ZR_BUILD/test-artifacts" "$board_xml"

failed_steps=()

# -- host tests ------------------------------------------------------------
host_passed=0 host_failed=0 host_skipped=0
if [ -x Tests/Host/run.sh ] || [ -f Tests/Host/run.sh ]; then
  echo "[test] host tests${only:+ matching '$only'}"
  ONLY="$only" bash Tests/Host/run.sh 2>&1 | tee "$host_log"
  host_status=${PIPESTATUS[0]}
  read -r host_passed host_failed host_skipped < <("$python" - "$host_log" <<'PY'
import re, sys
text = open(sys.argv[1], errors="replace").read()
def total(pattern):
    return sum(int(n) for n in re.findall(pattern, text, re.M))
# ctest's summary when it ran the tests, else the sums of gtest's own lines.
ctest = re.findall(r"^\d+% tests passed, (\d+) tests? failed out of (\d+)", text, re.M)
if ctest:
    failed, tests = (int(n) for n in ctest[-1])
    skipped = len(re.findall(r"^\s*\d+/\d+ Test\s+#\d+: .*\bSkipped\b", text, re.M))
    print(tests - failed - skipped, failed, skipped)
else:
    passed = total(r"^\[  PASSED  \] (\d+) tests?\.")
    failed = total(r"^\[  FAILED  \] (\d+) tests?, listed below")
    skipped = total(r"^\[  SKIPPED \] (\d+) tests?, listed below")
    print(passed, failed, skipped)
PY
)
  if [ "$host_status" -ne 0 ]; then
    failed_steps+=("host tests")
    [ "$host_failed" -gt 0 ] || host_failed=1
  fi
  echo "[test] host: $host_passed passed, $host_failed failed, $host_skipped skipped"
else
  echo "[test] no host tests (Tests/Host/run.sh is absent)"
fi

# -- board tests -----------------------------------------------------------
board_passed=0 board_failed=0 board_skipped=0
if Scripts/build-board.sh; then
  cpus=$(nproc)
  # Each board runs two virtual CPUs.
  jobs="${ZR_BOARD_JOBS:-$(( ${ZR_JOBS:-$cpus} / 2 ))}"
  [ "$jobs" -ge 1 ] || jobs=1
  k_args=()
  if [ -n "$only" ]; then
    # gtest patterns (Suite.Name*, a:b) become a -k substring expression.
    expr=$(printf '%s' "$only" | sed -e 's/[*?]//g' -e 's/:/ or /g' -e 's/\./ and /g')
    k_args=(-k "$expr")
  fi
  echo "[test] board tests on $jobs parallel boards${only:+ matching '$only'}"
  "$python" -m pytest Tests/Board -n "$jobs" -o cache_dir="$ZR_BUILD/pytest-cache" \
    --junitxml="$board_xml" -rfE "${k_args[@]}"
  board_status=$?
  if [ -f "$board_xml" ]; then
    read -r board_passed board_failed board_skipped < <("$python" - "$board_xml" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
suites = [root] if root.tag == "testsuite" else root.findall("testsuite")
tests = sum(int(s.get("tests", 0)) for s in suites)
failed = sum(int(s.get("failures", 0)) + int(s.get("errors", 0)) for s in suites)
skipped = sum(int(s.get("skipped", 0)) for s in suites)
print(tests - failed - skipped, failed, skipped)
PY
)
  fi
  # pytest's 5 is "no tests collected": fine when ONLY left none.
  if [ "$board_status" -eq 5 ] && [ -n "$only" ]; then
    board_status=0
  fi
  if [ "$board_status" -ne 0 ]; then
    failed_steps+=("board tests")
    [ "$board_failed" -gt 0 ] || board_failed=1
  fi
  [ "$board_failed" -eq 0 ] || echo "[test] artifacts of failed board tests: $ZR_BUILD/test-artifacts/"
else
  failed_steps+=("board firmware build")
  board_failed=1
fi

passed=$((host_passed + board_passed))
failed=$((host_failed + board_failed))
skipped=$((host_skipped + board_skipped))
echo "[test] host: $host_passed passed, $host_failed failed; board: $board_passed passed, $board_failed failed"
if [ ${#failed_steps[@]} -gt 0 ]; then
  echo "[test] failed: ${failed_steps[*]}"
fi
echo "total: $passed passed, $failed failed, $skipped skipped"
[ ${#failed_steps[@]} -eq 0 ]
