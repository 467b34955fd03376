#!/usr/bin/env bash
# Checks the Windows binaries of a cross build as objdump reads them, without
# running them (32-bit programs cannot run here):
#   the preparation program  prepare/Tolvirak_prepare_keyboard.exe
#     a program of the architecture, with its manifest as RT_MANIFEST 1
#     (the invoker's execution level, common controls 6);
#   the add-in library       addin/Tolvirak_for_office.dll
#     a DLL of the architecture exporting exactly DllUnregisterServer @1,
#     DllRegisterServer @2, DllCanUnloadNow @3 and DllGetClassObject @4 under
#     those names;
#   both of the Windows GUI subsystem, with a version resource (RT_VERSION 1:
#     product Tolvirak, file and product version the project's), importing
#     Windows' own DLLs only (the MinGW runtime linked statically), and
#     holding none of the Win32 toolkit's test scripting (scripted users,
#     screenshots), as their symbols show.
# Every fault found is named; the exit status is 1 when there is one.
#   scripts/check-pe.sh i686|x86_64 BUILD_FOLDER
# BUILD_FOLDER may also be a release folder, which holds the two binaries
# side by side (the layout of the release zip).
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 i686|x86_64 BUILD_FOLDER" >&2; exit 2; }
arch=$1
folder=$2
case "$arch" in
i686) format=pei-i386 magic="010b" ;;
x86_64) format=pei-x86-64 magic="020b" ;;
*) echo "$0: unknown architecture \"$arch\" (i686 or x86_64)" >&2; exit 2 ;;
esac
objdump=$arch-w64-mingw32-objdump
command -v "$objdump" >/dev/null || { echo "$0: $objdump is missing (scripts/install-packages.sh windows)" >&2; exit 2; }
version=$(sed -n 's/^project(Tolvirak VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
nm=$arch-w64-mingw32-nm
command -v "$nm" >/dev/null || { echo "$0: $nm is missing (scripts/install-packages.sh windows)" >&2; exit 2; }

# The DLLs that every Windows has, lower case; api-ms-win-* sets pass too.
systemDlls=(advapi32 bcrypt comctl32 comdlg32 crypt32 dbghelp dwmapi gdi32 gdiplus imm32 iphlpapi kernel32
    msimg32 msvcrt ntdll ole32 oleacc oleaut32 psapi rpcrt4 secur32 setupapi shcore shell32 shlwapi ucrtbase
    urlmon user32 userenv usp10 uxtheme version winhttp wininet winmm ws2_32)

faults=0
fault() {
    echo "$file: $*" >&2
    faults=$((faults + 1))
}

# The header fields both binaries share: format, PE32 or PE32+, DLL or not.
checkHeader() {
    local wantDll=$1 found
    found=$(sed -n 's/.*file format //p' <<<"$headers" | head -n 1)
    [ "$found" = "$format" ] || fault "file format ${found:-unknown}, expected $format ($arch)"
    found=$(awk '$1 == "Magic" { print $2 }' <<<"$headers")
    [ "$found" = "$magic" ] || fault "optional header magic ${found:-missing}, expected $magic"
    if grep -qE '^[[:space:]]+DLL$' <<<"$headers"; then
        [ "$wantDll" = yes ] || fault "is marked as a DLL, expected a program"
    else
        [ "$wantDll" = no ] || fault "is not marked as a DLL"
    fi
}

# Imported (and delay-imported) DLLs: Windows' own only.
checkImports() {
    local dll name
    while read -r dll; do
        name=$(tr '[:upper:]' '[:lower:]' <<<"${dll%.[dD][lL][lL]}")
        if [[ $name == lib* || $name == *mingw* || $name == *pthread* ]]; then
            fault "imports $dll, a MinGW runtime DLL (the runtime must be linked statically: -static)"
        elif [[ " ${systemDlls[*]} " != *" $name "* && $name != api-ms-win-* ]]; then
            fault "imports $dll, which is not among the Windows DLLs that $0 knows"
        fi
    done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
}

# No symbol of the test support that plays and photographs the Win32 forms.
checkNoTestScripting() {
    local found
    found=$("$nm" -C "$file" 2>/dev/null | grep -E 'Twin32ScriptedUser|Twin32ScriptedToolkit|saveScreenshot' |
        head -n 3 || true)
    [ -z "$found" ] || fault "links the Win32 forms' test scripting: $(tr '\n' ';' <<<"$found")"
}

# Both binaries are of the Windows GUI subsystem.
checkSubsystem() {
    local subsystem
    subsystem=$(awk '$1 == "Subsystem" { print $2 + 0 }' <<<"$headers")
    [ "$subsystem" = 2 ] || fault "subsystem ${subsystem:-missing}, expected 2 (Windows GUI)"
}

# The resource of a type and number (objdump's spelling, 0x000018 for
# RT_MANIFEST, 0x000001 for 1), whatever its language, as bytes.
resourceBytes() {
    local type=$1 number=$2 leaf address size imageBase section rva offset
    leaf=$(awk -v wantType="$type" -v wantNumber="$number" '
        /The \.rsrc Resource Directory section/ { inside = 1 }
        !inside { next }
        /Entry: / {
            line = $0
            sub(/^[0-9a-f]+/, "", line)
            match(line, /^ */)
            id = $0 ~ /Entry: ID: / ? tolower($4) : "name"
            sub(/,$/, "", id)
            if (RLENGTH == 3) { type = id; number = "" }
            else if (RLENGTH == 5) number = id
        }
        /Leaf: Addr: / && type == wantType && number == wantNumber {
            sub(/,$/, "", $4); sub(/,$/, "", $6); print $4, $6; exit
        }' <<<"$headers")
    [ -n "$leaf" ] || return 1
    read -r address size <<<"$leaf"
    imageBase=$(awk '$1 == "ImageBase" { print $2 }' <<<"$headers")
    section=$("$objdump" -h "$file" | awk '$2 == ".rsrc" { print $4, $6 }')
    [ -n "$section" ] || return 1
    read -r rva offset <<<"$section"
    offset=$((0x$offset + address - (0x$rva - 0x$imageBase)))
    dd if="$file" bs=1 skip="$offset" count=$((size)) status=none
}

# RT_VERSION (16) number 1 names the product and the project's version: in
# its UTF-16 text each key ends a line and its value is the next line that
# is not empty.
versionValue() {
    awk -v key="$1" '
        found && $0 != "" { print; exit }
        substr($0, length($0) - length(key) + 1) == key { found = 1 }' <<<"$versionText"
}

checkVersion() {
    local key expected found
    versionText=$(resourceBytes 0x000010 0x000001 | iconv -f UTF-16LE -t UTF-8 -c | tr '\000' '\n') || true
    if [ -z "$versionText" ]; then
        fault "has no version resource (RT_VERSION 1)"
        return
    fi
    for key in ProductName FileVersion ProductVersion; do
        case $key in
        ProductName) expected=Tolvirak ;;
        *) expected=$version ;;
        esac
        found=$(versionValue $key)
        [ "$found" = "$expected" ] ||
            fault "its version resource gives $key \"$found\", expected \"$expected\""
    done
    [ -n "$(versionValue CompanyName)" ] || fault "its version resource names no company"
}

# A binary of the build folder, or of the release folder.
binary() {
    if [ -f "$folder/$1/$2" ] || [ ! -f "$folder/$2" ]; then
        echo "$folder/$1/$2"
    else
        echo "$folder/$2"
    fi
}

checkProgram() {
    file=$(binary prepare Tolvirak_prepare_keyboard.exe)
    [ -f "$file" ] || { fault "not built"; return; }
    headers=$("$objdump" -p "$file")
    checkHeader no
    checkSubsystem
    checkImports
    checkVersion
    checkNoTestScripting
    local manifest identity
    if ! manifest=$(resourceBytes 0x000018 0x000001) || [ -z "$manifest" ]; then
        fault "has no manifest resource (RT_MANIFEST 1)"
        return
    fi
    manifest=$(tr '\r\n\t' '   ' <<<"$manifest")
    grep -qE 'requestedExecutionLevel[^>]*level="asInvoker"' <<<"$manifest" ||
        fault "its manifest does not ask for the asInvoker execution level"
    identity=$(grep -oE '<assemblyIdentity[^>]*name="Microsoft\.Windows\.Common-Controls"[^>]*>' <<<"$manifest" || true)
    grep -qE 'version="6\.0\.0\.0"' <<<"$identity" ||
        fault "its manifest does not depend on Microsoft.Windows.Common-Controls 6.0.0.0"
}

checkLibrary() {
    file=$(binary addin Tolvirak_for_office.dll)
    [ -f "$file" ] || { fault "not built"; return; }
    headers=$("$objdump" -p "$file")
    checkHeader yes
    checkSubsystem
    checkImports
    checkVersion
    checkNoTestScripting
    # Names with their ordinals; objdump prints each name's index in the
    # address table, and newer versions the ordinal after "+base".
    local exports expected name ordinal found
    exports=$(awk '
        /Export Address Table -- Ordinal Base/ { base = $NF }
        /^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
        inside && /^[[:space:]]*$/ { exit }
        inside {
            line = $0
            if (match(line, /\+base\[ *[0-9]+\]/)) {
                ordinal = substr(line, RSTART, RLENGTH); gsub(/[^0-9]/, "", ordinal)
            } else {
                match(line, /\[ *[0-9]+\]/)
                ordinal = substr(line, RSTART, RLENGTH); gsub(/[^0-9]/, "", ordinal)
                ordinal += base
            }
            print $NF, ordinal + 0
        }' <<<"$headers")
    expected="DllUnregisterServer 1
DllRegisterServer 2
DllCanUnloadNow 3
DllGetClassObject 4"
    while read -r name ordinal; do
        found=$(awk -v name="$name" '$1 == name { print $2 }' <<<"$exports")
        if [ -z "$found" ]; then
            fault "does not export $name (expected at ordinal $ordinal)"
        elif [ "$found" != "$ordinal" ]; then
            fault "exports $name at ordinal $found, expected $ordinal"
        fi
    done <<<"$expected"
    while read -r name ordinal; do
        [ -n "$name" ] || continue
        awk -v name="$name" '$1 == name { found = 1 } END { exit !found }' <<<"$expected" && continue
        if [[ $name == *@* ]]; then
            fault "exports the decorated name $name (ordinal $ordinal): the .def and --enable-stdcall-fixup export it undecorated"
        else
            fault "exports $name (ordinal $ordinal) beyond the four COM server functions"
        fi
    done <<<"$exports"
}

checkProgram
checkLibrary
if [ "$faults" -gt 0 ]; then
    echo "$0: $faults fault(s) in the $arch binaries of $folder" >&2
    exit 1
fi
echo "$0: the $arch program and library in $folder are as expected" >&2
