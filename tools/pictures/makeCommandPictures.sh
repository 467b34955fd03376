#!/usr/bin/env bash
# Draws the pictures of the add-in's ribbon tab and command bar:
#   tools/pictures/makeCommandPictures.sh [folder]   (default data/pictures)
# image0.png to image7.png (32 x 32, the tab's picture list) and the 16 x 16
# glyphs glyphLogo.png, glyphRightToLeft.png and glyphLeftToRight.png.
# Needs ImageMagick and the DejaVu fonts (Debian's imagemagick, fonts-dejavu-core).
set -euo pipefail
cd "$(dirname "$0")/../.."
folder=${1:-data/pictures}
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
mkdir -p "$folder"

# Written without dates, so that drawing again gives the same bytes.
save() { convert "$@" -define png:exclude-chunks=date,time -strip "PNG32:$out"; }

# A rounded tile of colour with a white letter on it.
tile() { # size colour letter pointsize
    save -size "$1x$1" xc:none -fill "$2" -draw "roundrectangle 0,0 $(($1 - 1)),$(($1 - 1)) $(($1 / 6)),$(($1 / 6))" \
        -font "$bold" -fill white -pointsize "$4" -gravity center -annotate +0+0 "$3"
}

out=$folder/image0.png tile 32 '#8a8f96' T 24
out=$folder/image4.png tile 32 '#2e9a44' T 24
out=$folder/image7.png tile 32 '#2f6fb5' i 26
out=$folder/image6.png tile 32 '#b0b4b9' '?' 22

# Envelopes: a body with its flap, the second with a paper clip over it.
envelope() {
    save -size 32x32 xc:none -fill '#f4f1e8' -stroke '#5a5f66' -strokewidth 2 \
        -draw 'rectangle 2,8 29,25' -fill none -draw 'polyline 2,8 16,18 29,8' "$@"
}
out=$folder/image2.png envelope
out=$folder/image1.png envelope -stroke '#2f6fb5' -draw 'roundrectangle 20,1 27,16 3,3' \
    -draw 'line 23,4 23,13'

# The word "khat" in Persian letters (presentation forms, written in visual order).
out=$folder/image3.png save -size 32x32 xc:none -font "$bold" -fill '#173f73' -pointsize 22 \
    -gravity center -annotate +0-2 $'\ufec2\ufea7'

# A green arrow pointing down.
out=$folder/image5.png save -size 32x32 xc:none -fill '#2e9a44' -stroke '#1d6b2d' -strokewidth 1 \
    -draw 'polygon 11,2 21,2 21,15 28,15 16,29 4,15 11,15'

out=$folder/glyphLogo.png tile 16 '#2f6fb5' T 13
# A pilcrow with an arrow under it, pointing left or right.
pilcrow() { # arrow polygon
    save -size 16x16 xc:none -font "$bold" -fill '#222222' -pointsize 12 -gravity north \
        -annotate +0-2 '¶' -fill '#2f6fb5' -draw "polygon $1"
}
out=$folder/glyphRightToLeft.png pilcrow '1,13 6,9 6,12 14,12 14,14 6,14 6,17'
out=$folder/glyphLeftToRight.png pilcrow '14,13 9,9 9,12 1,12 1,14 9,14 9,17'
