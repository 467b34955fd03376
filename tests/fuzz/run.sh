#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer too) in build-fuzz/ and runs each for SECONDS:
#   tests/fuzz/run.sh SECONDS [TARGET...]
# With 0 seconds each target only runs its committed corpus once. New inputs
# collect in build-fuzz/corpus/TARGET (the committed seeds are read, never
# written); an input that fails a check or crashes is written to
# build-fuzz/crashes/ and the run stops there. Replay one with
#   build-fuzz/tests/fuzz/TARGETFuzzer FILE
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

[ $# -ge 1 ] && [[ $1 =~ ^[0-9]+$ ]] || { echo "usage: $0 SECONDS [TARGET...]" >&2; exit 2; }
seconds=$1
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(wordList alternativeWords wordConversion userCorrections pngPicture)

scripts/install-packages.sh build fuzz
source scripts/jobs.sh
jobs=$(tolvirakJobs)

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DTOLVIRAK_FUZZ=ON \
    -DTOLVIRAK_BUILD_TOOLS=OFF -DTOLVIRAK_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build build-fuzz -j "$jobs" --target "${targets[@]/%/Fuzzer}"

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
# The targets make their folders here, and whatever a stopped run leaves goes with it.
export TMPDIR="$root/build-fuzz/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR" build-fuzz/crashes

for target in "${targets[@]}"; do
    fuzzer="build-fuzz/tests/fuzz/${target}Fuzzer"
    seeds="tests/fuzz/corpus/$target"
    printf '\n== %s\n' "$target" >&2
    if [ "$seconds" -eq 0 ]; then
        "$fuzzer" -runs=0 -artifact_prefix="build-fuzz/crashes/$target-" "$seeds"
    else
        mkdir -p "build-fuzz/corpus/$target"
        "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
            -artifact_prefix="build-fuzz/crashes/$target-" \
            "build-fuzz/corpus/$target" "$seeds"
    fi
done
rm -rf "$TMPDIR"
