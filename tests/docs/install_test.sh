#!/bin/sh
# cmake --install puts the programs, the manual pages and the guide in place.
#   install_test.sh <cmake> <build-dir>
set -u
cmake=$1
build=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/zuvinstall.XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"
status=0
for f in bin/zuv bin/zuvtex share/man/man1/zuv.1 share/man/man1/zuvtex.1 \
         share/doc/zuv/tutorial.md share/doc/zuv/notation.md share/doc/zuv/messages.md \
         share/doc/zuv/images/first.png share/texmf/tex/generic/zuv/zuv.tex; do
  [ -f "$prefix/$f" ] || { echo "FAIL: $f is not installed"; status=1; }
done
version=$("$prefix/bin/zuv" --version)
grep -q -F "\"$version\"" "$prefix/share/man/man1/zuv.1" ||
  { echo "FAIL: zuv.1 does not name the version of zuv --version ($version)"; status=1; }
[ $status -eq 0 ] && echo "OK: installed under $prefix"
exit $status
