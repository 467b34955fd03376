#!/usr/bin/env bash
# Installs the Debian packages that a task needs, skipping those already present.
#   install-packages.sh build     native build and tests
#   install-packages.sh windows   cross build for Windows, its tests under Wine, the release zips
#   install-packages.sh fuzz      the fuzz targets with clang and libFuzzer
#   install-packages.sh measure   the measuring commands in tools/
#   install-packages.sh dictionary  tools/dictionaryBuilder, which remakes data/combined.txt and hash.txt
#   install-packages.sh fonts     tools/fonts, which remakes data/IranNastaliq.ttf
#   install-packages.sh pictures  tools/pictures, which remakes data/pictures
# Several groups may be given at once.
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: $0 build|windows|fuzz|measure|dictionary|fonts|pictures..." >&2; exit 2; }

packages=()
for group in "$@"; do
    case "$group" in
    build)
        packages+=(cmake g++ make pkg-config googletest libbenchmark-dev libutfcpp-dev unicode-data python3
                   libfreetype-dev libharfbuzz-dev libpng-dev fonts-dejavu-core libcurl4-openssl-dev)
        ;;
    windows)
        # Only the 64-bit Wine: with wine32 installed every wine command fails here.
        # zip and unzip make and unpack the release zips.
        packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
                   libwine-dev wine wine64 fonts-wine fonts-dejavu-core xvfb imagemagick zip unzip)
        ;;
    fuzz)
        # libFuzzer and the sanitizer runtimes of clang-14 are in libclang-rt-14-dev;
        # llvm-14 brings the symbolizer for readable reports.
        packages+=(clang-14 libclang-rt-14-dev llvm-14)
        ;;
    measure)
        packages+=(hyperfine time valgrind)
        ;;
    dictionary)
        # espeak-ng pronounces the words; php-faker holds the Persian given
        # names, surnames and provinces (only its data files are read).
        packages+=(espeak-ng php-faker)
        ;;
    fonts)
        packages+=(fonts-noto-core python3-fonttools)
        ;;
    pictures)
        # The Pango coder, which shapes Persian text, is in the -extra library.
        packages+=(imagemagick libmagickcore-6.q16-6-extra fonts-noto-core fonts-dejavu-core)
        ;;
    *)
        echo "$0: unknown package group \"$group\"" >&2
        exit 2
        ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Another process may hold the package lock for a while (shared machines).
$sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
