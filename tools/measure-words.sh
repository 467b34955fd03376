#!/usr/bin/env bash
# Measures conversion speed: about a million words (the dev sentences,
# repeated) through one converter process into a pipe, as words per second
# (the best of five runs, start-up included).
#
#   tools/measure-words.sh [BUILD_DIR] [WORDS]      (default: build, 1000000)
#
# Needs the shared folder beside the checkout (../shared: the dev set) and python3.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
words="${2:-1000000}"
dev="$root/../shared/data/finglish-dev.tsv"
if [ ! -f "$dev" ]; then
    echo "measure-words: missing $dev" >&2
    exit 1
fi
converter="$("$root/tools/build-converter.sh" "$build")"

input="$(mktemp)"
trap 'rm -f "$input"' EXIT
count=$(python3 - "$dev" "$words" "$input" <<'PYTHON'
import sys
dev, wanted, output = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with open(dev, encoding="utf-8") as table:
    sentences = [line.split("\t")[0] for line in table.read().splitlines()[1:] if line]
lines, count = [], 0
while count < wanted:
    sentence = sentences[len(lines) % len(sentences)]
    lines.append(sentence)
    count += len(sentence.split())
with open(output, "w", encoding="utf-8") as out:
    out.write("\n".join(lines) + "\n")
print(count)
PYTHON
)
best=0
for run in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$converter" --data "$root/data" <"$input" | cat >/dev/null
    end=$(date +%s%N)
    rate=$((count * 1000000000 / (end - start)))
    [ "$rate" -gt "$best" ] && best=$rate
done
echo "converter: $count words, $best words/s"
