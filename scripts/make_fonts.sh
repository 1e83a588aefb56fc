#!/bin/sh
# Renders the seven interface fonts into a folder with MakeFont, as the target sample_data does.
#   make_fonts.sh <MakeFont> <DejaVuSans.ttf> <DejaVuSans-Bold.ttf> <folder>
set -eu
make=$1 sans=$2 bold=$3 folder=$4
mkdir -p "$folder"
for font in "small Small $sans 9" "normal Normal $sans 11" "medium Medium $sans 13" "large Large $sans 16" \
            "vlarge VLarge $sans 20" "medbold MedBold $bold 13" "menu Menu $sans 12"; do
    # shellcheck disable=SC2086
    set -- $font
    "$make" "$3" "$4" "$2" "$folder/$1.mft" >/dev/null || { echo "MakeFont failed on $1"; exit 1; }
done
