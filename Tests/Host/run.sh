#!/usr/bin/env bash
# Configures, builds and runs the host tests into ${ZR_BUILD:-<repo>/Build}/host.
# ONLY=<gtest filter> runs the matching tests (Suite.Name patterns with * and ?,
# several separated by ':', exclusions after a '-'), each in its own process.
# FOLDERS="ZrCommonLib BufferWriterLib" builds only those test folders.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="${ZR_BUILD:-$root/Build}/host"
jobs="${ZR_JOBS:-4}"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
folders=$(printf '%s' "${FOLDERS:-}" | tr ' ' ';')
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" "${generator[@]}" -DZR_HOST_TEST_FOLDERS="$folders" >/dev/null
else
  cmake "$build" -DZR_HOST_TEST_FOLDERS="$folders" >/dev/null
fi
cmake --build "$build" -j "$jobs"

# A gtest filter as ctest regular expressions.
to_regex() {
  local patterns=$1 out="" p
  IFS=':' read -ra parts <<<"$patterns"
  for p in "${parts[@]}"; do
    [ -z "$p" ] && continue
    p=$(printf '%s' "$p" | sed -e 's/[][\.^$+(){}|]/\\&/g' -e 's/\*/.*/g' -e 's/?/./g')
    out="${out:+$out|}^$p\$"
  done
  printf '%s' "$out"
}

select=()
if [ -n "${ONLY:-}" ]; then
  positive=${ONLY%%-*}
  negative=""
  [[ "$ONLY" == *-* ]] && negative=${ONLY#*-}
  [ -n "$positive" ] && select+=(-R "$(to_regex "$positive")")
  [ -n "$negative" ] && select+=(-E "$(to_regex "$negative")")
fi

exec ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${select[@]}"
