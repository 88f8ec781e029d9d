#!/usr/bin/env bash
# The benchmarks: the playlist scanner natively (beside memchr and plain line
# readers), then the playlist menu of the real DLL under Wine, when built.
#   scripts/bench.sh [native build directory]   (default build/bench)
set -u
cd "$(dirname "$0")/.."
build=${1:-build/bench}
status=0
echo "== playlist scanner (native, no sanitizers)"
"$build/bench/playlist_scan_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true || status=1
if [ -x scripts/bench-wine.sh ]; then
    echo "== playlist menu in the stand-in shell (Wine)"
    scripts/bench-wine.sh || status=1
fi
exit $status
