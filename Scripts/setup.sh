#!/usr/bin/env bash
# Prepares this machine for building and testing ZrPkg: Debian packages, the
# EDK II source tree and a Debian kernel for the recovery test under Build/. Safe to run again; it skips what is done.
# With --gui it also installs QEMU's window front ends, for `make run` on a
# desktop.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/Build"
stamp="$build/.setup-done"
edk2_version="2022.11"
# Upstream tarball of Debian's edk2 2022.11 source package.
edk2_orig_sha256="$(cat "$root/Scripts/edk2.sha256")"

say() { printf '[setup] %s\n' "$*"; }
fail() { printf '[setup] error: %s\n' "$*" >&2; exit 1; }

packages=(
  build-essential uuid-dev nasm acpica-tools dpkg-dev
  qemu-system-x86 qemu-utils swtpm swtpm-tools
  mtools dosfstools gdisk xorriso
  python3-pytest python3-pytest-xdist python3-pexpect python3-pyftpdlib
  libgtest-dev libgmock-dev cmake ninja-build clang llvm openssl clang-format imagemagick dmidecode
  clang-tidy bear
  edid-decode unifont
  libssl-dev zlib1g-dev
)
if [ "${1:-}" = "--gui" ]; then
  packages+=(qemu-system-gui)
  gui_ready() { dpkg-query -W -f='${Status}' qemu-system-gui 2>/dev/null | grep -q 'install ok installed'; }
else
  gui_ready() { true; }
fi

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$edk2_version-$(sha256sum "$0" | cut -c1-16)" ] && gui_ready; then
  exit 0
fi

mkdir -p "$build"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null \
      || fail "missing packages: ${missing[*]} (install them as root: apt-get install ${missing[*]})"
    as_root=(sudo)
  fi
  say "installing ${missing[*]}"
  apt_log="$build/apt-install.log"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq >"$apt_log" 2>&1 \
    || fail "apt-get update failed: no package index (see Build/apt-install.log)"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >>"$apt_log" 2>&1 \
    || fail "apt-get install failed for: ${missing[*]} (see Build/apt-install.log)"
fi

src="$build/edk2-src"
if [ ! -d "$src/edk2" ]; then
  say "fetching the EDK II $edk2_version source package"
  apt_dir="$build/apt"
  mkdir -p "$apt_dir/lists/partial" "$src"
  # A private deb-src list made from this machine's own apt sources.
  list="$apt_dir/sources.list"
  : > "$list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^deb \(.*\)$/deb-src \1/p' "$f" >> "$list"
  done
  deb822="$apt_dir/sources.list.d"
  mkdir -p "$deb822"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f" > "$deb822/$(basename "$f")"
  done
  opts=(-o "Dir::Etc::SourceList=$list" -o "Dir::Etc::SourceParts=$deb822"
        -o "Dir::State::Lists=$apt_dir/lists" -o "APT::Sandbox::User=root")
  apt-get "${opts[@]}" update -qq || fail "could not read the source package index"
  (cd "$src" && apt-get "${opts[@]}" source --download-only -qq "edk2=$edk2_version-6+deb12u2" >/dev/null) \
    || fail "could not download the edk2 $edk2_version source package"
  orig=$(ls "$src"/edk2_*.orig.tar.* | head -n1)
  echo "$edk2_orig_sha256  $orig" | sha256sum -c --quiet - || fail "edk2 upstream tarball checksum mismatch: $orig"
  say "unpacking $(basename "$orig") with Debian's patches"
  dsc=$(ls "$src"/edk2_*.dsc | head -n1)
  rm -rf "$src/edk2.tmp"
  dpkg-source --no-check -x "$dsc" "$src/edk2.tmp" >/dev/null || fail "could not unpack $dsc"
  mv "$src/edk2.tmp" "$src/edk2"
fi

if [ ! -x "$src/edk2/BaseTools/Source/C/bin/GenFw" ]; then
  say "building BaseTools"
  # Only the C tools: BaseTools' own self-tests want a `python` command,
  # which a fresh Debian 12 doesn't have.
  make -s -C "$src/edk2/BaseTools/Source/C" -j"$(nproc)" >"$build/basetools.log" 2>&1 \
    || fail "BaseTools build failed, see Build/basetools.log"
fi

# Debian's own kernel, busybox and EFI stub: the recovery test starts a real
# operating system from the RAM disk. apt checks each package against the
# signed index.
debian="$build/debian"
if [ ! -f "$debian/linuxx64.efi.stub" ]; then
  say "fetching Debian's kernel, busybox and EFI stub"
  kernel=$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
  [ -n "$kernel" ] || fail "no kernel package behind linux-image-amd64"
  rm -rf "$debian" && mkdir -p "$debian/debs" "$debian/root"
  (cd "$debian/debs" && apt-get -o APT::Sandbox::User=root download -qq "$kernel" busybox-static systemd-boot-efi) \
    || fail "could not download $kernel, busybox-static and systemd-boot-efi"
  for deb in "$debian"/debs/*.deb; do dpkg-deb -x "$deb" "$debian/root"; done
  release=${kernel#linux-image-}
  cp "$debian/root/boot/vmlinuz-$release" "$debian/vmlinuz"
  cp "$debian/root/lib/modules/$release/kernel/fs/efivarfs/efivarfs.ko" "$debian/efivarfs.ko"
  cp "$debian/root/bin/busybox" "$debian/busybox"
  cp "$debian/root/usr/lib/systemd/boot/efi/linuxx64.efi.stub" "$debian/linuxx64.efi.stub.tmp"
  rm -rf "$debian/root" "$debian/debs"
  mv "$debian/linuxx64.efi.stub.tmp" "$debian/linuxx64.efi.stub"
fi

echo "$edk2_version-$(sha256sum "$0" | cut -c1-16)" > "$stamp"
say "ready"
