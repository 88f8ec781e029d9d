#!/usr/bin/env bash
# Makes the private Wine prefix of TRACKPICK_ARCH (x86 or x64) if it is not
# there yet, then stops everything it started. The tests copy it, one copy
# each (scripts/wine-run.sh), so it is made once, before they start.
set -u
. "$(dirname "$0")/wine-env.sh"
trap trackpick_wine_cleanup EXIT
trap 'exit 130' INT TERM
trackpick_wine_prepare
