#!/bin/sh
# Typesets one zuv-style TeX file in a scratch directory with
# etex -> musixflx -> etex -> dvips and fails on any TeX error.
# Usage: typeset.sh [--pagepitch <file.mid>] [--engrave] [--texts] [--paper <W>x<H>] <file.tex> [<tex-dir>]
#   --pagepitch  also make the PDF and fail when a printed head is not at the
#                pitch the MIDI file plays (pagepitch-check, one staff only)
#   --engrave    also make the PDF and fail on accidentals touching other
#                notes or bar lines and on heads printed over each other
#                (engrave-check)
#   --texts      also make the PDF and fail on a bar number, an instrument
#                name or another text touching the music (texts_clear.py)
#   --paper      also make the PDF and fail unless its first page is W by H
#                PostScript points (pdfinfo's size, rounded to whole points)
# The checking tools are taken from $ZUV_CHECK_TOOLS (a directory).
# Exit status: 0 typeset cleanly, 1 failure, 77 TeX, MusiXTeX or a
# checking tool missing.
set -u
midi=
engrave=0
texts=0
paper=
while [ $# -gt 0 ]; do
  case $1 in
    --pagepitch) midi=$2; shift 2 ;;
    --engrave) engrave=1; shift ;;
    --texts) texts=1; shift ;;
    --paper) paper=$2; shift 2 ;;
    *) break ;;
  esac
done
src=$1
here=$(cd "$(dirname "$0")" && pwd)
texdir=${2:-$(cd "$(dirname "$0")/../../tex" && pwd)}
tools=${ZUV_CHECK_TOOLS:-}
# A page check that cannot run is reported (exit 77) once TeX has run cleanly.
missing=
if [ -n "$midi" ] || [ $engrave = 1 ] || [ $texts = 1 ]; then
  for tool in pagepitch-check engrave-check; do
    [ -n "$tools" ] && [ -x "$tools/$tool" ] || missing="$tool not found (set ZUV_CHECK_TOOLS)"
  done
  for prog in dvips ps2pdf; do
    command -v $prog >/dev/null 2>&1 || missing="$prog not found"
  done
  case $midi in ''|/*) ;; *) midi=$(pwd)/$midi ;; esac
fi
if [ -n "$paper" ]; then
  for prog in dvips ps2pdf pdfinfo; do
    command -v $prog >/dev/null 2>&1 || missing="$prog not found"
  done
fi
command -v etex >/dev/null 2>&1 || { echo "SKIP: etex not found"; exit 77; }
command -v kpsewhich >/dev/null 2>&1 && kpsewhich musixtex.tex >/dev/null 2>&1 \
  || { echo "SKIP: musixtex.tex not found"; exit 77; }
command -v musixflx >/dev/null 2>&1 || { echo "SKIP: musixflx not found"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zuvtypeset.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
job=$(basename "$src" .tex)
cp "$src" "$work/$job.tex" || exit 1
cd "$work" || exit 1
TEXINPUTS="$texdir:${TEXINPUTS:-}"
export TEXINPUTS

# check_log <step>: a TeX log must show no error, undefined macro or missing file.
check_log() {
  if grep -n -e '^! ' -e 'Undefined control sequence' -e 'not found' \
       -e "can't find file" -e 'Emergency stop' "$job.log" >/dev/null 2>&1; then
    echo "FAIL: $1 of $src:"
    grep -n -A3 -e '^! ' -e 'Undefined control sequence' -e 'not found' \
      -e "can't find file" -e 'Emergency stop' "$job.log" | head -40
    exit 1
  fi
}

run_tex() {
  etex -interaction=nonstopmode -halt-on-error "$job.tex" >"$job.out$1" 2>&1
  status=$?
  check_log "TeX pass $1"
  [ $status -eq 0 ] || { echo "FAIL: TeX pass $1 of $src exited $status"; tail -20 "$job.out$1"; exit 1; }
  [ -f "$job.dvi" ] || { echo "FAIL: TeX pass $1 of $src wrote no DVI file"; exit 1; }
}

run_tex 1
musixflx "$job" >"$job.flx" 2>&1 || { echo "FAIL: musixflx on $src"; tail -20 "$job.flx"; exit 1; }
run_tex 2
if command -v dvips >/dev/null 2>&1; then
  dvips -q "$job.dvi" -o "$job.ps" >"$job.dvips" 2>&1 || { echo "FAIL: dvips on $src"; cat "$job.dvips"; exit 1; }
fi
pages=$(grep -o 'Output written on .*(\([0-9]*\) page' "$job.log" | sed 's/.*(\([0-9]*\) page/\1/')

# run_check <tool> <args...>: runs a checking tool (of $tools, or a path)
# into $job.check; a tool that cannot run for want of its Python modules
# skips the test.
run_check() {
  tool=$1; shift
  case $tool in /*) path=$tool ;; *) path=$tools/$tool ;; esac
  "$path" "$@" >"$job.check" 2>"$job.checkerr"
  status=$?
  if [ $status -eq 2 ] && grep -q 'needs' "$job.checkerr"; then cat "$job.checkerr"; echo "SKIP: $tool cannot run"; exit 77; fi
  [ $status -eq 0 ] || { echo "FAIL: $tool on $src exited $status"; cat "$job.check" "$job.checkerr"; exit 1; }
}
# count <name>: the number on the line "<name>: N" of the last check's output.
count() { sed -n "s/^$1: \([0-9]*\).*/\1/p" "$job.check" | tail -1; }

if [ -n "$missing" ]; then
  echo "OK: $src typeset (${pages:-?} pages)"; echo "SKIP: page checks: $missing"; exit 77
fi
if [ -n "$midi" ] || [ $engrave = 1 ] || [ $texts = 1 ] || [ -n "$paper" ]; then
  ps2pdf "$job.ps" "$job.pdf" >"$job.ps2pdf" 2>&1 || { echo "FAIL: ps2pdf on $src"; cat "$job.ps2pdf"; exit 1; }
fi
if [ -n "$midi" ]; then
  [ -f "$midi" ] || { echo "FAIL: no MIDI file $midi for the page-pitch check of $src"; exit 1; }
  run_check pagepitch-check "$job.pdf" "$midi"
  n=$(count pitch_mismatches)
  if [ "${n:-x}" != 0 ] || [ -s "$job.checkerr" ]; then
    echo "FAIL: heads printed at another pitch than they sound in $src:"; cat "$job.check" "$job.checkerr"; exit 1
  fi
  tail -1 "$job.check"
fi
if [ -n "$paper" ]; then
  size=$(pdfinfo "$job.pdf" | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p' \
    | awk '{ printf "%.0fx%.0f", $1, $2 }')
  [ "$size" = "$paper" ] || { echo "FAIL: the PDF of $src is printed on ${size:-?} points, not $paper"; exit 1; }
  echo "paper: $size points"
fi
if [ $engrave = 1 ]; then
  run_check engrave-check "$job.pdf"
  for what in collisions barline_touches head_collisions; do
    n=$(count $what)
    [ "${n:-x}" = 0 ] || { echo "FAIL: engraving faults ($what) in $src:"; cat "$job.check"; exit 1; }
  done
  echo "engrave-check: no collisions"
fi
if [ $texts = 1 ]; then
  run_check "$here/texts_clear.py" "$job.pdf"
  echo "texts_clear.py: no text touches the music"
fi
echo "OK: $src typeset (${pages:-?} pages)"
if [ -n "${ZUV_TYPESET_KEEP:-}" ]; then
  mkdir -p "$ZUV_TYPESET_KEEP" && cp "$job".* "$ZUV_TYPESET_KEEP/"
fi
exit 0
