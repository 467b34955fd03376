#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the stand-in Word with the add-in, and
# runs it with the given arguments and standard input: the Latin-letter
# Persian lines are typed key by key and the converted document is printed
# (a sample sentence when standard input is a terminal). --help lists the
# options and commands.
set -euo pipefail
# The user's own paths (--input, --open, --save) stay relative to where the
# command was given: nothing here changes the working folder.
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh" build >&2
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
{
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$root/build" -j "$jobs" --target tolvirak-word
} >&2

# REGISTRATION: once the add-in library is built, register it here into a
# per-user registry file made for this run (and removed after it), and hand
# that file to the host, which then loads the library the way Word does.

exec "$root/build/hosts/wordsim/host/tolvirak-word" "$@"
