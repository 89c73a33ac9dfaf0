#!/usr/bin/env bash
# The manual page, written again from the program's help: it has a section for every
# subcommand the sources define (app/cmd_*.cpp, app/gui_cmd_*.cpp), man renders it without a
# warning, and it carries the project's version.
#   man_page_test.sh SOURCE_DIR VORNIX VERSION
set -euo pipefail
source_dir=$1 vornix=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

cmake -DVORNIX="$vornix" -DHELP2MAN=help2man -DOUT="$work/vornix.1" \
  -P "$source_dir/cmake/man_page.cmake"
page=$work/vornix.1
fail=0
for source in "$source_dir"/app/cmd_*.cpp "$source_dir"/app/gui_cmd_*.cpp; do
  name=$(basename "$source" .cpp)
  name=${name#gui_}
  name=${name#cmd_}
  # A program built without the window has no window commands.
  if [[ $source == */gui_cmd_* ]] && ! "$vornix" --help | grep -q "^  $name "; then continue; fi
  if ! grep -q "^\.SS \"vornix $name\"" "$page"; then
    echo "the page has no section for 'vornix $name'"
    fail=1
  fi
done
grep -q "^\.TH VORNIX \"1\" .* \"vornix $version\"" "$page" || { echo "no version $version in .TH"; fail=1; }
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/page.txt")
if [ -n "$warnings" ]; then
  echo "man warns about the page:"
  echo "$warnings"
  fail=1
fi
# A subcommand's options read on the page as typed: dashes as minus signs (copied from the
# page, a hyphen would not be an option), a default value's '=' and the like kept.
grep -q -- '-m,--max-side M.*=1024' "$work/page.txt" || { echo "grow's --max-side is not shown as typed"; fail=1; }
exit $fail
