#!/bin/sh
# Draws Drumlet2's editor artwork with ImageMagick and Liberation Sans:
#   10001 background 600 x 200, a caption beside every control
#   10002 knob face 37 x 39
#   10003 slider track 19 x 143
#   10004 about panel 200 x 150
# The PNGs are committed; run this again only to change them (from any folder).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
fonts=/usr/share/fonts/truetype/liberation2
regular=$fonts/LiberationSans-Regular.ttf
bold=$fonts/LiberationSans-Bold.ttf
text='#333333'
panel='#cccccc'
base='#b8bcc0'
line='#999999'

# A caption: caption X Y TEXT, its left edge and baseline in pixels.
captions=""
caption() { captions="$captions -annotate +$1+$2 \"$3\""; }

caption 9 30 "low"
caption 29 30 "high"
caption 52 29 "peak freq"
caption 52 79 "peak gain"
caption 56 129 "peak Q"
caption 99 29 "pre gain"
caption 106 78 "hold"
caption 101 129 "smooth"
caption 136 30 "trig"
caption 159 30 "slot"
caption 180 18 "file"
caption 104 176 "play mode"
caption 416 29 "smp level"
caption 415 79 "smp pitch"
caption 419 129 "smp pan"
caption 467 26 "vel"
caption 486 16 "level"
caption 521 16 "filter"
caption 558 16 "pitch"
caption 489 76 "multi mode"
caption 509 105 "xfade"
caption 528 117 "dry"
caption 563 117 "wet"
caption 490 117 "retrig"
caption 411 176 "lookahead"
caption 140 15 "detector"
caption 180 174 "sample file"
caption 343 174 "match"

# shellcheck disable=SC2086
eval convert -size 600x200 "xc:$base" \
  -fill "'$panel'" -stroke "'$line'" \
  -draw "'rectangle 4 20 176 197'" \
  -draw "'rectangle 178 4 458 197'" \
  -draw "'rectangle 462 4 596 197'" \
  -stroke none -fill "'$text'" -font "$bold" -pointsize 12 -annotate +9+15 "'Drumlet2'" \
  -font "$regular" -pointsize 9 $captions \
  -fill "'#0099cc'" -font "$bold" -pointsize 12 -annotate +488+176 "'Drumlet2'" \
  -fill "'$text'" -font "$regular" -pointsize 9 -annotate +544+176 "'about'" \
  -strip PNG24:"$here/10001_background.png"

# The knob: a ring the pointer travels on (radius 13 about the centre) over a light face.
convert -size 37x39 "xc:$panel" \
  -fill '#dddddd' -stroke "$line" -draw "circle 18,18 18,7" \
  -fill none -stroke '#bbbbbb' -draw "arc 3,3 33,33 135,405" \
  -strip PNG24:"$here/10002_knob.png"

# The slider track: a groove where the handle runs (3 to 118), room for the texts below.
convert -size 19x143 "xc:$panel" \
  -fill '#888888' -stroke none -draw "rectangle 8 3 10 118" \
  -fill '#eeeeee' -draw "line 11 3 11 118" \
  -strip PNG24:"$here/10003_track.png"

convert -size 200x150 "xc:#e4e6e8" \
  -fill none -stroke '#0099cc' -draw "rectangle 0 0 199 149" -draw "rectangle 3 3 196 146" \
  -stroke none -fill '#0099cc' -font "$bold" -pointsize 24 -annotate +20+50 "Drumlet2" \
  -fill "$text" -font "$regular" -pointsize 11 -annotate +20+72 "drum trigger and sample replacer" \
  -annotate +20+92 "by Morvane" -annotate +20+110 "version 2.3.2" \
  -fill '#666666' -pointsize 9 -annotate +20+135 "click to close" \
  -strip PNG24:"$here/10004_about.png"
