#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian bookworm machine,
# and fetches the minizip sources the build compiles for the Windows targets.
# Safe to run again: it only does what is missing.
#
# The product is a 32-bit x86 program. Whether this machine can run one is found out by running
# a small one (see tools/x86-32.sh); the answer lands in .deps/x86-32 for the other scripts:
#   native     the CPU runs 32-bit x86 code: 32-bit Wine (wine32:i386) beside the 64-bit one
#   emulated   it does not, but the kernel hands 32-bit x86 programs to qemu's user-mode
#              emulator, registered here; 32-bit Wine runs on that
#   none: ...  neither, with the reason in one line; the 32-bit run is then not run
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
deps="$here/.deps"
mkdir -p "$deps"
. "$here/tools/x86-32.sh"

packages=(wine wine64 g++-mingw-w64-x86-64 g++-mingw-w64-i686 libz-mingw-w64-dev binutils
          googletest xvfb xdotool libxtst6 x11-utils imagemagick fonts-wqy-zenhei fonts-wqy-microhei
          locales cmake ninja-build python3 python3-pil dpkg-dev ca-certificates)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
# A second clone's set-up may run apt at the same moment: its package lists' lock makes a
# second apt-get fail at once, so the set-ups take turns on a lock of their own, and wait for
# dpkg's lock should anything else hold it.
apt_get() {
  as_root flock -w 1200 /var/lock/setup-install-deps.lock apt-get -o DPkg::Lock::Timeout=600 "$@"
}
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
apt_install() {
  echo "installing: $*"
  DEBIAN_FRONTEND=noninteractive apt_get install -y -q --no-install-recommends "$@"
}
# The suites the machine already takes its packages from, for the extra entries below.
suites=$(grep -h '^Suites:' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1 | cut -d: -f2- | xargs || true)
[ -n "$suites" ] || suites="bookworm bookworm-updates"
codename=${suites%% *}
add_source() {  # add_source FILE TYPES SUITES: a Debian source entry of the project's own
  [ -f "$1" ] && return 0
  as_root tee "$1" >/dev/null <<SRC
Types: $2
URIs: http://deb.debian.org/debian
Suites: $3
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_update=1
}
need_update=0

missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done

# minizip is not packaged for mingw; its Debian source package is, which needs a deb-src entry.
need_src=0
[ -f "$deps/minizip/unzip.c" ] || need_src=1
[ "$need_src" = 1 ] && add_source /etc/apt/sources.list.d/setup-deb-src.sources deb-src "$suites"

if [ ${#missing[@]} -gt 0 ] || [ "$need_src" = 1 ] || [ "$need_update" = 1 ]; then
  apt_get update -q
  need_update=0
fi
[ ${#missing[@]} -gt 0 ] && apt_install "${missing[@]}"

# Wine mangles Chinese command-line text without a real zh_CN.UTF-8 locale.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
  as_root sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi

if [ "$need_src" = 1 ]; then
  tmp=$(mktemp -d)
  (cd "$tmp" && apt-get source --download-only -q minizip >/dev/null)
  tarball=$(ls "$tmp"/minizip_*.orig.tar.* | head -n 1)
  mkdir -p "$deps/minizip.tmp"
  tar -xf "$tarball" -C "$deps/minizip.tmp"
  src=$(dirname "$(find "$deps/minizip.tmp" -name unzip.c | head -n 1)")
  rm -rf "$deps/minizip"
  mkdir -p "$deps/minizip"
  cp "$src"/unzip.[ch] "$src"/ioapi.[ch] "$src"/iowin32.[ch] "$src"/crypt.h "$deps/minizip/"
  rm -rf "$deps/minizip.tmp" "$tmp"
  echo "minizip sources in $deps/minizip"
fi

# ---- 32-bit x86 programs ----------------------------------------------------------------------

# qemu before version 8 runs 32-bit Wine, but its threads trip over each other in Wine's socket
# and server calls (crashes and hangs seen with 7.2); bookworm's own is 7.2, its backports' newer.
qemu_good_enough() {
  local v
  v=$(qemu-i386-static --version 2>/dev/null | sed -n 's/^qemu-i386 version \([0-9]*\)\..*/\1/p')
  [ -n "$v" ] && [ "$v" -ge 8 ]
}

emulator_renewed=
install_emulator() {
  qemu_good_enough && return 0
  emulator_renewed=renew
  local candidate
  candidate=$(apt-cache policy qemu-user-static 2>/dev/null | sed -n 's/^ *Candidate: *\(1:\)\{0,1\}\([0-9]*\)\..*/\2/p')
  if [ -n "$candidate" ] && [ "$candidate" -ge 8 ]; then
    apt_install qemu-user-static
  else
    add_source /etc/apt/sources.list.d/setup-backports.sources deb "$codename-backports"
    apt_get update -q
    DEBIAN_FRONTEND=noninteractive apt_get install -y -q --no-install-recommends \
      -t "$codename-backports" qemu-user-static
  fi
  qemu_good_enough
}

install_wine32() {
  installed wine32:i386 && return 0
  dpkg --print-foreign-architectures | grep -qx i386 || { as_root dpkg --add-architecture i386; }
  apt_get update -q
  apt_install wine32:i386
}

x86_mode=
if x86_runs_natively; then
  x86_mode=native
elif [ -n "${SETUP_NO_X86_EMULATION:-}" ]; then
  x86_mode="none: this machine's processor or kernel does not run 32-bit x86 programs, and SETUP_NO_X86_EMULATION is set"
elif ! install_emulator; then
  x86_mode="none: this machine does not run 32-bit x86 programs, and no qemu-user-static of version 8 or later could be installed to emulate them"
elif ! x86_register_emulator $emulator_renewed; then
  x86_mode="none: this machine does not run 32-bit x86 programs, and qemu's emulator could not be registered with the kernel (binfmt_misc)"
elif ! x86_probe_runs; then
  x86_mode="none: this machine does not run 32-bit x86 programs, not even through qemu's emulator"
else
  x86_mode=emulated
fi
if [ "$x86_mode" = native ] || [ "$x86_mode" = emulated ]; then
  install_wine32 || x86_mode="none: 32-bit Wine (wine32:i386) could not be installed"
fi
echo "$x86_mode" > "$deps/x86-32"
echo "32-bit x86 programs: $x86_mode"
