#!/usr/bin/env bash
# Makes the bundle to copy onto the handheld: dist/lumora-<arch>.tar.gz, one folder "lumora" with
# the program, every shared library it needs down to the C library's dynamic loader, the shipped
# settings, the fonts with their licences, the language files, the sample library and the start
# script lumora.sh.
#
#   bash tools/bundle.sh armhf            32-bit ARM, hard float (builds build-armhf/ first)
#   bash tools/bundle.sh mipsel           32-bit little-endian MIPS
#   bash tools/bundle.sh armhf --check    make it, then unpack it into an empty folder and start it
#                                         there under qemu-user-static with SDL's dummy drivers
#
# The check passes when the program shows the first page of the sample story (its place file
# appears), maps no library from outside the bundle, and ends on SIGTERM (or, failing that,
# SIGKILL); started again on the story saved in Windows-1251, it shows that through the bundle's
# own converter for that code page. LUMORA_CROSS_BUILT=1 skips the build (tools/cross.sh --test
# has just made it).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

ARCH=
CHECK=0
for arg in "$@"; do
    case "$arg" in
        armhf|mipsel) ARCH=$arg ;;
        --check) CHECK=1 ;;
        -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "bundle.sh: unknown argument $arg (try --help)" >&2; exit 2 ;;
    esac
done
[ -n "$ARCH" ] || { sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

case "$ARCH" in
    armhf) TRIPLET=arm-linux-gnueabihf; QEMU=qemu-arm-static; LOADER=ld-linux-armhf.so.3 ;;
    mipsel) TRIPLET=mipsel-linux-gnu; QEMU=qemu-mipsel-static; LOADER=ld.so.1 ;;
esac
BUILD="$ROOT/build-$ARCH"
SYSROOT="$BUILD/sysroot"
DIST="$ROOT/dist"
TARBALL="$DIST/lumora-$ARCH.tar.gz"

if [ "${LUMORA_CROSS_BUILT:-0}" != 1 ]; then
    bash "$ROOT/tools/cross.sh" "$ARCH"
fi
[ -x "$BUILD/lumora" ] || { echo "bundle.sh: $BUILD/lumora is missing (bash tools/cross.sh $ARCH)" >&2; exit 1; }

READELF=$TRIPLET-readelf
IFS=: read -r -a LIBRARY_DIRS <"$SYSROOT/.lumora-library-path"

# --- The folder --------------------------------------------------------------------------------
STAGE=$(mktemp -d "${TMPDIR:-/tmp}/lumora-bundle.XXXXXX")
trap 'rm -rf "$STAGE"' EXIT
OUT="$STAGE/lumora"
mkdir -p "$OUT/lib" "$OUT/licences"

"$TRIPLET-strip" --strip-unneeded -o "$OUT/lumora" "$BUILD/lumora"

# Where the target's loader would find a library of this name: the unpacked Debian root.
find_library()
{
    local name=$1 dir
    for dir in "${LIBRARY_DIRS[@]}"; do
        if [ -e "$dir/$name" ]; then
            echo "$dir/$name"
            return 0
        fi
    done
    return 1
}

# Every library named in DT_NEEDED, followed to the end, copied under its soname. The C library's
# loader is named by the program's interpreter instead.
queue=("$OUT/lumora")
declare -A copied=()
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r name; do
        [ -n "${copied[$name]:-}" ] && continue
        source=$(find_library "$name") || { echo "bundle.sh: $name (needed by $(basename "$file")) is not in $SYSROOT" >&2; exit 1; }
        cp -L "$source" "$OUT/lib/$name"
        copied[$name]=1
        queue+=("$OUT/lib/$name")
    done < <("$READELF" -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
done
cp -L "$SYSROOT/lib/$LOADER" "$OUT/lib/$LOADER"

# The C library's character set converters (for documents in legacy encodings), loaded on demand.
GCONV="$SYSROOT/usr/lib/$TRIPLET/gconv"
if [ -d "$GCONV" ]; then
    cp -R "$GCONV" "$OUT/lib/gconv"
fi

# Settings: the shipped ones, with the sample library as the book folder and its story open.
cp "$ROOT/runtime/lumora.cfg" "$OUT/lumora.cfg"
set_setting()
{
    local key=$1 value=$2 file="$OUT/lumora.cfg"
    awk -v key="$key" -v line="$key=\"$value\"" 'index($0, key "=") == 1 { print line; next } { print }' \
        "$file" >"$file.tmp"
    mv "$file.tmp" "$file"
}
set_setting DocBase "library"
set_setting AudioBase "music"
set_setting CurrentFile "library/story.txt"

# Fonts under the names the settings use, with their licences.
cp /usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf "$OUT/Vera.ttf"
cp /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf "$OUT/arial.ttf"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$OUT/DejaVuSans.ttf"
cp /usr/share/doc/ttf-bitstream-vera/copyright "$OUT/licences/Vera.ttf.txt"
cp /usr/share/doc/fonts-liberation/copyright "$OUT/licences/arial.ttf.txt"
cp /usr/share/doc/fonts-dejavu-core/copyright "$OUT/licences/DejaVuSans.ttf.txt"

# Language files, the sample library and the music folder; no reading places of earlier runs.
cp -R "$ROOT/runtime/languages" "$OUT/languages"
cp -R "$ROOT/runtime/library" "$OUT/library"
cp -R "$ROOT/runtime/music" "$OUT/music"
find "$OUT/library" -name '*.tlb' -delete

cat >"$OUT/lumora.sh" <<EOF
#!/bin/sh
# Starts Lumora on the framebuffer, from the folder this script is in (its settings, fonts and
# language files are looked up in the working folder). The program runs through the C library
# and the libraries of this folder, whatever the device's own are.
#
# SDL_VIDEODRIVER chooses another video driver (default: fbcon, the framebuffer /dev/fb0).
# LUMORA_EMULATOR runs it through an emulator, e.g. LUMORA_EMULATOR=$QEMU on a desktop.
cd "\$(dirname "\$0")" || exit 1
HERE=\$(pwd)
SDL_VIDEODRIVER=\${SDL_VIDEODRIVER:-fbcon}
GCONV_PATH=\$HERE/lib/gconv
export SDL_VIDEODRIVER GCONV_PATH
exec \${LUMORA_EMULATOR:-} "\$HERE/lib/$LOADER" --library-path "\$HERE/lib" "\$HERE/lumora" "\$@"
EOF
chmod +x "$OUT/lumora.sh"

mkdir -p "$DIST"
tar -C "$STAGE" --owner=0 --group=0 -czf "$TARBALL.tmp" lumora
mv "$TARBALL.tmp" "$TARBALL"
echo "bundle.sh: $TARBALL: $(du -h "$TARBALL" | cut -f1) ($(ls "$OUT/lib" | grep -c '\.so') libraries)"
echo "bundle.sh: the bundled C library needs Linux $(file -L "$OUT/lib/libc.so.6" | sed -n 's/.*for GNU\/Linux \([0-9.]*\).*/\1/p') or later"

[ "$CHECK" = 1 ] || exit 0

# --- The check: unpacked into an empty folder, started under emulation --------------------------
CHECKDIR=$(mktemp -d "${TMPDIR:-/tmp}/lumora-bundle-check.XXXXXX")
PID=
finish()
{
    if [ -n "$PID" ]; then
        kill -KILL "$PID" 2>/dev/null || true
        wait "$PID" 2>/dev/null || true
    fi
    rm -rf "$STAGE" "$CHECKDIR"
}
trap finish EXIT
fail()
{
    echo "bundle.sh: check FAILED: $*" >&2
    [ -s "$CHECKDIR/stderr" ] && sed 's/^/  lumora: /' "$CHECKDIR/stderr" >&2
    exit 1
}

tar -C "$CHECKDIR" -xzf "$TARBALL"
APP="$CHECKDIR/lumora"

# Starts the unpacked bundle on the document the settings name and waits until it has shown its
# first page (its place file appears). Nothing from the build machine on any search path: a clean
# environment, no qemu prefix.
start_and_show()
{
    local place=$1
    env -i PATH=/usr/bin:/bin HOME="$CHECKDIR" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        LUMORA_EMULATOR="$(command -v "$QEMU")" /bin/sh "$APP/lumora.sh" </dev/null >"$CHECKDIR/stdout" 2>"$CHECKDIR/stderr" &
    PID=$!
    # Under emulation the first page may take a while.
    for _ in $(seq 600); do
        [ -s "$place" ] && break
        kill -0 "$PID" 2>/dev/null || fail "the program ended before it showed the first page of ${place%.tlb}.txt"
        sleep 0.1
    done
    [ -s "$place" ] || fail "no place file for ${place#$APP/} after 60 s"
    [ "$(stat -c %s "$place")" = 8 ] || fail "the place file ${place#$APP/} holds $(stat -c %s "$place") bytes, not 8"
}

# Ends the running program by SIGTERM (SIGKILL when that does not end it within 5 s); sets HOW.
stop()
{
    kill -TERM "$PID"
    for _ in $(seq 50); do
        kill -0 "$PID" 2>/dev/null || break
        sleep 0.1
    done
    HOW="SIGTERM"
    if kill -0 "$PID" 2>/dev/null; then
        HOW="SIGKILL (SIGTERM did not end it within 5 s)"
        kill -KILL "$PID"
    fi
    wait "$PID" 2>/dev/null || true
    PID=
}

start_and_show "$APP/library/story.tlb"

# Every file mapped into the running program comes from the bundle.
outside=$(awk '$6 ~ /^\// { print $6 }' "/proc/$PID/maps" | sort -u \
    | grep -v "^$APP/" | grep -vx "$(readlink -f "$(command -v "$QEMU")")" || true)
[ -z "$outside" ] || fail "files from outside the bundle are mapped: $outside"
mapped=$(awk '$6 ~ /\.so/ { print $6 }' "/proc/$PID/maps" | sort -u | wc -l)
stop
first_end=$HOW

# The sample story saved in Windows-1251 is converted through the C library's converter for that
# code page that the bundle carries: without it (or without GCONV_PATH) the text would be shown as
# read, in stray bytes, with only a line on the error stream to say why.
sed -i 's|^CurrentFile=.*|CurrentFile="library/winter-lighthouse.txt"|' "$APP/lumora.cfg"
start_and_show "$APP/library/winter-lighthouse.tlb"
grep -q " $APP/lib/gconv/CP1251.so\$" "/proc/$PID/maps" \
    || fail "library/winter-lighthouse.txt was shown without the bundle's lib/gconv/CP1251.so"
stop

echo "bundle.sh: check passed: started from an empty folder under $QEMU, showed the first page" \
    "(library/story.tlb written), $mapped libraries mapped, all from the bundle; ended by $first_end;" \
    "the Windows-1251 sample shown through the bundle's CP1251.so, ended by $HOW"
