#!/usr/bin/env bash
# Installs the Debian packages that a task needs, skipping those already present.
#   install-packages.sh build     native build and tests
set -euo pipefail

packages=(cmake g++ make pkg-config googletest libbenchmark-dev libutfcpp-dev unicode-data python3
          libfreetype-dev libharfbuzz-dev fonts-dejavu-core)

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
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
