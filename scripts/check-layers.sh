#!/usr/bin/env bash
# Fails when an include runs from a lower layer to a higher one, or names a
# header of the tree without its layer. Layers, lowest first: platform/;
# engine/ and word/ on it; addinFramework/ on word/; dialogs/ on engine/;
# addin/ on all of them; prepare/ on platform/ alone. A layer's tests may
# also include the stand-ins of hosts/; hosts/, tools/ and tests/ may include
# anything.
set -euo pipefail
cd "$(dirname "$0")/.."

# The folders that each layer may not include from.
declare -A forbidden=(
    [platform]="engine word addinFramework dialogs addin prepare hosts tools"
    [engine]="word addinFramework dialogs addin prepare hosts tools"
    [word]="engine addinFramework dialogs addin prepare hosts tools"
    [addinFramework]="engine dialogs addin prepare hosts tools"
    [dialogs]="word addinFramework addin prepare hosts tools"
    [addin]="prepare hosts tools"
    [prepare]="engine word addinFramework dialogs addin hosts tools"
)

sources() { # the C++ files below the folders given
    find "$@" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -print
}

failed=0
includes() { # includes() PATTERN: the include lines of the files on standard input naming PATTERN/
    xargs -r grep -HnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($1)/" || true
}
for layer in "${!forbidden[@]}"; do
    pattern=$(tr ' ' '|' <<<"${forbidden[$layer]}")
    testPattern=$(tr ' ' '\n' <<<"${forbidden[$layer]}" | grep -vx hosts | paste -sd '|')
    found=$(sources "$layer" | grep -v '/tests/' | includes "$pattern")
    found+=$(sources "$layer" | grep '/tests/' | includes "$testPattern")
    if [ -n "$found" ]; then
        echo "check-layers: $layer/ includes from a layer above it:" >&2
        echo "$found" >&2
        failed=1
    fi
done

# A header of the tree is included by its path from the source root; only a
# name that is not unique (one header per platform, chosen by CMake) and
# generated files stay bare.
folders=(platform engine word addinFramework dialogs addin prepare hosts tools tests)
names=$(sources "${folders[@]}" | grep -E '\.(h|inc)$' | sed 's#.*/##' | sort | uniq -u)
if bare=$(sources "${folders[@]}" | xargs grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+"' |
        grep -F -f <(sed 's/.*/"&"/' <<<"$names")); then
    echo "check-layers: includes without their layer:" >&2
    echo "$bare" >&2
    failed=1
fi
exit "$failed"
