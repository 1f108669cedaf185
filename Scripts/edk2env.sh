# Sourced by the build scripts: the EDK II workspace under Build/ with ZrPkg
# on PACKAGES_PATH and a build configuration that knows C++ sources.
zr_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# ZR_BUILD picks a build directory of one's own; the EDK II source is shared.
export ZR_BUILD="${ZR_BUILD:-$zr_root/Build}"
export WORKSPACE="$ZR_BUILD/ws"
export EDK2_SRC="$zr_root/Build/edk2-src/edk2"
export EDK_TOOLS_PATH="$EDK2_SRC/BaseTools"
export CONF_PATH="$WORKSPACE/Conf"
mkdir -p "$WORKSPACE/pkgs" "$CONF_PATH"
ln -sfn "$zr_root" "$WORKSPACE/pkgs/ZrPkg"
export PACKAGES_PATH="$WORKSPACE/pkgs:$EDK2_SRC"
if [ ! -f "$CONF_PATH/.zr-conf" ] || [ "$zr_root/Scripts/BuildConf.py" -nt "$CONF_PATH/.zr-conf" ]; then
  cp "$EDK_TOOLS_PATH/Conf/tools_def.template" "$CONF_PATH/tools_def.txt"
  cp "$EDK_TOOLS_PATH/Conf/target.template" "$CONF_PATH/target.txt"
  python3 "$zr_root/Scripts/BuildConf.py" "$EDK_TOOLS_PATH/Conf/build_rule.template" "$CONF_PATH/build_rule.txt"
  touch "$CONF_PATH/.zr-conf"
fi
# shellcheck disable=SC1091
zr_nounset=${-//[^u]/}; set +u
. "$EDK2_SRC/edksetup.sh" BaseTools >/dev/null
[ -n "$zr_nounset" ] && set -u; unset zr_nounset

# Prints the errors of a failed quiet build: build.py's own, and the
# compiler's for each failed module (its make is run again to show them).
zr_build_errors() {
  local log=$1 dir
  grep -E -A1 ': error [0-9A-F]{4}:' "$log" | grep -vE '^(--|Building )' | head -12
  for dir in $(sed -n 's/^[[:space:]]*make tbuild \[\(.*\)\]$/\1/p' "$log" | sort -u | head -5); do
    echo "--- $dir"
    make -C "$dir" tbuild 2>&1 | grep -v '^"' \
      | grep -E -A2 '([Ee]rror:|ERROR [0-9]+|undefined reference|multiple definition)' \
      | grep -vE '^(make(\[[0-9]+\])?: |--$)' | head -25
  done
}
