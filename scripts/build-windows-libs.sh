#!/usr/bin/env bash
# Cross-builds the picture decoders the Linux build links (zlib, libpng, libjpeg-turbo, libtiff,
# libwebp, and the ZSTD, LZMA and LERC codecs of Debian's libtiff) for 64-bit Windows, as static libraries, from Debian 12's own source packages, so
# that vornix.exe and Vornix.8bf decode files as the Linux build does.
#
#   scripts/build-windows-libs.sh BUILD_DIR
#
# Everything stays under BUILD_DIR/thirdparty: apt's private configuration and lists, the
# verified sources (src/), each library's build tree (build/) and the installed headers,
# archives and pkg-config files (prefix/). A library whose stamp in prefix/ names the same
# source version and options is not fetched or built again.
#
# The sources come through apt-get source with a private deb-src list for the suites the
# machine's own sources name: apt checks every file against the signed Release of its suite.
# Of each, the version installed for the Linux build is taken when the archive still has it,
# else the suite's current one (a later Debian revision of the same upstream release).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$(realpath -m "${1:?usage: build-windows-libs.sh BUILD_DIR}")"
third="$build/thirdparty"
prefix="$third/prefix"
jobs="${VORNIX_JOBS:-$(nproc)}"
toolchain="$root/cmake/toolchain-mingw64.cmake"
mkdir -p "$third/src" "$third/build" "$prefix"

# Source package, the -dev package of the Linux build, and the CMake options of each library:
# only the static library, none of its programs, tests or documents. Our own float rules
# (no contraction into FMA) hold in theirs too.
declare -A source dev options subdir defines
source[zlib]=zlib
dev[zlib]=zlib1g-dev
options[zlib]=""
source[png]=libpng1.6
dev[png]=libpng-dev
options[png]="-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
  -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=OFF -DPNG_BUILD_ZLIB=OFF
  -DZLIB_INCLUDE_DIR=$prefix/include -DZLIB_LIBRARY=$prefix/lib/libz.a"
source[jpeg]=libjpeg-turbo
dev[jpeg]=libjpeg62-turbo-dev
# The vector code (NASM) as on Linux: its decoding gives bytes of its own.
options[jpeg]="-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON
  -DREQUIRE_SIMD=ON -DWITH_JAVA=OFF -DCMAKE_ASM_NASM_COMPILER=nasm"
source[webp]=libwebp
dev[webp]=libwebp-dev
options[webp]="-DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF
  -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF
  -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF
  -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=ON -DWEBP_BUILD_WEBP_JS=OFF"
source[zstd]=libzstd
dev[zstd]=libzstd-dev
subdir[zstd]=build/cmake
options[zstd]="-DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_PROGRAMS=OFF
  -DZSTD_BUILD_TESTS=OFF -DZSTD_BUILD_CONTRIB=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF"
source[lzma]=xz-utils
dev[lzma]=liblzma-dev
options[lzma]="-DBUILD_SHARED_LIBS=OFF"
source[lerc]=lerc
dev[lerc]=liblerc-dev
options[lerc]="-DBUILD_SHARED_LIBS=OFF"
source[tiff]=tiff
dev[tiff]=libtiff-dev
# The codecs of Debian's libtiff but JBIG, no more: JBIG-KIT is under the GPL, and linked into
# the module and program here it would bind them to its terms (on Linux the system's libtiff
# loads it as a shared library of its own). LZMA_API_STATIC and LERC_STATIC: their headers
# would otherwise ask for DLL imports.
options[tiff]="-DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF
  -Dtiff-docs=OFF -Dtiff-deprecated=OFF -Dcxx=OFF -Djbig=OFF -Dlzma=ON -Dzstd=ON -Dlerc=ON
  -Dlibdeflate=OFF -Djpeg12=OFF -Dzlib=ON -Djpeg=ON -Dwebp=ON
  -DZLIB_INCLUDE_DIR=$prefix/include -DZLIB_LIBRARY=$prefix/lib/libz.a
  -DJPEG_INCLUDE_DIR=$prefix/include -DJPEG_LIBRARY=$prefix/lib/libjpeg.a
  -DWebP_INCLUDE_DIR=$prefix/include -DWebP_LIBRARY=$prefix/lib/libwebp.a
  -DZSTD_INCLUDE_DIR=$prefix/include -DZSTD_LIBRARY=$prefix/lib/libzstd.a
  -DLIBLZMA_INCLUDE_DIR=$prefix/include -DLIBLZMA_LIBRARY=$prefix/lib/liblzma.a
  -DLERC_INCLUDE_DIR=$prefix/include -DLERC_LIBRARY=$prefix/lib/libLerc.a"
defines[tiff]="-DLZMA_API_STATIC -DLERC_STATIC"
libs=(zlib png jpeg webp zstd lzma lerc tiff)
cflags="-O2 -ffp-contract=off"

# The source version wanted: the Linux build's, from its -dev package.
wanted_version() {  # LIB
  dpkg-query -W -f='${source:Version}' "${dev[$1]}" 2>/dev/null || true
}
stamp_of() {  # LIB
  echo "${source[$1]} $(wanted_version "$1") ${options[$1]} ${defines[$1]:-} $cflags" | tr -s ' \n' ' '
}
built() {  # LIB
  [ -f "$prefix/.stamp-$1" ] && [ "$(cat "$prefix/.stamp-$1")" = "$(stamp_of "$1")" ]
}

# Unpacked once per wanted version: a build that failed starts again from the same sources.
fetched() {  # LIB
  [ -d "$third/src/$1/tree" ] && [ "$(cat "$third/src/$1/.wanted" 2>/dev/null)" = "$(wanted_version "$1")" ]
}

todo=() fetch=()
for lib in "${libs[@]}"; do
  built "$lib" && continue
  todo+=("$lib")
  fetched "$lib" || fetch+=("$lib")
done
if [ ${#todo[@]} -eq 0 ]; then
  exit 0
fi
command -v nasm >/dev/null || { echo "build-windows-libs: nasm missing: run scripts/setup.sh --windows" >&2; exit 1; }

# apt, private to the build tree: the machine's suites as deb-src, its lists and cache here.
# Its downloads run as whoever runs this, who owns the folder (not as apt's own user).
apt_dir="$third/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
python3 - /etc/apt/sources.list.d/*.sources >"$apt_dir/sources.list.d/vornix-src.sources" <<'PY'
import sys
# Every deb stanza of the machine's deb822 lists, as deb-src for the same URIs and suites.
for path in sys.argv[1:]:
    for stanza in open(path).read().split("\n\n"):
        lines = [l for l in stanza.splitlines() if l.strip() and not l.lstrip().startswith("#")]
        fields = dict(l.split(":", 1) for l in lines if ":" in l)
        if "deb" not in fields.get("Types", "").split():
            continue
        print("Types: deb-src")
        for line in lines:
            if not line.startswith("Types:"):
                print(line)
        print()
PY
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
  -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
  -o APT::Sandbox::User="$(id -un)")
if [ ! -s "$apt_dir/sources.list.d/vornix-src.sources" ]; then
  echo "build-windows-libs: no deb822 sources in /etc/apt/sources.list.d to take deb-src from" >&2
  exit 1
fi

fetch() {  # LIB: unpacks the source into src/LIB, Debian's patches applied
  local lib="$1" pkg="${source[$1]}" version request dir
  version="$(wanted_version "$lib")"
  request="$pkg"
  if [ -n "$version" ] && apt-cache "${apt_opts[@]}" showsrc "$pkg" |
    grep -x "Version: $version" >/dev/null; then
    request="$pkg=$version"
  else
    echo "   $pkg $version is no longer in the archive: taking the suite's current one"
  fi
  rm -rf "$third/src/$lib" && mkdir -p "$third/src/$lib"
  (cd "$third/src/$lib" && timeout 900 apt-get "${apt_opts[@]}" -qq source --only-source "$request" \
    >fetch.log 2>&1) || { cat "$third/src/$lib/fetch.log" >&2; return 1; }
  dir="$(find "$third/src/$lib" -mindepth 1 -maxdepth 1 -type d | head -1)"
  [ -f "$dir/${subdir[$lib]:-.}/CMakeLists.txt" ] ||
    { echo "build-windows-libs: $pkg unpacked no CMake project" >&2; return 1; }
  ln -sfn "$dir" "$third/src/$lib/tree"
  wanted_version "$lib" >"$third/src/$lib/.wanted"
}
if [ ${#fetch[@]} -gt 0 ]; then
  echo "== Windows libraries: fetching the sources of ${fetch[*]}"
  timeout 600 apt-get "${apt_opts[@]}" -qq update
  for lib in "${fetch[@]}"; do fetch "$lib"; done
fi

compile() {  # LIB JOBS: builds and installs it into prefix/, its output in build/LIB.log
  local lib="$1" jobs="$2" tree="$third/src/$1/tree" out="$third/build/$1"
  rm -rf "$out"
  # shellcheck disable=SC2086  # the options are words
  {
    timeout 900 cmake -S "$tree/${subdir[$lib]:-.}" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$cflags ${defines[$lib]:-}" -DCMAKE_CXX_FLAGS_RELEASE="$cflags" \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
      -DCMAKE_PREFIX_PATH="$prefix" ${options[$lib]} &&
      timeout 1800 cmake --build "$out" -j"$jobs" ${targets[$lib]:+--target ${targets[$lib]}} &&
      install_lib "$lib"
  } >"$third/build/$lib.log" 2>&1 || {
    echo "build-windows-libs: $lib failed; the end of $third/build/$lib.log:" >&2
    tail -30 "$third/build/$lib.log" >&2
    return 1
  }
  stamp_of "$lib" >"$prefix/.stamp-$lib"
}
# zlib's project builds its shared library by default, xz's its programs and tests whatever
# it is told; the others build only what we asked.
declare -A targets
targets[zlib]=zlibstatic
targets[lzma]=liblzma

# Installs what the build made: zlib's install step wants its shared library too, so its
# static one, headers and pkg-config file go in by hand, as liblzma's; the others install
# themselves.
install_lib() {  # LIB
  local lib="$1" out="$third/build/$1"
  mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
  if [ "$lib" = zlib ]; then
    cp "$out/libzlibstatic.a" "$prefix/lib/libz.a"
    cp "$third/src/zlib/tree/zlib.h" "$out/zconf.h" "$prefix/include/"
    sed -e "s|@CMAKE_INSTALL_PREFIX@|$prefix|; s|@INSTALL_LIB_DIR@|$prefix/lib|" \
      -e "s|@INSTALL_INC_DIR@|$prefix/include|; s|@VERSION@|$(sed -n \
        's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$prefix/include/zlib.h")|" \
      "$third/src/zlib/tree/zlib.pc.cmakein" >"$prefix/lib/pkgconfig/zlib.pc"
  elif [ "$lib" = lzma ]; then
    # Its install step wants the programs too, and it writes no pkg-config file, which
    # libtiff's names.
    local api="$third/src/lzma/tree/src/liblzma/api" version
    cp "$out/liblzma.a" "$prefix/lib/"
    cp "$api/lzma.h" "$prefix/include/"
    mkdir -p "$prefix/include/lzma" && cp "$api"/lzma/*.h "$prefix/include/lzma/"
    version="$(basename "$(readlink "$third/src/lzma/tree")")"
    printf '%s\n' "prefix=$prefix" "libdir=$prefix/lib" "includedir=$prefix/include" "" \
      "Name: liblzma" "Description: General purpose data compression library" \
      "Version: ${version##*-}" "Cflags: -I\${includedir} -DLZMA_API_STATIC" \
      "Libs: -L\${libdir} -llzma" >"$prefix/lib/pkgconfig/liblzma.pc"
  else
    cmake --install "$out" >/dev/null
  fi
}

# zlib, libjpeg-turbo, libwebp and the codecs need nothing of the others; libpng and libtiff
# come after.
# The libraries of a wave build side by side, sharing the jobs.
build_wave() {  # LIB...
  local pids=() lib wave=() status=0
  for lib in "$@"; do
    [[ " ${todo[*]} " == *" $lib "* ]] && wave+=("$lib")
  done
  [ ${#wave[@]} -gt 0 ] || return 0
  for lib in "${wave[@]}"; do
    compile "$lib" $(((jobs + ${#wave[@]} - 1) / ${#wave[@]})) &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  return $status
}
echo "== Windows libraries: building ${todo[*]}"
build_wave zlib jpeg webp zstd lzma lerc
build_wave png tiff
echo "== Windows libraries: in $prefix"
