#!/usr/bin/env bash
# Builds the Windows release that a user installs, one zip for each
# architecture:
#   build-release-win64/Tolvirak-VERSION-win64.zip   x86_64, for 64-bit Office
#   build-release-win32/Tolvirak-VERSION-win32.zip   i686, for 32-bit Office
# Each holds the folder Tolvirak/ with the add-in library and what it reads
# beside itself (combined.txt, hash.txt, IranNastaliq.ttf, help/), the
# licences of the data and of the font, the preparation program and
# INSTALL.txt, the install note in English and Persian.
# Only the two binaries are built, in release folders of their own (the test
# builds stay as they are; ccache shares their objects). They are shipped
# stripped; their debug information stays beside them in the release folder
# as NAME.debug, which the stripped binary names by .gnu_debuglink.
# Each zip is then checked: its list of files, and its binaries unpacked with
# scripts/check-pe.sh and for their missing debug sections.
#   scripts/package.sh [x86_64|i686]...   (both when none is named)
# TOLVIRAK_COMPANY_NAME, when set, names the company in the version resource;
# TOLVIRAK_JOBS, the parallel build jobs (scripts/jobs.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-packages.sh windows

source scripts/jobs.sh
jobs=$(tolvirakJobs)
version=$(sed -n 's/^project(Tolvirak VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "$0: no project version in CMakeLists.txt" >&2; exit 1; }

arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(x86_64 i686)

# The architecture's release folder, zip name and Office bitness.
folderOf() { [ "$1" = x86_64 ] && echo build-release-win64 || echo build-release-win32; }
zipOf() { [ "$1" = x86_64 ] && echo "Tolvirak-$version-win64.zip" || echo "Tolvirak-$version-win32.zip"; }
bitsOf() { [ "$1" = x86_64 ] && echo 64 || echo 32; }
otherOf() { [ "$1" = x86_64 ] && echo i686 || echo x86_64; }

# Digits and the point in Persian digits and the Arabic decimal separator.
persianDigits() {
    local text=$1 out="" character
    local -A map=([0]=۰ [1]=۱ [2]=۲ [3]=۳ [4]=۴ [5]=۵ [6]=۶ [7]=۷ [8]=۸ [9]=۹ [.]=٫)
    for ((i = 0; i < ${#text}; i++)); do
        character=${text:i:1}
        out+=${map[$character]:-$character}
    done
    printf '%s' "$out"
}

# The files of the zip, one a line, in the order unzip lists them sorted.
expectedContents() {
    {
        printf 'Tolvirak/%s\n' Tolvirak_for_office.dll Tolvirak_prepare_keyboard.exe combined.txt \
            hash.txt IranNastaliq.ttf IranNastaliq-OFL.txt LICENSE-data.txt INSTALL.txt
        (cd data && find help -type f) | sed 's|^|Tolvirak/|'
    } | LC_ALL=C sort
}

for arch in "${arches[@]}"; do
    case "$arch" in
    x86_64 | i686) ;;
    *) echo "$0: unknown architecture \"$arch\" (x86_64 or i686)" >&2; exit 2 ;;
    esac
    folder=$(folderOf "$arch")
    zip=$(zipOf "$arch")
    printf '\n== Release for %s in %s\n' "$arch" "$folder" >&2

    company=()
    [ -n "${TOLVIRAK_COMPANY_NAME:-}" ] && company=(-DTOLVIRAK_COMPANY_NAME="$TOLVIRAK_COMPANY_NAME")
    # The flags of the test builds (RelWithDebInfo), so that ccache serves
    # their objects; the debug information goes into the .debug files.
    cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$arch.cmake" \
        -DTOLVIRAK_BUILD_TESTS=OFF -DTOLVIRAK_BUILD_TOOLS=OFF -DTOLVIRAK_BUILD_BENCHMARKS=OFF \
        "${company[@]}" >/dev/null
    cmake --build "$folder" -j "$jobs" --target Tolvirak_for_office Tolvirak_prepare_keyboard

    stage="$folder/package"
    rm -rf "$stage" "${folder:?}/$zip"
    mkdir -p "$stage/Tolvirak" "$folder/debug"
    objcopy=$arch-w64-mingw32-objcopy
    for built in addin/Tolvirak_for_office.dll prepare/Tolvirak_prepare_keyboard.exe; do
        name=${built##*/}
        "$objcopy" --only-keep-debug "$folder/$built" "$folder/debug/$name.debug"
        "$objcopy" --strip-all --add-gnu-debuglink="$folder/debug/$name.debug" \
            "$folder/$built" "$stage/Tolvirak/$name"
    done
    cp data/combined.txt data/hash.txt data/IranNastaliq.ttf data/IranNastaliq-OFL.txt "$stage/Tolvirak/"
    cp -r data/help "$stage/Tolvirak/"
    cp data/LICENSE "$stage/Tolvirak/LICENSE-data.txt"
    # The note as Notepad reads it best: UTF-8 with its mark, CR LF.
    {
        printf '\xEF\xBB\xBF'
        sed -e "s/@VERSION@/$version/g" -e "s/@VERSION_FA@/$(persianDigits "$version")/g" \
            -e "s/@BITS@/$(bitsOf "$arch")/g" -e "s/@BITS_FA@/$(persianDigits "$(bitsOf "$arch")")/g" \
            -e "s/@OTHER_BITS@/$(bitsOf "$(otherOf "$arch")")/g" \
            -e "s/@OTHER_BITS_FA@/$(persianDigits "$(bitsOf "$(otherOf "$arch")")")/g" \
            -e "s/@OTHER_ZIP@/$(zipOf "$(otherOf "$arch")")/g" \
            -e 's/$/\r/' data/release/INSTALL.txt
    } >"$stage/Tolvirak/INSTALL.txt"
    if grep -q '@[A-Z_]*@' "$stage/Tolvirak/INSTALL.txt"; then
        echo "$0: INSTALL.txt keeps a placeholder" >&2
        exit 1
    fi
    (cd "$stage" && zip -q -X -r -9 "../$zip" Tolvirak)

    # The zip as a user gets it.
    listed=$(unzip -Z1 "$folder/$zip" | grep -v '/$' | LC_ALL=C sort)
    if [ "$listed" != "$(expectedContents)" ]; then
        echo "$0: $folder/$zip does not hold the expected files:" >&2
        diff <(expectedContents) <(echo "$listed") >&2 || true
        exit 1
    fi
    unpacked="$folder/unpacked"
    rm -rf "$unpacked"
    unzip -q "$folder/$zip" -d "$unpacked"
    scripts/check-pe.sh "$arch" "$unpacked/Tolvirak"
    for name in Tolvirak_for_office.dll Tolvirak_prepare_keyboard.exe; do
        sections=$("$arch-w64-mingw32-objdump" -h "$unpacked/Tolvirak/$name")
        if grep -q ' \.debug_' <<<"$sections" || ! grep -q ' \.gnu_debuglink' <<<"$sections"; then
            echo "$0: $name in $zip is not stripped with a link to its debug file" >&2
            exit 1
        fi
    done
    rm -rf "$unpacked"
    printf '%s: %s, %s bytes (the library %s bytes, the program %s bytes)\n' "$0" "$folder/$zip" \
        "$(stat -c %s "$folder/$zip")" "$(stat -c %s "$stage/Tolvirak/Tolvirak_for_office.dll")" \
        "$(stat -c %s "$stage/Tolvirak/Tolvirak_prepare_keyboard.exe")" >&2
done
