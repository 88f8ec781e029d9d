#!/usr/bin/env bash
# Waits until the Wine session whose shell has the id SESSION_PID is gone,
# then does what its own clean-up would have: stops the prefix's wineserver
# and with it every Wine process of the prefix, stops the session's Xvfb (by
# its id, when it is still that Xvfb) and removes the isolated run's folder.
# A session that ends normally stops this watcher first.
#   scripts/wine-watch.sh SESSION_PID WINEPREFIX XVFB_PID|0 RUN_DIR|""
set -u
session=$1 prefix=$2 xvfb=$3 run_dir=$4
while kill -0 "$session" 2>/dev/null; do sleep 1; done
if [ -d "$prefix" ]; then
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
    WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1
fi
if [ "$xvfb" != 0 ] && tr '\0' ' ' <"/proc/$xvfb/cmdline" 2>/dev/null | grep -q '^Xvfb '; then
    kill "$xvfb" 2>/dev/null
fi
if [ -n "$run_dir" ] && [ -d "$run_dir" ]; then rm -rf "$run_dir"; fi
exit 0
