# Sourced by the Wine checks: runs a Windows program under the Wine loader of its own architecture,
# in a prefix of that architecture (a 64-bit program under wine64 in a win64 prefix).
# wine_setup PROGRAM.exe PREFIX_DIR sets WINEPREFIX and WINEARCH, makes the prefix when it is new, and
# fills the array winerun with the loader to run the program by: "${winerun[@]}" PROGRAM.exe ARGS...

# The machine a PE file is built for: 014c for i386, 8664 for x86-64.
pe_machine() {
  local offset
  offset=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
  [ -n "$offset" ] || return 0
  od -An -t x2 -j $((offset + 4)) -N 2 "$1" | tr -d ' '
}

wine_setup() {
  local program=$1
  command -v wine >/dev/null || { echo "wine is not installed"; exit 1; }
  mkdir -p "$2"
  WINEPREFIX=$(cd "$2" && pwd)  # Wine takes only an absolute path
  export WINEPREFIX WINEDEBUG=-all
  case "$(pe_machine "$program")" in
    014c)
      export WINEARCH=win32
      winerun=(wine)
      ;;
    8664)
      export WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64
      [ -x "$WINELOADER" ] || { echo "Wine's 64-bit loader is not installed (package wine64)"; exit 1; }
      winerun=("$WINELOADER")
      ;;
    *)
      echo "$program is not a Windows program for i386 or x86-64"
      exit 1
      ;;
  esac
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "${winerun[@]}" wineboot -i >/dev/null 2>&1 || true
  fi
}
