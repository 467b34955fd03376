#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the stand-in Word, the add-in library
# and the registration tool, registers the library the way an installer
# does, and runs the stand-in Word with the given arguments and standard
# input: it finds the add-in in the registry, loads the library, types the
# Latin-letter Persian lines key by key and prints the converted document
# (a sample sentence when standard input is a terminal). --help lists the
# options and commands. Build and registration messages go to standard error.
set -euo pipefail
# The user's own paths (--input, --open, --save, --user-data) stay relative
# to where the command was given: nothing here changes the working folder.
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
"$root/scripts/install-packages.sh" build >&2
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
{
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    # The host's target brings the library and the registration tool.
    cmake --build "$build" -j "$jobs" --target tolvirak-word
} >&2

# Everything the run writes outside the user's named files goes into a
# folder made for it and removed when it ends: the registry file, the
# temporary folders, and what registering writes in the user's folders.
run=$(mktemp -d "${TMPDIR:-/tmp}/tolvirak-run.XXXXXX")
trap 'rm -rf "$run"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir "$run/data" "$run/temp"
export TOLVIRAK_REGISTRY_FILE="$run/registry.txt"
export TMPDIR="$run/temp"
XDG_DATA_HOME="$run/data" "$build/hosts/wordsim/host/tolvirak-register" \
    "$build/addin/libTolvirak_for_office.so" >&2

"$build/hosts/wordsim/host/tolvirak-word" "$@"
