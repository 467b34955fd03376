#!/usr/bin/env bash
# Draws the picture of the keyboard preparation program's No path, 888 x 654
# pixels, 8-bit RGB: how to switch on Windows XP's support for complex
# scripts, in Persian, above a sketch of the two windows where it is done.
#   tools/pictures/makeComplexScriptPicture.sh [output]   (default data/pictures/complexScript.png)
# Needs ImageMagick with its Pango coder and the fonts (Debian's imagemagick,
# libmagickcore-6.q16-6-extra, fonts-noto-core, fonts-dejavu-core).
set -euo pipefail
cd "$(dirname "$0")/../.."
output=${1:-data/pictures/complexScript.png}
regular=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Persian text, right-aligned and wrapped to the picture's width.
persian() { # file width text
    convert -background white -size "$2x" -define pango:align=right \
        "pango:<span font=\"Noto Naskh Arabic 15\" foreground=\"#1a1a1a\">$3</span>" "$1"
}
persian "$work/intro.png" 840 'برای کار با تلویرک، ابتدا باید به ویندوز توانایی کار با متن فارسی را بدهید. ویندوز XP این توانایی را به صورت یک گزینه دارد که این گونه روشن می‌شود:'
persian "$work/step1.png" 800 '۱. کنترل پنل (Control Panel) را باز کنید و روی Regional and Language Options کلیک کنید. سپس در زبانهٔ Languages گزینهٔ نصب پرونده‌های خط‌های پیچیده (Install files for complex script) را روشن کنید.'
persian "$work/step2.png" 800 '۲. پس از بستن پنجره یا کلیک روی Apply، ویندوز از شما می‌خواهد که رایانه را دوباره راه‌اندازی کنید.'

# A window of Windows XP: frame, blue title bar with its caption and close box.
window() { # x y width height title
    local x=$1 y=$2 w=$3 h=$4
    printf '%s\n' -fill '#0a3fbf' -stroke '#002a9a' -draw "roundrectangle $x,$y $((x + w)),$((y + h)) 6,6" \
        -stroke none -fill '#2b71e8' -draw "rectangle $((x + 3)),$((y + 3)) $((x + w - 3)),$((y + 24))" \
        -fill '#ece9d8' -draw "rectangle $((x + 4)),$((y + 27)) $((x + w - 4)),$((y + h - 4))" \
        -fill '#d9452b' -stroke white -draw "roundrectangle $((x + w - 24)),$((y + 6)) $((x + w - 7)),$((y + 22)) 3,3" \
        -stroke white -strokewidth 2 -draw "line $((x + w - 20)),$((y + 10)) $((x + w - 11)),$((y + 18))" \
        -draw "line $((x + w - 11)),$((y + 10)) $((x + w - 20)),$((y + 18))" -strokewidth 1 -stroke none \
        -font "$bold" -pointsize 11 -fill white -annotate "+$((x + 10))+$((y + 18))" "$5"
}

# The Control Panel on the right, the icon of the regional options selected.
panel=(); while IFS= read -r line; do panel+=("$line"); done < <(window 500 262 364 376 'Control Panel')
icons=('Accessibility' 'Add Hardware' 'Date and Time' 'Display' 'Fonts' 'Keyboard'
       'Mouse' 'Regional and' 'Sounds' 'System' 'Printers' 'User Accounts')
for i in "${!icons[@]}"; do
    col=$((i % 3)) row=$((i / 3))
    x=$((524 + col * 112)) y=$((304 + row * 80))
    if [ "$i" -eq 7 ]; then
        panel+=(-fill '#316ac5' -draw "rectangle $((x - 8)),$((y - 4)) $((x + 100)),$((y + 66))")
        label=white
    else
        label='#000000'
    fi
    panel+=(-fill '#f4c542' -stroke '#8a6d12' -draw "roundrectangle $((x + 28)),$y $((x + 60)),$((y + 32)) 4,4"
            -stroke none -fill '#3c7fd0' -draw "circle $((x + 44)),$((y + 16)) $((x + 52)),$((y + 16))"
            -font "$regular" -pointsize 10 -fill "$label" -annotate "+$((x - 4))+$((y + 48))" "${icons[$i]}")
    [ "$i" -eq 7 ] && panel+=(-annotate "+$((x - 4))+$((y + 61))" 'Language Options')
done

# The dialog of the regional options on its Languages tab, on the left.
dialog=(); while IFS= read -r line; do dialog+=("$line"); done < <(window 24 262 384 376 'Regional and Language Options')
dialog+=(-font "$regular" -pointsize 11
    -fill '#ece9d8' -stroke '#919b9c' -draw 'rectangle 36,320 396,590'
    -fill '#ece9d8' -draw 'rectangle 36,298 150,320' -draw 'rectangle 236,298 310,320'
    -fill '#fcfcfe' -stroke '#919b9c' -draw 'rectangle 150,294 236,321'
    -stroke '#e68b2c' -strokewidth 2 -draw 'line 151,295 235,295' -strokewidth 1 -stroke none
    -fill black -annotate +44+314 'Regional Options' -annotate +162+312 'Languages' -annotate +244+314 'Advanced'
    -fill none -stroke '#d0d0bf' -draw 'rectangle 48,336 384,398' -stroke none
    -fill black -annotate +56+340 'Text services and input languages'
    -fill '#fcfcfe' -stroke '#7f9db9' -draw 'rectangle 300,366 372,388' -stroke none
    -fill black -annotate +312+381 'Details...'
    -fill none -stroke '#d0d0bf' -draw 'rectangle 48,414 384,532' -stroke none
    -fill black -annotate +56+418 'Supplemental language support'
    -fill white -stroke '#1c5180' -draw 'rectangle 104,436 116,448' -stroke none
    -stroke '#21a121' -strokewidth 2 -draw 'polyline 106,442 109,446 114,438' -strokewidth 1 -stroke none
    -fill black -annotate +124+446 'Install files for complex script and'
    -annotate +124+461 'right-to-left languages (including Thai)'
    -fill white -stroke '#1c5180' -draw 'rectangle 104,486 116,498' -stroke none
    -fill black -annotate +124+496 'Install files for East Asian languages'
    -fill '#fcfcfe' -stroke '#003c74' -draw 'roundrectangle 172,602 242,624 3,3'
    -draw 'roundrectangle 250,602 320,624 3,3' -draw 'roundrectangle 328,602 398,624 3,3' -stroke none
    -fill black -annotate +198+617 'OK' -annotate +264+617 'Cancel' -annotate +346+617 'Apply')

# The red arrow at the check box, and the arrow from the panel to the dialog.
arrows=(-fill '#e01010' -stroke '#e01010' -strokewidth 6 -draw 'line 14,442 80,442'
        -strokewidth 1 -draw 'polygon 100,442 78,428 78,456'
        -fill '#2f6fb5' -stroke none -draw 'rectangle 432,436 478,452' -draw 'polygon 414,444 436,424 436,464')

# The text: the introduction, then the steps, one below the other.
convert "$work/intro.png" -size 840x12 xc:white "$work/step1.png" -size 840x4 xc:white \
    "$work/step2.png" -gravity east -background white -append "$work/text.png"

convert -size 888x654 xc:white \
    "$work/text.png" -geometry +24+10 -composite \
    "${panel[@]}" "${dialog[@]}" "${arrows[@]}" \
    -alpha off -depth 8 -define png:exclude-chunks=date,time -strip "PNG24:$output"
