#!/usr/bin/env bash
# Runs one Windows program under Wine in the project's private prefix.
# Inside scripts/wine-session.sh the session's display and wineserver are
# used; on its own it brings up a display if needed and stops everything
# it started when the program ends.
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
set -u
. "$(dirname "$0")/wine-env.sh"
if [ -n "${TRACKPICK_WINE_SESSION:-}" ]; then
    exec wine "$@"
fi
trackpick_wine_prepare || exit 1
wine "$@"
status=$?
trackpick_wine_cleanup
exit $status
