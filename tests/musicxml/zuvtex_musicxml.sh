#!/bin/sh
# zuvtex --musicxml passes the option on to zuv: the PDF and the MusicXML file
# both appear.  Usage: zuvtex_musicxml.sh <zuvtex> <zuv> <score.zuv>
# Exit status 77 (skipped) without TeX.
command -v etex >/dev/null 2>&1 || exit 77
zuvtex=$1; zuv=$2; score=$3
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cp "$score" "$work/piece.zuv" || exit 1
ZUV=$zuv sh "$zuvtex" --musicxml "$work/piece" >"$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
[ -s "$work/piece.pdf" ] || { echo "no piece.pdf"; exit 1; }
grep -q '<score-partwise version="4.0">' "$work/piece.musicxml" || { echo "no piece.musicxml"; exit 1; }
exit 0
