#!/usr/bin/env bash
# Makes a Wine prefix for the setup program's tests: Chinese code page, a font for "宋体",
# and real Desktop/Documents folders inside the prefix instead of links to the Linux home.
# Usage: make-wineprefix.sh PREFIX
set -euo pipefail
prefix=$1
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=$prefix
. "$here/wine-env.sh"
stamp=$(wine_prefix_stamp)
[ -f "$prefix/.setup-ready" ] && [ "$(cat "$prefix/.setup-ready")" = "$stamp" ] && exit 0

rm -rf "$prefix"
mkdir -p "$prefix"
wineboot -i >/dev/null 2>&1 || true
wineserver -w

# Map the fonts the skin asks for to WenQuanYi.
cat > "$prefix/fonts.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"SimSun"="WenQuanYi Zen Hei"
"NSimSun"="WenQuanYi Zen Hei"
"MS Shell Dlg"="WenQuanYi Zen Hei"
"MS Shell Dlg 2"="WenQuanYi Zen Hei"
REG
# "宋体" itself goes in through a GBK-encoded file, which regedit reads in the ANSI code page.
printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"宋体"="WenQuanYi Zen Hei"\r\n' \
  | iconv -f UTF-8 -t GBK > "$prefix/fonts-gbk.reg"
wine regedit /S "$prefix/fonts.reg" >/dev/null 2>&1
wine regedit /S "$prefix/fonts-gbk.reg" >/dev/null 2>&1

# Shell folders that Wine links to $HOME become real folders, so tests stay inside the prefix.
user_dir=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
for link in "$user_dir"/*; do
  if [ -L "$link" ]; then rm -f "$link"; mkdir -p "$link"; fi
done
wineserver -w
echo "$stamp" > "$prefix/.setup-ready"
