#!/usr/bin/env bash
# CI's check of what people install (run as root; needs the network to Debian's mirror):
#   scripts/check_package.sh [deb] [win]     both when neither is named
#   deb: builds dist/vornix_<version>_amd64.deb, installs it with apt-get into a fresh
#        Debian 12 (debootstrap --variant=minbase), runs vornix grow, lines and apply there,
#        finds plug-in-vornix in gimp-console-2.10 with an empty profile, then purges the
#        package and checks that none of the files it installed is left.
#   win: builds dist/vornix-<version>-win64.zip, then the module and program again from
#        clean, packs them again and compares the two archives' sha256.
# The bare Debian root is kept as a tarball in build-deb/package-check/, so a second run
# skips debootstrap; CI starts without it. Each step is bounded in time.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/package_args.sh "$@"
[ "$(id -u)" -eq 0 ] || { echo "check_package: needs root (debootstrap, chroot)" >&2; exit 1; }

start=$(date +%s)
say() { echo "check_package [$(($(date +%s) - start)) s]: $*"; }

check_deb() {
  timeout 3600 bash scripts/package.sh deb
  local package=dist/vornix_${version}_amd64.deb
  say "built $package"
  dpkg-deb --field "$package" Depends Recommends

  local cache=build-deb/package-check
  local tarball=$cache/bookworm-minbase.tar
  mkdir -p "$cache"
  if [ ! -f "$tarball" ]; then
    # The mirror this machine's apt uses, else Debian's own.
    local mirror
    mirror=$(sed -n 's/^URIs: *\([^ ]*\/debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
    mirror=${mirror:-http://deb.debian.org/debian}
    rm -rf -- "$cache/bootstrap"
    timeout 1200 debootstrap --variant=minbase bookworm "$cache/bootstrap" "$mirror" >"$cache/debootstrap.log" ||
      { echo "check_package: debootstrap failed, see $cache/debootstrap.log" >&2; return 1; }
    tar -C "$cache/bootstrap" -cf "$tarball.partial" . && mv "$tarball.partial" "$tarball"
    rm -rf -- "$cache/bootstrap"
    say "made a Debian 12 root from $mirror (kept in $tarball)"
  fi

  root=$(mktemp -d "$PWD/$cache/root.XXXXXX")
  tar -C "$root" -xf "$tarball"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mount -t proc proc "$root/proc"
  cp "$package" "$root/tmp/vornix.deb"
  cp samples/camera.png "$root/tmp/camera.png"
  local in_root=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/home DEBIAN_FRONTEND=noninteractive
                 LANG=C.UTF-8 chroot "$root")

  # apt's and the maintainer scripts' chatter goes to a log, shown when a step fails.
  local log=$cache/apt.log
  : >"$log"
  quiet() { "$@" >>"$log" 2>&1 || { tail -n 40 "$log" >&2; return 1; }; }
  quiet timeout 600 "${in_root[@]}" apt-get update -q
  # Recommends as a user gets them (zenity); GIMP only to look for the plug-in in it.
  quiet timeout 1200 "${in_root[@]}" apt-get install -y -q /tmp/vornix.deb
  # GIMP only to look for the plug-in in it; man-db and bash-completion to read the page and
  # the completion as a user's shell does.
  quiet timeout 1200 "${in_root[@]}" apt-get install -y -q --no-install-recommends gimp man-db \
    bash-completion
  say "installed the package and GIMP in $root"
  local path
  for path in /usr/bin/vornix /usr/lib/vornix/Vornix.8bf /usr/lib/gimp/2.0/plug-ins/vornix/vornix \
    /usr/share/man/man1/vornix.1 /usr/share/bash-completion/completions/vornix \
    /usr/share/doc/vornix/README.md /usr/share/doc/vornix/THIRD-PARTY-NOTICES.txt \
    /usr/share/doc/vornix/licenses/nanovg.txt; do
    [ -f "$root$path" ] || { echo "the package did not install $path" >&2; return 1; }
  done
  "${in_root[@]}" dpkg -s zenity >/dev/null || { echo "zenity (recommended) was not installed" >&2; return 1; }

  local shown
  shown=$(timeout 60 "${in_root[@]}" vornix --version)
  [ "$(head -1 <<<"$shown")" = "vornix $version" ] || { echo "vornix --version: $shown" >&2; return 1; }
  local notices=${shown##*: }
  "${in_root[@]}" test -s "$notices" || { echo "vornix --version names $notices, which is not there" >&2; return 1; }
  "${in_root[@]}" mkdir -p /tmp/home /tmp/run
  timeout 300 "${in_root[@]}" sh -c 'cd /tmp/run && vornix grow -q /tmp/camera.png -o grow.png --seed 7 --steps 20 &&
    vornix lines -q /tmp/camera.png -o lines.png &&
    vornix apply -q --no-dialog /tmp/camera.png -o apply.png'
  local file
  for file in grow lines apply; do
    head -c 8 "$root/tmp/run/$file.png" | cmp -s - <(printf '\211PNG\r\n\032\n') ||
      { echo "vornix $file wrote no PNG in the installed system" >&2; return 1; }
  done
  say "vornix grow, lines and apply (module from /usr/lib/vornix) ran in the installed system"

  # The manual page as `man` shows it, and the completion as bash loads it on demand.
  timeout 60 "${in_root[@]}" env MANPAGER=cat MANWIDTH=80 man vornix 2>/dev/null | grep -q "vornix grow" ||
    { echo "man vornix does not show the page" >&2; return 1; }
  local offered
  offered=$(timeout 60 "${in_root[@]}" bash -c '. /usr/share/bash-completion/bash_completion
    _completion_loader vornix; COMP_WORDS=(vornix gr); COMP_CWORD=1; COMPREPLY=()
    $(complete -p vornix | sed "s/.*-F \([^ ]*\) .*/\1/") vornix gr vornix; echo "${COMPREPLY[*]}"')
  [ "$offered" = grow ] || { echo "bash completion of 'vornix gr' offers '$offered'" >&2; return 1; }
  say "man vornix shows the page; bash completes 'vornix gr' to grow"

  # An empty profile: GIMP finds the plug-in in its system folder and registers it.
  local found
  found=$(timeout --kill-after=10 300 "${in_root[@]}" env GIMP2_DIRECTORY=/tmp/gimp-profile \
    gimp-console-2.10 -i -d -f \
    -b '(gimp-message (string-append "vx " (car (gimp-procedural-db-proc-info "plug-in-vornix"))))' \
    -b '(gimp-quit 0)' 2>&1 || true)
  grep -q "vx .*(Vornix $version)" <<<"$found" ||
    { echo "gimp-console-2.10 has no plug-in-vornix of version $version:" >&2; echo "$found" >&2; return 1; }
  say "gimp-console-2.10 lists plug-in-vornix: $(grep -o 'vx .*' <<<"$found" | head -1)"

  "${in_root[@]}" dpkg -L vornix >"$cache/installed.txt"
  quiet timeout 600 "${in_root[@]}" apt-get purge -y -q vornix
  local left=0
  while IFS= read -r path; do
    [ -n "$path" ] && [ "$path" != "/." ] || continue
    # A folder other packages share (/usr/bin) stays; anything of ours goes.
    if [ -e "$root$path" ] || [ -L "$root$path" ]; then
      if [ -d "$root$path" ] && "${in_root[@]}" dpkg-query -S "$path" >/dev/null 2>&1; then continue; fi
      echo "left after purge: $path" >&2
      left=1
    fi
  done <"$cache/installed.txt"
  [ $left = 0 ] || return 1
  say "apt-get purge vornix left none of its $(wc -l <"$cache/installed.txt") paths"
}

cleanup_root() {
  [ -n "${root:-}" ] || return 0
  if mountpoint -q "$root/proc"; then umount "$root/proc" || umount -l "$root/proc"; fi
  # Never remove a tree with a live /proc inside it.
  mountpoint -q "$root/proc" || rm -rf --one-file-system -- "$root"
}

check_win() {
  timeout 3600 bash scripts/package.sh win
  local zip=dist/vornix-${version}-win64.zip first second
  first=$(sha256sum <"$zip")
  say "built $zip"
  timeout 1800 cmake --build build-win --target clean
  timeout 1800 cmake --build build-win -j"${JOBS:-$(nproc)}" --target vornix vornix_module >/dev/null
  python3 scripts/pack_windows_zip.py build-win "$version" "$cache_zip"
  second=$(sha256sum <"$cache_zip")
  rm -f -- "$cache_zip"
  if [ "$first" != "$second" ]; then
    echo "check_package: the Windows archive differs between two builds ($first, $second)" >&2
    return 1
  fi
  say "the archive is the same bytes built twice: ${first%% *}"
}

root=""
cache_zip=$PWD/dist/.vornix-again.zip
trap cleanup_root EXIT
if [ $deb = 1 ]; then check_deb; fi
cleanup_root
root=""
if [ $win = 1 ]; then check_win; fi
say "done"
