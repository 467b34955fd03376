#!/usr/bin/env bash
# Sets up a Debian 12 machine and runs the whole test suite: the native build,
# the native build again with AddressSanitizer and UndefinedBehaviorSanitizer,
# the fuzz targets under libFuzzer on their corpora, then the Windows x86_64
# cross build with its tests under Wine (the release zips of both Windows
# architectures made by scripts/package.sh first, as the Wine tests install the
# x86_64 zip), then the preparation program and the add-in library for 32-bit
# Windows, built and inspected only (they cannot run here). Build folders are
# reused when present.
#
# scripts/test.sh [STAGE...] runs the stages named, in this order, or all of
# them when none is named: native, asan, fuzz, win64 (the x86_64 build and
# its Wine tests), win32. TOLVIRAK_JOBS sets the number of parallel jobs
# (default: the processors, at most 4).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

allStages=(native asan fuzz win64 win32)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${allStages[@]}")
for stage in "${stages[@]}"; do
    if [[ ! " ${allStages[*]} " == *" $stage "* ]]; then
        echo "scripts/test.sh: unknown stage \"$stage\" (stages: ${allStages[*]})" >&2
        exit 2
    fi
done
wanted() { [[ " ${stages[*]} " == *" $1 "* ]]; }

source scripts/jobs.sh
jobs=$(tolvirakJobs)

packages=(build)
wanted fuzz && packages+=(fuzz)
{ wanted win64 || wanted win32; } && packages+=(windows)
scripts/install-packages.sh "${packages[@]}"

step() { printf '\n== %s\n' "$*" >&2; }
trap 'echo "scripts/test.sh: failed (exit $?) at line $LINENO: $BASH_COMMAND" >&2' ERR

nativeStage() {
    step "Native build and tests"
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$jobs"
    ctest --test-dir build --output-on-failure -j "$jobs"
}

asanStage() {
    step "Native build and tests with AddressSanitizer and UndefinedBehaviorSanitizer"
    # Every test runs; the benchmarks have none and are left out. Any report
    # stops the program that made it, which fails its test.
    sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
        -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
        -DTOLVIRAK_BUILD_TOOLS=ON -DTOLVIRAK_BUILD_BENCHMARKS=OFF
    cmake --build build-asan -j "$jobs"
    asanOptions=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
    asanOptions+=:check_initialization_order=1:strict_string_checks=1
    ASAN_OPTIONS=$asanOptions UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$jobs"
}

fuzzStage() {
    step "Fuzz targets under libFuzzer on their corpora"
    tests/fuzz/run.sh 0
}

win64Stage() {
    step "Windows x86_64 build"
    cmake -S . -B build-win -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake" \
        -DTOLVIRAK_BUILD_TOOLS=OFF -DTOLVIRAK_BUILD_BENCHMARKS=OFF -DTOLVIRAK_TEST_RELEASE_ZIP=ON
    cmake --build build-win -j "$jobs"
    scripts/check-pe.sh x86_64 build-win

    step "Windows release zips"
    # The library and the program for both architectures in release folders of
    # their own, stripped, in one zip for each, each checked; the display tests
    # below install the x86_64 zip.
    TOLVIRAK_JOBS=$jobs scripts/package.sh

    step "Windows x86_64 tests under Wine"
    # Wine keeps everything inside build-win: its prefix, and a home of its own for
    # what it writes beside the prefix (menus, desktop links, sound settings).
    export WINEPREFIX="$root/build-win/.wine" WINEARCH=win64 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
    wineHome="$root/build-win/wine-home"
    export HOME="$wineHome" XDG_CONFIG_HOME="$wineHome/.config" XDG_DATA_HOME="$wineHome/.local/share"
    export XDG_CACHE_HOME="$wineHome/.cache" XDG_RUNTIME_DIR="$wineHome/run"
    unset DISPLAY WAYLAND_DISPLAY
    mkdir -p "$wineHome"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"

    # Stops this prefix's server (waiting for it to go) and removes the socket
    # folder that Debian's Wine keeps in /tmp under a name the prefix records.
    stopWine() {
        wineserver -k </dev/null >/dev/null 2>&1 || true
        wineserver -w </dev/null >/dev/null 2>&1 || true
        local name
        name=$(cat "$WINEPREFIX/wineserver" 2>/dev/null || true)
        if [[ $name =~ ^wine-[A-Za-z0-9]+$ ]]; then
            rm -rf "${TMPDIR:-/tmp}/$name"
        fi
}
# A server left by an interrupted run would make "wineserver -p" fail, and a
# prefix it left half made is made again (by scripts/wine-prefix.sh).
stopWine
trap stopWine EXIT
# Persistent, so that each test program starts fast; its output goes to a file,
# as an inherited pipe would keep ctest waiting.
wineLog="$root/build-win/wine.log"
: >"$wineLog"
scripts/wine-prefix.sh "$wineLog"
# The tests that show windows run next, with a display.
ctest --test-dir build-win --output-on-failure --no-tests=error --timeout 600 -j "$jobs" -LE display
stopWine

step "Windows forms as real windows under Wine, on Xvfb"
# A server of its own on a free display; a server that does not start stops
# the run here. One wineserver per display: the one without it was stopped.
xvfbDisplay="$root/build-win/xvfb-display"
rm -f "$xvfbDisplay"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$xvfbDisplay" >>"$wineLog" 2>&1 &
xvfbPid=$!
stopDisplay() {
    stopWine
    kill "$xvfbPid" 2>/dev/null || true
    wait "$xvfbPid" 2>/dev/null || true
}
trap stopDisplay EXIT
for _ in $(seq 50); do
    [ -s "$xvfbDisplay" ] && break
    kill -0 "$xvfbPid" 2>/dev/null || break
    sleep 0.2
done
if [ ! -s "$xvfbDisplay" ]; then
    echo "scripts/test.sh: Xvfb did not start; the window tests need a display" >&2
    exit 1
fi
export DISPLAY=":$(tr -dc 0-9 <"$xvfbDisplay")"
scripts/wine-prefix.sh "$wineLog"
# Screenshots of the forms land in build-win/screenshots.
ctest --test-dir build-win --output-on-failure --no-tests=error --timeout 300 -j "$jobs" -L display
stopDisplay
unset DISPLAY
trap - EXIT
}

win32Stage() {
    step "Windows i686 build"
    # The two binaries and what they link, and the Word model's COM bridge.
    cmake -S . -B build-win32 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" \
        -DTOLVIRAK_BUILD_TESTS=OFF -DTOLVIRAK_BUILD_TOOLS=OFF -DTOLVIRAK_BUILD_BENCHMARKS=OFF
    cmake --build build-win32 -j "$jobs" --target Tolvirak_prepare_keyboard Tolvirak_for_office \
        tolvirak_word_dispatch tolvirak_wordsim_dispatch
    scripts/check-pe.sh i686 build-win32
}

for stage in "${allStages[@]}"; do
    if wanted "$stage"; then
        "${stage}Stage"
    fi
done
step "All tests passed (${stages[*]})"

