#!/bin/sh
# Typesets one zuv-style TeX file in a scratch directory with
# etex -> musixflx -> etex -> dvips and fails on any TeX error.
# Usage: typeset.sh <file.tex> [<tex-dir>]
# Exit status: 0 typeset cleanly, 1 failure, 77 TeX or MusiXTeX missing.
set -u
src=$1
texdir=${2:-$(cd "$(dirname "$0")/../../tex" && pwd)}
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
echo "OK: $src typeset (${pages:-?} pages)"
if [ -n "${ZUV_TYPESET_KEEP:-}" ]; then
  mkdir -p "$ZUV_TYPESET_KEEP" && cp "$job".* "$ZUV_TYPESET_KEEP/"
fi
exit 0
