# Sourced by scripts/package.sh and scripts/check_package.sh, which take the same arguments:
# "deb", "win" (both when neither is named) or --help (the calling script's header, lines 2
# to the first that is not a comment). Sets deb and win to 0 or 1, and version to the
# number in CMakeLists.txt's project().
package_usage() { sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; }
deb=0 win=0
for arg in "$@"; do
  case "$arg" in
    deb) deb=1 ;;
    win) win=1 ;;
    -h | --help) package_usage; exit 0 ;;
    *) echo "$(basename "$0" .sh): unknown argument '$arg'" >&2; package_usage >&2; exit 2 ;;
  esac
done
[ $deb = 1 ] || [ $win = 1 ] || deb=1 win=1
version=$(sed -n 's/^project(vornix VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "$(basename "$0" .sh): no version in CMakeLists.txt's project()" >&2; exit 1; }
