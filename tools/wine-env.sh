# Sourced: the Wine settings every test and the run command use.
#   WINEPREFIX must be set by the caller.
export LC_ALL=zh_CN.UTF-8          # Windows' ANSI code page becomes 936 (GBK)
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export WINEARCH=win64

# What a prepared prefix was made with: a prefix made before 32-bit Wine was installed (or with
# another Wine) does not start programs once that has changed, so it is made anew.
wine_prefix_stamp() {
  local wow=win64-only
  [ -d /usr/lib/i386-linux-gnu/wine/i386-unix ] && wow=with-32-bit
  echo "$(wine --version) $wow"
}
