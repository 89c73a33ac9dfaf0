#!/usr/bin/env bash
# The bash completion written from the program's help, loaded in a plain bash: it registers
# itself for vornix, and typed command lines (COMP_WORDS as bash splits them) complete to
# the subcommands, the options, a choice's values or file names, as a table of cases.
#   completion_test.sh SOURCE_DIR VORNIX
set -uo pipefail
export LC_ALL=C
source_dir=$1 vornix=$2
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

/usr/bin/python3 "$source_dir/cmake/bash_completion.py" "$vornix" "$work/vornix" || exit 1
# shellcheck source=/dev/null
source "$work/vornix"
registered=$(complete -p vornix)
[ "$registered" = "complete -F _vornix vornix" ] || { echo "complete -p vornix: $registered"; exit 1; }

mkdir "$work/files"
cd "$work/files" || exit 1
touch in.png "with space.jpg" notes.txt
mkdir pictures

# What COMPREPLY holds, sorted, one per line, for a command line whose last word is the one
# being completed (an empty last word: completing after a space).
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vornix
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd'|'
}

fail=0
expect() {
  local want=$1
  shift
  local got
  got=$(complete_line "$@")
  if [ "$got" != "$want" ]; then
    echo "'$*': got '$got', want '$want'"
    fail=1
  fi
}

# want (sorted, |-separated)                    command line
expect "grow"                                   vornix gr
expect "--help|--version|-h"                    vornix -
expect "--steps"                                vornix grow --st
expect "--max-side"                             vornix grow --max
expect "in.png|notes.txt|pictures|with space.jpg" vornix grow ""
expect "with space.jpg"                         vornix grow in.png -o wi
expect "in.png"                                 vornix lines -q --output i
expect ""                                       vornix grow in.png --steps ""
expect ""                                       vornix grow -s ""
expect ""                                       vornix grow -m ""
expect "gray|gray16"                            vornix apply --document gr
expect "clear|cool|hot|sick"                    vornix apply --disposition ""
expect "pictures"                               vornix apply --module pic
expect ""                                       vornix about ""
# The subcommand is found after options of the program itself.
expect "--output"                               vornix --help lines --out
# Every subcommand the program has is offered.
commands=$("$vornix" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' | sort | paste -sd'|')
expect "--help|--version|-h|$commands"          vornix ""
exit $fail
