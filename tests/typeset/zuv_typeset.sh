#!/bin/sh
# Runs zuv on a .zuv score in a scratch directory, then typesets the TeX
# file it wrote with typeset.sh.
# Usage: zuv_typeset.sh [--pagepitch] [--engrave] [--texts] [--paper <W>x<H>] <zuv-binary> <score.zuv> [<tex-dir>]
#   --pagepitch  the printed heads must be the pitches of zuv's MIDI file of
#                the score; a score without MIDI commands is run once more
#                with the command "I" added, for its MIDI file (and that run
#                must write the same TeX file)
#   --engrave    no accidental may touch another note or a bar line, and no
#                head may print over another (see typeset.sh)
#   --texts      no bar number, name or other text may touch the music
#   --paper      the PDF's paper must be W by H points (see typeset.sh)
#                (see typeset.sh)
# Exit status: 0 typeset cleanly, 1 failure, 77 TeX, MusiXTeX or a
# checking tool missing.
set -u
pagepitch=0
checks=
while [ $# -gt 0 ]; do
  case $1 in
    --pagepitch) pagepitch=1; shift ;;
    --engrave) checks="$checks --engrave"; shift ;;
    --texts) checks="$checks --texts"; shift ;;
    --paper) checks="$checks --paper $2"; shift 2 ;;
    *) break ;;
  esac
done
zuv=$1
score=$2
here=$(cd "$(dirname "$0")" && pwd)
texdir=${3:-$(cd "$here/../../tex" && pwd)}
command -v etex >/dev/null 2>&1 || { echo "SKIP: etex not found"; exit 77; }
kpsewhich musixtex.tex >/dev/null 2>&1 || { echo "SKIP: musixtex.tex not found"; exit 77; }
case $zuv in /*) ;; *) zuv=$(pwd)/$zuv ;; esac
case $score in /*) ;; *) score=$(pwd)/$score ;; esac

work=$(mktemp -d "${TMPDIR:-/tmp}/zuvscore.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
job=$(basename "$score")
job=${job%.zuv}
cp "$score" "$work/$job.zuv" || exit 1
cd "$work" || exit 1
"$zuv" "$job" >zuv.out 2>&1
status=$?
if [ $status -ne 0 ]; then
  echo "FAIL: zuv exited $status on $score"; cat zuv.out
  [ -f "$job.zul" ] && cat "$job.zul"
  exit 1
fi
tex=$(find . -name "$job.tex" | head -1)
[ -n "$tex" ] || { echo "FAIL: zuv wrote no $job.tex for $score"; cat zuv.out; exit 1; }

if [ $pagepitch = 1 ]; then
  midi=$work/$job.mid
  if [ ! -f "$midi" ]; then
    mkdir midi && awk -f "$here/add_midi.awk" "$job.zuv" >"midi/$job.zuv" || exit 1
    (cd midi && "$zuv" "$job" >zuv.out 2>&1) || { echo "FAIL: zuv on $score with MIDI added"; cat midi/zuv.out; exit 1; }
    midi=$work/midi/$job.mid
    [ -f "$midi" ] || { echo "FAIL: no MIDI file with the MIDI command added to $score"; exit 1; }
    miditex=$(cd midi && find . -name "$job.tex" | head -1)
    cmp -s "$tex" "midi/$miditex" || { echo "FAIL: the MIDI command changed the TeX file of $score"; exit 1; }
  fi
  checks="--pagepitch $midi $checks"
fi
# shellcheck disable=SC2086  # $checks holds separate options
exec "$here/typeset.sh" $checks "$tex" "$texdir"
