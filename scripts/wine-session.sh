#!/usr/bin/env bash
# Runs a command (a test run, the demo) with one shared Wine prefix and
# display: prefix creation takes seconds, so it is done once, and a
# persistent wineserver spares each program its start. Everything started
# here is stopped when the command ends, however the session ends.
#   scripts/wine-session.sh COMMAND [ARGS...]
# With TRACKPICK_WINE_ISOLATE=1 the session gets a prefix and a display of
# its own (see trackpick_wine_isolate), as each Wine test does.
# With TRACKPICK_TEST_LIMIT=SECONDS the command is stopped after that long:
# the limit counts the command alone, not the session's set-up and removal.
set -u
. "$(dirname "$0")/wine-env.sh"
trap trackpick_wine_cleanup EXIT
command_pid=""
# The command's own process group too: under a limit it has one of its own.
trap '[ -n "$command_pid" ] && { kill -TERM -- "-$command_pid" "$command_pid"; } 2>/dev/null; exit 130' INT TERM
if [ "${TRACKPICK_WINE_ISOLATE:-}" = 1 ]; then
    unset TRACKPICK_WINE_ISOLATE TRACKPICK_WINE_SESSION
    trackpick_wine_isolate || exit 1
fi
trackpick_wine_prepare || exit 1
trackpick_start_watcher
# Starts the session's wineserver and Wine's helper processes (with no
# inherited output to hold open). Wine's start (wineboot --init) takes a
# second or two; very rarely, on a loaded machine, it hangs: after two
# minutes the session's Wine is stopped and started once more.
boot_wine() {
    wineserver -p
    timeout -k 5 120 "$TRACKPICK_WINE" cmd /c exit </dev/null >/dev/null 2>&1
}
if ! boot_wine; then
    echo "wine-session: Wine's start did not end within 120 s; starting it again" >&2
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    boot_wine || { echo "wine-session: Wine did not start" >&2; exit 1; }
fi
export TRACKPICK_WINE_SESSION=1
limit=${TRACKPICK_TEST_LIMIT:-}
unset TRACKPICK_TEST_LIMIT
# In the background, so that a signal to this shell is handled at once
# rather than when the command has ended.
if [ -n "$limit" ]; then
    timeout -k 10 "$limit" "$@" &
else
    "$@" &
fi
command_pid=$!
wait "$command_pid"
status=$?
[ $status -ne 0 ] && trackpick_session_report
if [ -n "$limit" ] && { [ $status -eq 124 ] || [ $status -eq 137 ]; }; then
    echo "wine-session: stopped after its limit of $limit s: $*" >&2
fi
exit $status
