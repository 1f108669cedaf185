#!/usr/bin/env bash
# make images-check: two clean hardware builds in two build directories
# ($ZR_BUILD/images-check/first and .../second), each checked as by
# `make images`, then compared byte for byte. Both build from scratch, so
# this takes about twice as long as one `make images`.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
base="${ZR_BUILD:-$root/Build}/images-check"
target="${ZR_TARGET:-RELEASE}"
for name in first second; do
  rm -rf "${base:?}/$name"
  mkdir -p "$base/$name"
  echo "[images] clean build into $base/$name"
  if ! ZR_BUILD="$base/$name" "$here/build-images.sh" >"$base/$name.log" 2>&1; then
    cat "$base/$name.log" >&2
    exit 1
  fi
done
# The package paths of the first build, for INFs outside ZrPkg.
export ZR_BUILD="$base/first"
# shellcheck source=edk2env.sh
. "$here/edk2env.sh"
python3 "$here/ImageCheck.py" "$root/ZrPkg.dsc" "$target" "$base/first" "$base/second"
