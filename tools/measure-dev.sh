#!/usr/bin/env bash
# Measures the shipped data on the Finglish dev set: builds the converter if
# needed, converts the dev sentences with data/ and prints the scorer's
# figures, then the size of the data files and what loading them costs.
#
#   tools/measure-dev.sh [BUILD_DIR]      (default: build)
#
# Needs the shared folder beside the checkout (../shared: the dev set and
# score.py) and python3.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shared="$root/../shared"
dev="$shared/data/finglish-dev.tsv"
scorer="$shared/tools/score.py"
for needed in "$dev" "$scorer"; do
    if [ ! -f "$needed" ]; then
        echo "measure-dev: missing $needed" >&2
        exit 1
    fi
done

converter="$("$root/tools/build-converter.sh" "$build")"
python3 "$scorer" "$dev" -- "$converter" --data "$root/data"

echo "data files:"
for file in combined.txt hash.txt; do
    printf '  %-13s %8d lines %10d bytes\n' "$file" \
        "$(wc -l < "$root/data/$file")" "$(wc -c < "$root/data/$file")"
done
if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "converter start-up with data/ (no input): %e s, %M KiB resident" \
        "$converter" --data "$root/data" < /dev/null 2>&1
fi
