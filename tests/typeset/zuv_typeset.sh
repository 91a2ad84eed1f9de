#!/bin/sh
# Runs zuv on a .zuv score in a scratch directory, then typesets the TeX
# file it wrote with typeset.sh.
# Usage: zuv_typeset.sh <zuv-binary> <score.zuv> [<tex-dir>]
# Exit status: 0 typeset cleanly, 1 failure, 77 TeX or MusiXTeX missing.
set -u
zuv=$1
score=$2
here=$(cd "$(dirname "$0")" && pwd)
texdir=${3:-$(cd "$here/../../tex" && pwd)}
command -v etex >/dev/null 2>&1 || { echo "SKIP: etex not found"; exit 77; }
kpsewhich musixtex.tex >/dev/null 2>&1 || { echo "SKIP: musixtex.tex not found"; exit 77; }
case $zuv in /*) ;; *) zuv=$(pwd)/$zuv ;; esac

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
exec "$here/typeset.sh" "$tex" "$texdir"
