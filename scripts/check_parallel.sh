#!/usr/bin/env bash
# The recipes that spread a batch over machines, as the README gives them, on this machine:
# GNU parallel (-S : is the local machine, without ssh) and the Slurm array script (its tasks
# run by hand) give the same files as one plain batch, and a parallel run stopped part way
# and resumed does only the rest. Usage: scripts/check_parallel.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath "${1:-build}")
[ -x "$build/app/vornix" ] || { echo "no $build/app/vornix: build first" >&2; exit 1; }
export PATH="$build/app:$PATH"
command -v parallel >/dev/null || { echo "GNU parallel is missing: run scripts/setup.sh" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
# Six small pictures, so that the check costs seconds.
for name in camera.png chelsea.jpg coffee.jpg; do
  cp "samples/$name" "$work/in/$name"
  cp "samples/$name" "$work/in/again-$name"
done
settings=(--seed 7 --steps 30 --max-side 256)
fail() { echo "check_parallel: $*" >&2; exit 1; }
same_files() {  # the folders hold the same names with the same bytes
  diff <(cd "$1" && ls) <(cd "$2" && ls) >/dev/null || fail "$2 holds other files than $1"
  for f in "$1"/*; do cmp -s "$f" "$2/${f##*/}" || fail "$2/${f##*/} differs from $f"; done
}

cd "$work"
timeout 120 vornix grow -q "${settings[@]}" in -o plain/ 2>/dev/null

# The README's recipe, word for word but for the settings and the host file's one line.
echo : > hosts
recipe() {
  find in -maxdepth 1 -type f -print0 | sort -z |
    timeout 120 parallel -0 --sshloginfile hosts --joblog jobs.log --resume-failed \
      --transferfile {} --return 'out/{/.}-pattern.png' --cleanup "$@" \
      vornix grow -q "${settings[@]}" -o out/ {} 2>/dev/null
}
# A run stopped after two pictures (as Ctrl+C or a lost machine would stop it)...
recipe -j 1 --halt now,done=2 || true
[ "$(tail -n +2 jobs.log | wc -l)" -eq 2 ] || fail "the stopped run logged $(tail -n +2 jobs.log | wc -l) jobs, not 2"
# ...and resumed: it runs the other four, each once.
recipe
seqs=$(tail -n +2 jobs.log | cut -f1 | sort -n | tr '\n' ' ')
[ "$seqs" = "1 2 3 4 5 6 " ] || fail "jobs run: $seqs, not each of 1 to 6 once"
same_files plain out

# The Slurm script's tasks, two pictures each, into a folder of their own.
find "$PWD/in" -maxdepth 1 -type f | sort > list.txt
for task in 0 1 2; do
  SLURM_ARRAY_TASK_ID=$task PER_TASK=2 timeout 120 bash "$root/scripts/slurm-vornix.sh" \
    list.txt slurm/ grow -q "${settings[@]}" 2>/dev/null
done
same_files plain slurm
shellcheck "$root/scripts/slurm-vornix.sh" "$root/scripts/check_parallel.sh"
echo "check_parallel: GNU parallel and the Slurm tasks give the plain batch's files; a resumed run did only the rest"
