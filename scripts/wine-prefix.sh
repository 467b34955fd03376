#!/usr/bin/env bash
# usage: wine-prefix.sh [LOG]
# Makes the Wine prefix of the Windows tests ready and starts its persistent
# server. The caller sets WINEPREFIX and the rest of the Wine environment
# (scripts/test.sh shows which) and has no server of this prefix running.
# Wine's output goes to LOG (default: none). A prefix that was not finished is
# made again; a finished one is only started.
set -euo pipefail
log=${1:-/dev/null}
# Named after what the prefix holds: a new name remakes older prefixes.
ready="$WINEPREFIX/.tolvirak-ready-fonts-frames"

startServer() {
    wineserver -p </dev/null >>"$log" 2>&1 || { cat "$log" >&2; false; }
    wineboot -i </dev/null >>"$log" 2>&1 || { cat "$log" >&2; false; }
}
# setting KEY NAME VALUE: a string value
setting() {
    wine reg add "$1" /v "$2" /t REG_SZ /d "$3" /f </dev/null >>"$log" 2>&1 ||
        { echo "wine-prefix.sh: cannot set $1\\$2" >&2; cat "$log" >&2; false; }
}

[ -e "$ready" ] || rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
startServer
[ -e "$ready" ] && exit 0

# The fonts of a Windows machine. Tahoma is Wine's own, with Arabic letters.
# Times New Roman (the letter editor's Persian) is not there: DejaVu Sans has
# Latin and Arabic and nearly its line height, where Wine's own choice has no
# Arabic and shows boxes.
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
setting 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    'Times New Roman' 'DejaVu Sans'
# Without a window manager (Xvfb) Wine draws the frames and title bars itself.
setting 'HKCU\Software\Wine\X11 Driver' Managed N
setting 'HKCU\Software\Wine\X11 Driver' Decorated N

# The registry reaches the disk when the server stops.
wineserver -k </dev/null >>"$log" 2>&1 || true
wineserver -w </dev/null >>"$log" 2>&1 || true
touch "$ready"
startServer
