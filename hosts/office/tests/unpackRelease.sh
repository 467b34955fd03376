#!/usr/bin/env bash
# Unpacks the release zip as a user would, into a folder whose path holds
# Persian letters and blanks, below FOLDER (made anew):
#   unpackRelease.sh ZIP FOLDER
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 ZIP FOLDER" >&2; exit 2; }
zip=$1
folder=$2
if [ ! -f "$zip" ]; then
    echo "$0: $zip is missing: scripts/package.sh makes it" >&2
    exit 1
fi
rm -rf "$folder"
target="$folder/برنامه‌های من/تلویرک آزمایشی"
mkdir -p "$target"
unzip -q "$zip" -d "$target"
echo "$0: $zip unpacked into $target" >&2
