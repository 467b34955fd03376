#!/usr/bin/env bash
# Measures what every start of the add-in pays: a fresh converter process that
# loads the shipped data/combined.txt and data/hash.txt and gets no input,
# against `wc -l` on the same two files. Prints both medians, their ratio, the
# converter's peak resident memory and, with valgrind, its peak heap.
#
#   tools/measure-startup.sh [BUILD_DIR] [RUNS]      (default: build, 5 rounds of 20)
#
# Needs hyperfine, /usr/bin/time and python3 (scripts/install-packages.sh
# build measure); valgrind for the heap.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-20}"
for tool in hyperfine /usr/bin/time python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "measure-startup: $tool is missing: scripts/install-packages.sh build measure" >&2
        exit 1
    fi
done

converter="$("$root/tools/build-converter.sh" "$build")"
data="$root/data"
results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT
# Rounds of both commands in turn, so that a busy spell of the machine falls
# on both; hyperfine gives each run an empty standard input.
for round in 1 2 3 4 5; do
    hyperfine --shell=none --warmup 3 --runs "$runs" --export-json "$results/$round.json" \
        "$converter --data $data --with-alternatives" "wc -l $data/combined.txt $data/hash.txt" >/dev/null 2>&1
done
python3 - "$results" <<'PYTHON'
import glob, json, statistics, sys
converter, lines = [], []
for name in glob.glob(sys.argv[1] + "/*.json"):
    first, second = json.load(open(name))["results"]
    converter += first["times"]
    lines += second["times"]
c, w = statistics.median(converter), statistics.median(lines)
print(f"converter start-up: {c * 1000:7.2f} ms (median of {len(converter)} runs)")
print(f"wc -l on the files: {w * 1000:7.2f} ms")
print(f"ratio:              {c / w:7.2f}")
PYTHON

/usr/bin/time -f "peak resident:      %M KiB" "$converter" --data "$data" --with-alternatives </dev/null 2>&1 >/dev/null
if command -v valgrind >/dev/null; then
    massif="$(mktemp)"
    valgrind --tool=massif --massif-out-file="$massif" "$converter" --data "$data" --with-alternatives \
        </dev/null >/dev/null 2>&1
    peak=$(sed -n 's/^mem_heap_B=//p' "$massif" | sort -n | tail -1)
    rm -f "$massif"
    echo "peak heap:          $((peak / 1024)) KiB"
fi
