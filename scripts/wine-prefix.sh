#!/usr/bin/env bash
# Makes the private Wine prefix of TRACKPICK_ARCH (x86 or x64) if it is not
# there yet, then stops everything it started. The isolated test runs share
# its system folders (scripts/wine-env.sh, trackpick_wine_isolate), so it is
# made once, before they start, with a manifest of those folders beside it.
#   scripts/wine-prefix.sh          make it (and its manifest) when missing
#   scripts/wine-prefix.sh --check  compare the shared folders with the
#                                   manifest: exit 1, naming what changed,
#                                   when a run wrote into them
set -u
. "$(dirname "$0")/wine-env.sh"
if [ "${1:-}" = --check ]; then
    manifest=$WINEPREFIX.manifest
    if [ ! -f "$manifest" ]; then
        echo "wine-prefix: no manifest $manifest (make the prefix first)" >&2
        exit 1
    fi
    now=$(mktemp)
    trackpick_manifest "$WINEPREFIX" >"$now"
    if cmp -s "$manifest" "$now"; then
        echo "wine-prefix: $WINEPREFIX: the shared folders match the manifest ($(wc -l <"$manifest") lines)"
        rm -f "$now"
        exit 0
    fi
    echo "wine-prefix: $WINEPREFIX: the shared folders differ from the manifest:" >&2
    diff "$manifest" "$now" | grep '^[<>]' | head -n 20 >&2
    rm -f "$now"
    exit 1
fi
trap trackpick_wine_cleanup EXIT
trap 'exit 130' INT TERM
trackpick_wine_prepare || exit 1
# A prefix made before manifests were kept, or before the shared folders
# were what they are, gets one now: until now no run shared those folders.
if [ "$(head -n 1 "$WINEPREFIX.manifest" 2>/dev/null)" != "$(trackpick_manifest /nonexistent)" ]; then
    trackpick_manifest "$WINEPREFIX" >"$WINEPREFIX.manifest"
fi
