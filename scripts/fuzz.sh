#!/usr/bin/env bash
# Runs every fuzz target for a while and prints how many inputs each tried.
#
#   scripts/fuzz.sh [seconds per target] [build directory]
#
# Defaults: 60 seconds, build/native-h (configured with clang if it is not
# there yet). The targets run side by side, as many at once as there are
# cores. New inputs are kept in build/fuzz-corpus/<target>, so a later run
# goes on from there; the seeds in fuzz/corpus/<target> are only read. A
# failing input is written to build/fuzz-corpus/<target>-crash-*.
set -u
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${2:-build/native-h}
targets="parse_integer_fuzz folder_cut_fuzz uninstall_folder_fuzz playlist_scan_fuzz track_tag_fuzz id3v2_tag_fuzz tags_fuzz entry_path_fuzz"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1
fi
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc)" --target $targets >/dev/null || exit 1

work=build/fuzz-corpus
mkdir -p "$work"
parallel=$(nproc)

for target in $targets; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
    mkdir -p "$work/$target"
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$work/$target-" "$work/$target" "fuzz/corpus/$target" \
        >"$work/$target.log" 2>&1 &
    echo $! >"$work/$target.pid"
done

failed=0
printf '%-24s %14s %10s %8s  %s\n' target executions exec/s corpus result
for target in $targets; do
    wait "$(cat "$work/$target.pid")"
    status=$?
    rm -f "$work/$target.pid"
    log="$work/$target.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    corpus=$(find "$work/$target" -type f | wc -l)
    if [ "$status" -eq 0 ]; then
        result=ok
    else
        result="FAILED (see $log)"
        failed=1
    fi
    printf '%-24s %14s %10s %8s  %s\n' "$target" "${runs:-?}" "${rate:-?}" "$corpus" "$result"
done
exit $failed
