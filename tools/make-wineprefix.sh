#!/usr/bin/env bash
# Makes a Wine prefix for the setup program's tests: Chinese code page, a font for "宋体",
# and real folders inside the prefix wherever Wine links one to the Linux home.
# Usage: make-wineprefix.sh PREFIX
#
# The prefix is made beside its place (PREFIX.making.PID) and renamed into it only when whole,
# under an exclusive lock on PREFIX.lock; whoever copies it takes the same lock shared
# (tests/e2e/harness.py), so nobody sees half a prefix, or one being replaced.
# With SETUP_PREFIX_SOURCE naming another prefix, that one is made (or found ready) and copied
# instead of booting Wine again: a prefix can be moved, and a boot costs 10 to 30 s of the
# machine's time that the test command has better uses for.
set -euo pipefail
prefix=${1%/}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
stamp=$(wine_prefix_stamp)

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
[ -f "$prefix/.setup-ready" ] && [ "$(cat "$prefix/.setup-ready")" = "$stamp" ] && exit 0

work=$prefix.making.$$
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

boot() {
  export WINEPREFIX=$work
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w

  # Map the fonts the skin asks for to WenQuanYi.
  cat > "$work/fonts.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"SimSun"="WenQuanYi Zen Hei"
"NSimSun"="WenQuanYi Zen Hei"
"MS Shell Dlg"="WenQuanYi Zen Hei"
"MS Shell Dlg 2"="WenQuanYi Zen Hei"
REG
  # "宋体" itself goes in through a GBK-encoded file, which regedit reads in the ANSI code page.
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"宋体"="WenQuanYi Zen Hei"\r\n' \
    | iconv -f UTF-8 -t GBK > "$work/fonts-gbk.reg"
  wine regedit /S "$work/fonts.reg" >/dev/null 2>&1
  wine regedit /S "$work/fonts-gbk.reg" >/dev/null 2>&1
  wineserver -w
}

copy_of() {  # copy_of SOURCE
  SETUP_PREFIX_SOURCE= bash "$here/make-wineprefix.sh" "$1"
  ( flock -s 8; cp -a "$1/." "$work/" ) 8>"$1.lock"
  [ "$(cat "$work/.setup-ready")" = "$stamp" ]
  rm -f "$work/.setup-ready"
}

source=${SETUP_PREFIX_SOURCE:-}
source=${source%/}
if [ -n "$source" ] && [ "$(realpath -m "$source")" != "$(realpath -m "$prefix")" ]; then
  copy_of "$source"
else
  boot
fi

# Wine links the user's shell folders (Desktop, Documents, Music, the Templates folder deep in
# AppData...) to the Linux home. Tests make, clean and delete files by mask in such folders: each
# link becomes a real folder, so that nothing a test or the setup does leaves the prefix.
real_work=$(realpath "$work")
inside() { case "$1" in "$real_work"|"$real_work"/*) return 0 ;; *) return 1 ;; esac; }
while IFS= read -r -d '' link; do
  inside "$(realpath -m "$link")" && continue
  rm -f "$link"
  mkdir -p "$link"
done < <(find "$work/drive_c" -type l -print0)
# Checked, not assumed: a link that still leads out stops the making of the prefix here instead
# of letting a test delete files in the home folder.
outside=()
while IFS= read -r -d '' link; do
  inside "$(realpath -m "$link")" || outside+=("$link -> $(readlink "$link")")
done < <(find "$work/drive_c" -type l -print0)
if [ ${#outside[@]} -gt 0 ]; then
  printf 'make-wineprefix.sh: a link leads out of the prefix: %s\n' "${outside[@]}" >&2
  exit 1
fi

echo "$stamp" > "$work/.setup-ready"
old=$prefix.old.$$
if [ -e "$prefix" ]; then mv "$prefix" "$old"; fi
mv "$work" "$prefix"
trap - EXIT
rm -rf "$old"
