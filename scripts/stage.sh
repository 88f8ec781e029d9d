#!/usr/bin/env bash
# Runs one stage of the build or the tests quietly: its output goes to
# build/logs/NAME.log and the terminal gets one line, what was done and how
# long it took. When the stage fails, the log's last 30 lines and its path
# are shown. For a stage that runs ctest, ctest's summary is shown as well.
# V=1 shows everything as it comes instead.
#   scripts/stage.sh NAME "WHAT IT DOES" COMMAND [ARGS...]
set -u
name=$1
what=$2
shift 2
if [ "${V:-0}" = 1 ]; then
    exec "$@"
fi
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/build/logs"
log=$root/build/logs/$name.log
start=$(date +%s)
"$@" >"$log" 2>&1 </dev/null
status=$?
seconds=$(( $(date +%s) - start ))
if [ $status -eq 0 ]; then
    printf '%-14s %s (%d s)\n' "$name" "$what" "$seconds"
    # ctest's own summary, as it printed it.
    grep -E '^[0-9]+% tests passed|^Total Test time' "$log" | sed 's/^/               /'
else
    printf '%-14s %s: FAILED after %d s (exit %d)\n' "$name" "$what" "$seconds" "$status"
    tail -n 30 "$log" | sed 's/^/  | /'
    echo "  the whole log: $log"
fi
exit $status
