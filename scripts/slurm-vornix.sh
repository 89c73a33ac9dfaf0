#!/usr/bin/env bash
# A batch over a Slurm cluster: each task of the array job runs one `vornix` batch over its
# share of a list of pictures (one path a line), writing into a folder every node sees.
#
#   n=$(wc -l < list.txt); per=16
#   sbatch --array=0-$(( (n + per - 1) / per - 1 )) --export=ALL,PER_TASK=$per \
#     scripts/slurm-vornix.sh list.txt out/ grow --seed 7
#
# Submitting the same array again after some tasks failed or were cancelled does only the
# rest: vornix skips the outputs that exist. A task's exit status is vornix's (0, 1 when a
# picture failed, 130 or 143 when stopped), so `sacct` shows which tasks to look at.
#SBATCH --job-name=vornix
#SBATCH --cpus-per-task=8
#SBATCH --output=vornix-%A_%a.log
set -euo pipefail

if [ $# -lt 3 ]; then
  echo "usage: sbatch --array=0-N $0 LIST FOLDER/ grow|lines [vornix options]" >&2
  exit 2
fi
list=$1
folder=$2
shift 2
per=${PER_TASK:-16}
first=$(( ${SLURM_ARRAY_TASK_ID:?run it as an array job: sbatch --array=...} * per + 1 ))
mapfile -t pictures < <(sed -n "${first},$(( first + per - 1 ))p" "$list")
if [ ${#pictures[@]} -eq 0 ]; then
  echo "$list has no line $first: the array is larger than the list" >&2
  exit 2
fi
# "--": a picture's name is never taken for an option. vornix counts the processors Slurm
# gave the task, so its threads fit the allocation.
exec vornix "$@" -o "${folder%/}/" -- "${pictures[@]}"
