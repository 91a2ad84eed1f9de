#!/bin/sh
# Runs every score of one page of the guide through zuv and TeX.
#   docs_test.sh <zuv-binary> <source-dir> <page.md>
# A ```zuv NAME score must be accepted by zuv, typeset without a TeX error
# and have its picture docs/images/NAME.png shown on the page; a ```zuv error
# score must stop zuv (status 1) with the message quoted above it.
# Exit status: 0 all good, 1 a failure, 77 TeX missing (zuv checks done).
set -u
zuv=$1
root=$(cd "$2" && pwd)
md=$3
case $zuv in /*) ;; *) zuv=$(pwd)/$zuv ;; esac
work=$(mktemp -d "${TMPDIR:-/tmp}/zuvdocs.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
"$root/scripts/docs-scores" "$work/scores" "$md" >/dev/null || exit 1

have_tex=1
command -v etex >/dev/null 2>&1 && kpsewhich musixtex.tex >/dev/null 2>&1 \
  && command -v musixflx >/dev/null 2>&1 || have_tex=0
failures=0
scores=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

while read -r kind dir name where message; do
  scores=$((scores + 1))
  if [ -f "$dir/zuv.mod" ]; then ZUVMODDIR=$dir/; export ZUVMODDIR; else unset ZUVMODDIR; fi
  (cd "$dir" && "$zuv" "$name" >console.txt 2>&1 </dev/null)
  status=$?
  if [ "$kind" = error ]; then
    if [ $status -ne 1 ]; then
      fail "$where: zuv should refuse this score but exited $status"
    elif ! grep -F -q -- "$message" "$dir/console.txt"; then
      fail "$where: zuv did not say \"$message\"; it said:"; sed 's/^/    /' "$dir/console.txt"
    fi
    continue
  fi
  if [ $status -ne 0 ]; then
    fail "$where: zuv refused the score $name (status $status):"; sed 's/^/    /' "$dir/console.txt"
    continue
  fi
  grep -q -F "(images/$name.png)" "$md" || fail "$where: the page does not show images/$name.png"
  [ -f "$root/docs/images/$name.png" ] || fail "$where: docs/images/$name.png is missing (run scripts/docs-images $name)"
  [ $have_tex -eq 1 ] || continue
  tex=$(find "$dir" -name "$name.tex" | head -1)
  if [ -z "$tex" ]; then fail "$where: zuv wrote no $name.tex"; continue; fi
  sh "$root/tests/typeset/typeset.sh" "$tex" "$root/tex" >"$dir/typeset.txt" 2>&1 ||
    { fail "$where: TeX failed on $name:"; sed 's/^/    /' "$dir/typeset.txt"; }
done <"$work/scores/list"

# Every link of the page leads to a page of the guide (or a file beside it)
# and, with #anchor, to a heading of that page.
anchors() {  # the anchors of a page's headings, as Markdown viewers make them
  sed -n 's/^#\{1,6\} //p' "$1" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}
docdir=$(dirname "$md")
for link in $(grep -o '](\([^)]*\))' "$md" | sed 's/^](//; s/)$//'); do
  case $link in http://*|https://*) continue ;; esac
  file=${link%%#*}
  anchor=
  case $link in *'#'*) anchor=${link#*#} ;; esac
  [ -n "$file" ] && target=$docdir/$file || target=$md
  if [ ! -e "$target" ]; then fail "$md: the link $link leads to no file"; continue; fi
  if [ -n "$anchor" ] && ! anchors "$target" | grep -q -x -F -- "$anchor"; then
    fail "$md: the link $link leads to no heading"
  fi
done

[ $scores -gt 0 ] || fail "$md holds no score"
if [ $failures -gt 0 ]; then echo "$failures failures in $md ($scores scores)"; exit 1; fi
if [ $have_tex -eq 0 ]; then echo "SKIP: zuv checked $scores scores of $md, but TeX is missing"; exit 77; fi
echo "OK: $scores scores of $md"
