#!/usr/bin/env bash
# Builds the GIMP 2.10 plug-in and installs it into the user's GIMP profile, or removes it:
#   scripts/install-gimp-plugin.sh [--build-dir DIR]   build (into DIR, default build/) and install
#   scripts/install-gimp-plugin.sh --uninstall         remove it again
# The profile is $GIMP2_DIRECTORY when set (as GIMP itself reads it), else
# ~/.config/GIMP/2.10; the plug-in goes to plug-ins/vornix/vornix in it, where GIMP 2.10
# looks for it. GIMP picks it up at its next start: Filters > Artistic > Vornix...
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '2,7s/^# \{0,1\}//p' "$0"; }

build_dir=build
uninstall=0
while [ $# -gt 0 ]; do
  case "$1" in
    --uninstall) uninstall=1 ;;
    --build-dir)
      [ $# -ge 2 ] || { echo "install-gimp-plugin: --build-dir needs a folder" >&2; exit 2; }
      build_dir=$2
      shift
      ;;
    -h | --help) usage; exit 0 ;;
    *) echo "install-gimp-plugin: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

profile=${GIMP2_DIRECTORY:-$HOME/.config/GIMP/2.10}
folder=$profile/plug-ins/vornix

if [ "$uninstall" = 1 ]; then
  if [ -e "$folder" ]; then
    rm -rf -- "$folder"
    echo "removed $folder (GIMP drops the menu entry at its next start)"
  else
    echo "nothing to remove: $folder does not exist"
  fi
  exit 0
fi

if ! pkg-config --exists gimp-2.0; then
  echo "install-gimp-plugin: libgimp2.0-dev is missing: run scripts/setup.sh first" >&2
  exit 1
fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build_dir" -j"$(nproc)" --target vornix_gimp
# A copy made beside the old one and renamed over it: a GIMP running the old plug-in keeps
# its file, and the next start finds a whole one.
mkdir -p "$folder"
cp "$build_dir/gimp/vornix" "$folder/.vornix.new"
chmod 755 "$folder/.vornix.new"
mv -f "$folder/.vornix.new" "$folder/vornix"
echo "installed $folder/vornix: restart GIMP, then Filters > Artistic > Vornix..."
