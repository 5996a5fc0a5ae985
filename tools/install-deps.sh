#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian bookworm machine,
# and fetches the minizip sources the build compiles for the Windows targets.
# Safe to run again: it only does what is missing.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
deps="$here/.deps"

packages=(wine wine64 g++-mingw-w64-x86-64 g++-mingw-w64-i686 libz-mingw-w64-dev
          googletest xvfb xdotool x11-utils imagemagick fonts-wqy-zenhei fonts-wqy-microhei
          locales cmake ninja-build python3 python3-pil dpkg-dev ca-certificates)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# minizip is not packaged for mingw; its Debian source package is, which needs a deb-src entry.
srcfile=/etc/apt/sources.list.d/setup-deb-src.sources
need_src=0
[ -f "$deps/minizip/unzip.c" ] || need_src=1
if [ "$need_src" = 1 ] && [ ! -f "$srcfile" ]; then
  suites=$(grep -h '^Suites:' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1 | cut -d: -f2- | xargs || true)
  [ -n "$suites" ] || suites="bookworm bookworm-updates"
  as_root tee "$srcfile" >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suites
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
fi

if [ ${#missing[@]} -gt 0 ] || [ "$need_src" = 1 ]; then
  as_root apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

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
