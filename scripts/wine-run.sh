#!/usr/bin/env bash
# Runs one Windows program under Wine in the project's private prefix.
# Inside scripts/wine-session.sh the session's display and wineserver are
# used; on its own it brings up a display if needed and stops everything
# it started when the program ends.
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
# With TRACKPICK_WINE_ISOLATE=1 (as `make test` runs ctest) the program gets
# a session of its own: its own registry, display and wineserver.
set -u
if [ "${TRACKPICK_WINE_ISOLATE:-}" = 1 ]; then
    exec "$(dirname "$0")/wine-session.sh" "$0" "$@"
fi
. "$(dirname "$0")/wine-env.sh"
# Wine's helper processes, started by the first program, inherit its output
# and would keep a reader such as ctest waiting for ever: the program writes
# to a file, which is copied out when it ends.
# A stop by a signal (a session's time limit) still shows what it wrote.
run_program() {
    local out
    out=$(mktemp)
    "$TRACKPICK_WINE" "$@" >"$out" 2>&1 </dev/null &
    local pid=$!
    trap 'kill "$pid" 2>/dev/null; cat "$out"; rm -f "$out"; exit 143' TERM
    wait "$pid"
    local status=$?
    trap - TERM
    cat "$out"
    rm -f "$out"
    return $status
}
if [ -n "${TRACKPICK_WINE_SESSION:-}" ]; then
    run_program "$@"
    exit $?
fi
trackpick_wine_prepare || exit 1
run_program "$@"
status=$?
trackpick_wine_cleanup
exit $status
