#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds, and converts the Latin-letter Persian
# lines on standard input (a sample line when standard input is a terminal).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh build >&2
jobs=$(nproc 2>/dev/null || echo 2)
{
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$jobs" --target tolvirak-convert
} >&2
if [ -t 0 ]; then
    echo 'salam, chetori?' | build/tools/convert/tolvirak-convert
else
    build/tools/convert/tolvirak-convert
fi
