#!/usr/bin/env bash
# Files tagged by real tools, captioned by the real DLL: the files and the
# captions mutagen's reading of them gives (make_real_tags.py, natively),
# then the Wine test that compares the plug-in's menu with them.
#   tests/real_tags/run_real_tags_test.sh TEST_EXE WORK_DIR
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$1
work=$(realpath -m "$2")
rm -rf "$work"
mkdir -p "$work"
/usr/bin/python3 "$root/tests/real_tags/make_real_tags.py" "$work" || {
    echo "FAIL: could not make the tagged files (python3-mutagen, eyed3, id3v2, lame, flac, vorbis-tools, opus-tools, ffmpeg, wavpack: make setup)"
    exit 1
}
TRACKPICK_REAL_TAGS="Z:${work//\//\\}" exec "$root/scripts/wine-run.sh" "$exe"
