#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command under openbox on the X server in DISPLAY (xvfb-run's),
# once the manager owns the screen; the manager ends with the command.
openbox >/dev/null 2>&1 &
wm=$!
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  i=$((i + 1))
  [ $i -gt 500 ] && { echo "openbox did not start" >&2; kill $wm; exit 1; }
  sleep 0.02
done
"$@"
status=$?
kill $wm 2>/dev/null
exit $status
