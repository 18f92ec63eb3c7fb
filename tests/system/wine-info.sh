#!/usr/bin/env bash
# The Windows build under Wine must tell a host exactly what the Linux build tells it.
# usage: wine-info.sh WINDOWS_PLUGHOST.exe WINDOWS_PLUGIN.dll LINUX_PLUGHOST LINUX_PLUGIN.so PREFIX_DIR
set -euo pipefail
winhost=$1 windll=$2 linuxhost=$3 linuxso=$4 prefix=$5

# shellcheck source=wine-env.sh
source "$(dirname "$0")/wine-env.sh"
wine_setup "$winhost" "$prefix"

expected=$("$linuxhost" info "$linuxso")
actual=$("${winerun[@]}" "$winhost" info "$windll" 2>/dev/null | tr -d '\r')
if [ "$expected" = "$actual" ]; then
  echo "identical: $(wc -l <<<"$expected") lines"
  exit 0
fi
echo "the Windows build answers differently:"
diff <(echo "$expected") <(echo "$actual") || true
exit 1
