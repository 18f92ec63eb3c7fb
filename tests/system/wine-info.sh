#!/usr/bin/env bash
# The Windows build under Wine must tell a host exactly what the Linux build tells it.
# usage: wine-info.sh WINDOWS_PLUGHOST.exe WINDOWS_PLUGIN.dll LINUX_PLUGHOST LINUX_PLUGIN.so PREFIX_DIR
set -euo pipefail
winhost=$1 windll=$2 linuxhost=$3 linuxso=$4 prefix=$5
command -v wine >/dev/null || { echo "wine is not installed"; exit 1; }

export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
fi

expected=$("$linuxhost" info "$linuxso")
actual=$(wine "$winhost" info "$windll" 2>/dev/null | tr -d '\r')
if [ "$expected" = "$actual" ]; then
  echo "identical: $(wc -l <<<"$expected") lines"
  exit 0
fi
echo "the Windows build answers differently:"
diff <(echo "$expected") <(echo "$actual") || true
exit 1
