#!/usr/bin/env bash
# Configures BUILD_DIR when it has no build yet, builds the converter in it and
# prints the converter's path; for the measuring commands beside this one.
#
#   tools/build-converter.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j 4 --target tolvirak-convert >/dev/null
echo "$build/tools/convert/tolvirak-convert"
