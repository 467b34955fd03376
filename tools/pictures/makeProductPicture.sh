#!/usr/bin/env bash
# Draws the product picture that the about box shows, 229 x 228 pixels:
#   tools/pictures/makeProductPicture.sh [output]   (default data/pictures/tolvirak.png)
# Needs ImageMagick and the DejaVu fonts (Debian's imagemagick, fonts-dejavu-core).
set -euo pipefail
cd "$(dirname "$0")/../.."
output=${1:-data/pictures/tolvirak.png}
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
regular=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# A blue tile with rounded corners on a transparent ground, a large T, the
# name below it, and the Latin-to-Persian arrow "ka > ک" in a band.
convert -size 229x228 xc:none \
    \( -size 213x212 gradient:'#2f6fb5-#173f73' \
       \( -size 213x212 xc:black -fill white -draw 'roundrectangle 0,0 212,211 28,28' \) \
       -alpha off -compose CopyOpacity -composite \) \
    -geometry +8+8 -compose Over -composite \
    -font "$bold" -fill white -pointsize 104 -gravity north -annotate +0+10 'T' \
    -fill '#f0b400' -draw 'rectangle 52,136 176,139' \
    -font "$bold" -fill white -pointsize 26 -gravity north -annotate +0+146 'Tolvirak' \
    -font "$regular" -fill '#dbe7f5' -pointsize 19 -gravity north -annotate +0+180 'ka  →  ک' \
    -define png:exclude-chunks=date,time -strip \
    "PNG32:$output"
