# Sourced: the Wine settings every test and the run command use.
#   WINEPREFIX must be set by the caller.
export LC_ALL=zh_CN.UTF-8          # Windows' ANSI code page becomes 936 (GBK)
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export WINEARCH=win64
