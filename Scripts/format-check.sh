#!/usr/bin/env bash
# Checks our C++ sources and headers against .clang-format (clang-format 14);
# with --fix it rewrites them in place. Build/ is never touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

fix=0
[ "${1:-}" = "--fix" ] && fix=1

tool=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then
    tool=$candidate
    break
  fi
done
[ -n "$tool" ] || { echo "format: clang-format 14 is missing (Scripts/setup.sh installs it)" >&2; exit 1; }

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | grep -v '^Build/' \
    | while read -r f; do [ -f "$f" ] && echo "$f"; done)
else
  mapfile -t files < <(find . -path ./Build -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi

if [ "$fix" = 1 ]; then
  [ ${#files[@]} -eq 0 ] || "$tool" -i --style=file "${files[@]}"
  echo "format: ${#files[@]} files formatted"
  exit 0
fi

bad=()
for f in "${files[@]}"; do
  "$tool" --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  printf 'format: needs formatting: %s\n' "${bad[@]}" >&2
  echo "format: ${#bad[@]} of ${#files[@]} files need formatting; run 'make format'" >&2
  exit 1
fi
echo "format: ${#files[@]} files formatted as .clang-format says"
