#!/usr/bin/env bash
# The Windows build, checked under Wine on a virtual X display:
#   1. the module and vornix.exe need only system DLLs (the picture decoders are linked in);
#      the module exports PluginMain alone;
#   2. every Windows test program (ctest in build-win/, each run through wine64), and the
#      window's tests again on a display of 192 dpi;
#   3. vornix.exe writes the same bytes as the Linux vornix: lines and grow on every bundled
#      sample, at every vector level;
#   4. vornix.exe reads picture files as the Linux vornix does: a damaged JPEG, a PNG with a
#      bad checksum and a CMYK JPEG are refused with the same message, and a TIFF, a WebP,
#      an EXIF-turned JPEG, pictures with a colour profile and ZSTD-, LZMA- and
#      LERC-compressed TIFFs give the same bytes; a JBIG-compressed TIFF, whose codec the
#      Windows build leaves out, is refused with a message;
#   5. vornix.exe apply as editors drive a filter: an automated run without the window (the
#      line drawing, byte for byte), a grey 16-bit document through a soft selection with a
#      hole (the same bytes as Linux), the window with OK, the accepted pattern replayed
#      without the window (the same bytes OK wrote), Last Filter twice with the module
#      unloaded between runs, and Cancel;
#   5. names of any script and past 260 characters read and written, and quoted in messages.
# Wine gets a private prefix in a temporary folder, removed afterwards; every run of Wine is
# bounded in time, so a hang fails instead of stalling.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

if [ -z "${VORNIX_WINDOWS_INNER:-}" ]; then
  bash scripts/build-windows.sh >/dev/null
  cmake --build build -j"${VORNIX_JOBS:-$(nproc)}" --target vornix >/dev/null
  export VORNIX_WINDOWS_INNER=1
  exec timeout --kill-after=30 2400 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

wine=/usr/lib/wine/wine64
# Debian puts the server beside wine64, not on PATH.
wineserver=/usr/lib/wine/wineserver
export WINEDEBUG=-all
WINEPREFIX="$(mktemp -d /tmp/vornix-wine.XXXXXX)"
export WINEPREFIX
scratch="$(mktemp -d /tmp/vornix-win-out.XXXXXX)"
cleanup() {
  timeout 30 "$wineserver" -k >/dev/null 2>&1 || true
  # -k only asks: Wine's processes may still be writing into the prefix until the server ends.
  timeout 30 "$wineserver" -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX" "$scratch"
}
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

echo "== Wine: making a private prefix"
timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || true
# Without a window manager on the virtual display: Wine draws no frame of its own around the
# windows (the filter paints its caption strip itself) and waits for no manager when a
# window closes.
for value in Decorated Managed; do
  timeout 120 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" /d N /f >/dev/null 2>&1
done

echo "== Vornix.8bf and vornix.exe: what they need and what the module shows"
system_dlls='^(KERNEL32|USER32|GDI32|OPENGL32|COMDLG32|SHELL32|ADVAPI32|VERSION|msvcrt|api-ms-win-crt-[a-z0-9-]+|ucrtbase)\.dll$'
shopt -s nocasematch
for binary in build-win/Vornix.8bf build-win/app/vornix.exe; do
  deps="$(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\tDLL Name: //p')"
  echo "   $(basename "$binary") needs $(echo "$deps" | tr '\n' ' ')"
  while read -r dll; do
    [[ "$dll" =~ $system_dlls ]] || fail "$binary needs $dll, which is not a system DLL"
  done <<<"$deps"
done
exports="$(x86_64-w64-mingw32-objdump -p build-win/Vornix.8bf |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p')"
[ "$exports" = "PluginMain" ] || fail "Vornix.8bf exports '$exports', not PluginMain alone"

echo "== Windows test programs"
ctest --preset windows || fail "Windows test programs"

echo "== The window on a 192 dpi display"
# As on a 200 % screen: the window is made at twice the size and its behaviour suite runs
# there (its cases at a scale of 1 then come from a move to a 96 dpi monitor).
timeout 120 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f \
  >/dev/null 2>&1
timeout 900 "$wine" build-win/tests/vornix_platform_tests.exe --gtest_color=no --gtest_brief=1 ||
  fail "the window tests at 192 dpi"
timeout 120 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f \
  >/dev/null 2>&1

echo "== Same bytes as the Linux build"
levels=(scalar sse4.1 avx2 avx512)
for sample in samples/*.png samples/*.jpg; do
  name="$(basename "${sample%.*}")"
  build/app/vornix lines "$sample" -o "$scratch/$name-lines-linux.png" --quiet
  build/app/vornix grow "$sample" -o "$scratch/$name-grow-linux.png" --seed 7 --steps 30 --quiet
  for level in "${levels[@]}"; do
    for job in lines grow; do
      out="$scratch/$name-$job-$level.png"
      args=("$job" "$sample" -o "$out" --quiet)
      [ "$job" = grow ] && args+=(--seed 7 --steps 30)
      if ! VORNIX_SIMD=$level timeout 300 "$wine" build-win/app/vornix.exe "${args[@]}"; then
        fail "vornix.exe ${args[*]} at $level"
      elif ! cmp -s "$out" "$scratch/$name-$job-linux.png"; then
        fail "vornix.exe $job $sample at $level differs from Linux"
      fi
    done
  done
  echo "   $name: lines and grow, ${levels[*]}"
done
# The colour pass and the line drawing's settings are integer work over tables a few float
# operations make: one run of each, off their defaults, gives Linux's bytes too.
colour=(--seed 7 --steps 30 --quiet --colours gradient --softness 40 --opacity 80
  --gradient "0:#102040,0.5:#d04020,1:#ffe0a080" --transparent-background --threshold 45)
lined=(--quiet --line-weight 3 --detail 0.99 --line-colour "#402010" --paper-colour "#f0e8d0")
for run in "grow:${colour[*]}" "lines:${lined[*]}"; do
  job="${run%%:*}"
  read -r -a args <<<"${run#*:}"
  build/app/vornix "$job" samples/camera.png -o "$scratch/settings-$job-linux.png" "${args[@]}"
  if ! timeout 300 "$wine" build-win/app/vornix.exe "$job" samples/camera.png \
      -o "$scratch/settings-$job.png" "${args[@]}"; then
    fail "vornix.exe $job with settings ${args[*]}"
  elif ! cmp -s "$scratch/settings-$job.png" "$scratch/settings-$job-linux.png"; then
    fail "vornix.exe $job with settings ${args[*]} differs from Linux"
  fi
done
echo "   camera: grow with colours, lines with their settings"

echo "== Picture files read as on Linux"
# The damaged and turned pictures are made from the samples, the CMYK JPEG is the test
# makers' (fuzz/seeds), the WebP is the Linux vornix's own drawing of the turned TIFF. The
# programs run in the folder of the files, so that both name them alike in their messages.
pictures="$scratch/pictures"
mkdir -p "$pictures"
python3 - "$pictures" samples/chelsea.jpg samples/camera.png <<'PY'
import math, struct, sys, zlib
out, jpeg_path, png_path = sys.argv[1:4]

def profile():
    # A display profile without tags: its header as libpng checks it when it writes iCCP.
    body = bytearray(132)
    struct.pack_into(">I", body, 0, len(body))
    struct.pack_into(">I", body, 8, 0x02100000)
    body[12:24] = b"mntrRGB XYZ "
    body[36:40] = b"acsp"
    struct.pack_into(">iii", body, 68, 0xF6D6, 0x10000, 0xD32D)
    return bytes(body)

jpeg = bytearray(open(jpeg_path, "rb").read())
damaged = bytearray(jpeg)
middle = len(damaged) // 2
damaged[middle:middle + 100] = bytes(100)
open(f"{out}/damaged.jpg", "wb").write(damaged)

# The sample stored turned a quarter (EXIF orientation 6) with a profile, after its APP0.
exif = b"Exif\0\0MM\0*\0\0\0\x08" + struct.pack(">HHHIHHI", 1, 0x0112, 3, 1, 6, 0, 0)
icc = b"ICC_PROFILE\0\x01\x01" + profile()
at = 2 + 2 + struct.unpack(">H", jpeg[4:6])[0] if jpeg[2:4] == b"\xff\xe0" else 2
segments = b"".join(b"\xff" + marker + struct.pack(">H", len(body) + 2) + body
                    for marker, body in ((b"\xe1", exif), (b"\xe2", icc)))
open(f"{out}/turned.jpg", "wb").write(jpeg[:at] + segments + jpeg[at:])

png = bytearray(open(png_path, "rb").read())
idat = png.find(b"IDAT")
length = struct.unpack(">I", png[idat - 4:idat])[0]
png[idat + 4 + length] ^= 1
open(f"{out}/bad-crc.png", "wb").write(png)

# Rings and stripes as a Deflate RGB TIFF stored turned (orientation 8), with a profile.
w, h = 320, 200
pixels = bytearray()
for y in range(h):
    for x in range(w):
        ring = int(math.hypot(x - 120, y - 90) / 12) % 2
        stripe = (x + 2 * y) // 25 % 2
        pixels += bytes((200 * ring + 30, 160 * stripe + 40, (x * 255) // w))
data = zlib.compress(bytes(pixels), 6)
icc = profile()
entries = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 3, "bits"), (259, 3, 1, 8), (262, 3, 1, 2),
           (273, 4, 1, "data"), (274, 3, 1, 8), (277, 3, 1, 3), (278, 3, 1, h),
           (279, 4, 1, len(data)), (284, 3, 1, 1), (34675, 7, len(icc), "icc")]
bits_at = 8 + 2 + 12 * len(entries) + 4
at = {"bits": bits_at, "icc": bits_at + 6, "data": bits_at + 6 + len(icc)}
ifd = struct.pack("<H", len(entries))
for tag, kind, count, value in entries:
    if isinstance(value, str):
        ifd += struct.pack("<HHII", tag, kind, count, at[value])
    elif kind == 4:
        ifd += struct.pack("<HHII", tag, kind, count, value)
    else:
        ifd += struct.pack("<HHIHH", tag, kind, count, value, 0)
ifd += struct.pack("<I", 0)
tiff = b"II*\0" + struct.pack("<I", 8) + ifd + struct.pack("<HHH", 8, 8, 8) + icc + data
open(f"{out}/turned.tif", "wb").write(tiff)

# The rings as a bilevel TIFF, uncompressed (JBIG codes only one bit a sample).
row_bytes = (w + 7) // 8
bits = bytearray(row_bytes * h)
for y in range(h):
    for x in range(w):
        if int(math.hypot(x - 120, y - 90) / 12) % 2:
            bits[y * row_bytes + x // 8] |= 0x80 >> (x % 8)
entries = [(256, 3, w), (257, 3, h), (258, 3, 1), (259, 3, 1), (262, 3, 0),
           (273, 4, 8 + 2 + 12 * 9 + 4), (277, 3, 1), (278, 3, h), (279, 4, len(bits))]
ifd = struct.pack("<H", len(entries))
for tag, kind, value in entries:
    ifd += struct.pack("<HHII" if kind == 4 else "<HHIHH", tag, kind, 1, value, *([] if kind == 4 else [0]))
open(f"{out}/bilevel.tif", "wb").write(b"II*\0" + struct.pack("<I", 8) + ifd + struct.pack("<I", 0) + bits)
PY
# The compressions Debian's libtiff reads beyond Deflate, JPEG and WebP, by its own tiffcp.
for codec in zstd lzma lerc:s2; do
  tiffcp -c "$codec" "$pictures/turned.tif" "$pictures/${codec%:*}.tif"
done
tiffcp -c jbig "$pictures/bilevel.tif" "$pictures/jbig.tif"
cp fuzz/seeds/jpeg/cmyk.jpg "$pictures/cmyk.jpg"
linux_vornix="$root/build/app/vornix"
win_vornix() { (cd "$pictures" && timeout 300 "$wine" "$root/build-win/app/vornix.exe" "$@"); }
(cd "$pictures" && "$linux_vornix" lines turned.tif -o drawing.webp --quiet)
for bad in damaged.jpg bad-crc.png cmyk.jpg; do
  linux_status=0 win_status=0
  rm -f "$pictures/refused.png"
  (cd "$pictures" && "$linux_vornix" lines "$bad" -o refused-linux.png --quiet) \
    2>"$scratch/refused-linux.err" || linux_status=$?
  win_vornix lines "$bad" -o refused.png --quiet 2>"$scratch/refused.err" || win_status=$?
  # The Windows C runtime ends its lines with CR LF.
  message="$(tr -d '\r' <"$scratch/refused.err")"
  if [ "$linux_status" -ne 1 ]; then
    fail "the Linux vornix read $bad (status $linux_status): the picture does not show the fault"
  elif [ "$win_status" -ne 1 ] || [ -e "$pictures/refused.png" ]; then
    fail "vornix.exe lines $bad: status $win_status (1 expected), output left: $(ls "$pictures/refused.png" 2>/dev/null)"
  elif [ "$message" != "$(cat "$scratch/refused-linux.err")" ]; then
    fail "vornix.exe refused $bad saying '$message', Linux '$(cat "$scratch/refused-linux.err")'"
  else
    echo "   $bad refused as on Linux: $message"
  fi
done
# Each picture drawn into PNG; the turned TIFF also into TIFF and WebP, which the writers
# make with the same libraries.
for job in turned.jpg:png turned.tif:png turned.tif:tif turned.tif:webp drawing.webp:png \
  zstd.tif:png lzma.tif:png lerc.tif:png; do
  in="${job%:*}" out="${in%.*}-${in##*.}.${job#*:}"
  (cd "$pictures" && "$linux_vornix" lines "$in" -o "linux-$out" --quiet)
  if [[ "$in" == turned.* ]] && [ "${out##*.}" = png ] && ! grep -q iCCP "$pictures/linux-$out"; then
    fail "the Linux vornix dropped the profile of $in: the picture does not show the check"
  fi
  if ! win_vornix lines "$in" -o "$out" --quiet; then
    fail "vornix.exe lines $in -o $out"
  elif ! cmp -s "$pictures/$out" "$pictures/linux-$out"; then
    fail "vornix.exe lines $in -o $out differs from Linux"
  else
    echo "   $in into ${out##*.}: the same bytes as Linux"
  fi
done

# JBIG-KIT is under the GPL and stays out of the Windows files: such a TIFF is refused there
# in a sentence, never read in part.
jbig_status=0
rm -f "$pictures/jbig-refused.png"
win_vornix lines jbig.tif -o jbig-refused.png --quiet 2>"$scratch/jbig.err" || jbig_status=$?
if [ "$jbig_status" -ne 1 ] || [ -e "$pictures/jbig-refused.png" ] || ! [ -s "$scratch/jbig.err" ]; then
  fail "vornix.exe lines jbig.tif: status $jbig_status (1 and a message expected)"
else
  echo "   jbig.tif refused on Windows: $(tr -d '\r' <"$scratch/jbig.err")"
fi

echo "== vornix.exe apply without the window"
# A fresh prefix has no settings recorded: an automated run draws the lines.
if ! timeout 300 "$wine" build-win/app/vornix.exe apply samples/chelsea.jpg \
  -o "$scratch/automated.png" --no-dialog --quiet; then
  fail "vornix.exe apply --no-dialog"
elif ! cmp -s "$scratch/automated.png" "$scratch/chelsea-lines-linux.png"; then
  fail "vornix.exe apply --no-dialog differs from vornix lines"
else
  echo "   an automated run drew the lines, byte for byte as vornix lines"
fi
# A feathered ellipse with a round hole over camera.png, as a grey PNG.
python3 - "$scratch/mask.png" <<'PY'
import math, struct, sys, zlib
w = h = 512
rows = b""
for y in range(h):
    row = bytearray([0])
    for x in range(w):
        d = math.hypot((x + 0.5 - 256) / 200, (y + 0.5 - 256) / 140)
        v = max(0.0, min(1.0, (1.0 - d) * 6))
        if math.hypot(x + 0.5 - 300, y + 0.5 - 250) < 40:
            v = 0.0
        row.append(int(round(v * 255)))
    rows += bytes(row)
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
masked=(apply samples/camera.png --document gray16 --mask "$scratch/mask.png" --no-dialog --quiet)
mkdir -p "$scratch/linux-config"
XDG_CONFIG_HOME="$scratch/linux-config" HOME="$scratch" build/app/vornix "${masked[@]}" \
  -o "$scratch/masked-linux.png"
if ! timeout 300 "$wine" build-win/app/vornix.exe "${masked[@]}" -o "$scratch/masked.png"; then
  fail "vornix.exe ${masked[*]}"
elif ! cmp -s "$scratch/masked.png" "$scratch/masked-linux.png"; then
  fail "vornix.exe ${masked[*]} differs from Linux"
else
  echo "   a grey 16-bit document through a soft selection with a hole: the same bytes as Linux"
fi

echo "== vornix.exe: names of any script and length"
# Names the ANSI code page cannot spell (CJK, emoji), accented ones, and a folder deeper than
# Windows' 260 characters: lines, grow and apply read and write them (the same bytes as under
# a plain name), and a message quotes a name as it was given, in UTF-8.
names="$scratch/names"
deep="$(printf 'd%.0s' $(seq 1 60))é"
deep="$deep/$deep/$deep/$deep/$deep"
mkdir -p "$names/$deep"
for stem in 猫 "🐈 cat" "été üß" "$deep/ü猫"; do
  cp samples/chelsea.jpg "$names/$stem.jpg"
  shown="$stem"
  [ "${#stem}" -gt 60 ] && shown="(a folder ${#deep} characters deep)/ü猫"
  runs=("lines:$scratch/chelsea-lines-linux.png" "grow:$scratch/chelsea-grow-linux.png"
    "apply:$scratch/chelsea-lines-linux.png")
  for run in "${runs[@]}"; do
    job="${run%%:*}" expected="${run#*:}"
    args=("$job" "$stem.jpg" -o "$stem-$job.png" --quiet)
    [ "$job" = grow ] && args+=(--seed 7 --steps 30)
    [ "$job" = apply ] && args+=(--no-dialog)
    if ! (cd "$names" && timeout 300 "$wine" "$root/build-win/app/vornix.exe" "${args[@]}"); then
      fail "vornix.exe $job on '$shown'"
    elif ! cmp -s "$names/$stem-$job.png" "$expected"; then
      fail "vornix.exe $job on '$shown' differs from the same picture under a plain name"
    fi
  done
  echo "   $shown: lines, grow and apply"
done
# What a message says, byte for byte (the C runtime ends its lines with CR LF).
said_as() {  # EXPECTED ARGS...
  local expected="$1" said
  shift
  said="$(cd "$names" && timeout 300 "$wine" "$root/build-win/app/vornix.exe" "$@" 2>&1 >/dev/null |
    tr -d '\r')" || true
  [ "$said" = "$expected" ] || fail "vornix.exe $*: said '$said', not '$expected'"
}
said_as "vornix: cannot read '犬.png': no such file" lines 犬.png -o out.png
said_as "vornix: cannot write '🐈/猫.png': the folder '🐈' does not exist" lines 猫.jpg -o 🐈/猫.png
echo "   messages quote the names as given"

echo "== vornix.exe apply: the window, OK and Cancel"
# Starts vornix.exe apply on a sample, waits for its window, then keeps clicking at (x, y) in
# it until the program ends. Sets run_status to the exit status.
ok_x=160 cancel_x=480 button_y=446
apply_clicking() {  # OUTPUT X Y
  local out="$1" x="$2" y="$3" wid="" pid
  VORNIX_DEBUG=1 "$wine" build-win/app/vornix.exe apply samples/chelsea.jpg -o "$out" \
    >"$scratch/apply.out" 2>"$scratch/apply.err" &
  pid=$!
  for _ in $(seq 1 300); do
    wid="$(xdotool search --onlyvisible --class vornix.exe 2>/dev/null | head -1)" || true
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  # OK is ignored until a pattern is on screen, so it is pressed until the window goes.
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    [ -n "$wid" ] && xdotool mousemove --window "$wid" "$x" "$y" click 1 2>/dev/null
    sleep 0.25
  done
  kill "$pid" 2>/dev/null || true
  run_status=0
  wait "$pid" || run_status=$?
}
apply_clicking "$scratch/applied.png" "$ok_x" "$button_y"
if [ "$run_status" -ne 0 ]; then
  fail "vornix.exe apply with OK exited with $run_status: $(tail -3 "$scratch/apply.err")"
elif [ "$(head -c 8 "$scratch/applied.png" | od -An -tx1 | tr -d ' ')" != 89504e470d0a1a0a ]; then
  fail "vornix.exe apply with OK wrote no PNG"
else
  echo "   OK wrote the picture"
  # The settings OK recorded, replayed as an action step with its dialog off.
  if ! timeout 300 "$wine" build-win/app/vornix.exe apply samples/chelsea.jpg \
    -o "$scratch/replayed.png" --no-dialog --quiet; then
    fail "vornix.exe apply --no-dialog after OK"
  elif ! cmp -s "$scratch/replayed.png" "$scratch/applied.png"; then
    fail "the accepted pattern replayed without the window differs from what OK wrote"
  else
    echo "   the accepted pattern replayed without the window: the same bytes OK wrote"
  fi
  # Last Filter twice, the module freed and loaded again between the runs.
  if ! timeout 300 "$wine" build-win/app/vornix.exe apply samples/chelsea.jpg \
    -o "$scratch/repeated.png" --no-dialog --repeat 2 --quiet 2>"$scratch/repeat.err"; then
    fail "vornix.exe apply --no-dialog --repeat 2: $(tail -3 "$scratch/repeat.err")"
  else
    echo "   Last Filter twice after it, the module unloaded between runs"
  fi
fi
apply_clicking "$scratch/cancelled.png" "$cancel_x" "$button_y"
if [ "$run_status" -ne 3 ] || [ -e "$scratch/cancelled.png" ]; then
  fail "vornix.exe apply with Cancel: status $run_status (3 expected), output left: $(ls "$scratch/cancelled.png" 2>/dev/null)"
else
  echo "   Cancel wrote nothing and said so (status 3)"
fi

if [ "$failures" -gt 0 ]; then
  echo "== Windows: $failures check(s) failed"
  exit 1
fi
echo "== Windows: all checks passed"
