#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a program of the Windows build under Wine: CTest's emulator for the
# cross build. --boot makes the Wine prefix (the first start, which costs
# most), --stop ends its Wine server; a run without a prefix, or without
# Wine, exits 77 (skipped) with the reason. The prefix is $KADRUNE_WINEPREFIX, else build-win/wine beside the
# program's build.
set -u
wine=${KADRUNE_WINE:-$(command -v wine64 2>/dev/null || command -v wine 2>/dev/null || true)}
if [ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ]; then wine=/usr/lib/wine/wine64; fi
if [ -z "$wine" ]; then
  echo "skipped: Wine is not installed (Debian's wine64)"
  exit 77
fi
export WINEDEBUG=-all
export WINEPREFIX="${KADRUNE_WINEPREFIX:-${TMPDIR:-/tmp}/kadrune-wine-$(id -u)}"
# No window of Wine's own on a desktop that happens to be there.
unset DISPLAY WAYLAND_DISPLAY
if [ "${1:-}" = "--stop" ]; then
  server=$(command -v wineserver 2>/dev/null || echo "$(dirname "$wine")/wineserver")
  "$server" -k 2>/dev/null || true
  "$server" -w 2>/dev/null || true
  exit 0
fi
if [ "${1:-}" = "--boot" ]; then
  mkdir -p "$WINEPREFIX"
  if ! out=$("$wine" wineboot -i 2>&1); then
    echo "$out" | tail -5 > "$WINEPREFIX/kadrune-boot-failed"
    echo "skipped: Wine cannot start here:"; cat "$WINEPREFIX/kadrune-boot-failed"
    exit 77
  fi
  rm -f "$WINEPREFIX/kadrune-boot-failed"
  "$wine" cmd /c ver 2>/dev/null | tr -d '\r' | grep . || true
  exit 0
fi
if [ -f "$WINEPREFIX/kadrune-boot-failed" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "skipped: the Wine prefix $WINEPREFIX could not be made:"
  cat "$WINEPREFIX/kadrune-boot-failed" 2>/dev/null
  exit 77
fi
exec "$wine" "$@"
