#!/usr/bin/env bash
# Makes the bundle to copy onto the handheld: dist/lumora-<arch>.tar.gz and the same folder as
# dist/lumora-<arch>.zip (for FAT memory cards: unpacks there without owner or mode errors, from a
# desktop too). One folder "lumora" with the program, every shared library it needs down to the C
# library's dynamic loader, the shipped settings, the fonts with their licences, the language
# files, the sample library and the start script lumora.sh.
#
#   bash tools/bundle.sh armhf              32-bit ARM, hard float (builds build-armhf/ first)
#   bash tools/bundle.sh mipsel             32-bit little-endian MIPS
#   bash tools/bundle.sh armhf --cjk-font   also the Chinese, Japanese and Korean fallback font
#                                           (wqy-microhei.ttc, about 5 MB): lumora-<arch>-cjk.*
#   bash tools/bundle.sh armhf --check      make it, then start it under qemu-user-static with
#                                           SDL's dummy drivers and check it (below)
#
# The check unpacks the .tar.gz into an empty folder and passes when the program shows the first
# page of the sample story (its place file appears), maps no library from outside the bundle,
# has no library search path (RUNPATH) outside it, got SDL_NOMOUSE=1 from the start script, and
# ends on SIGTERM with status 0 (or, failing that, by SIGKILL); started again on the story saved
# in Windows-1251, it shows that through the bundle's own converter for that code page; a TIFF and
# a WebP background are refused with a line on the error stream and the page is shown; started
# through a symbolic link from another folder, and from the .zip unpacked onto a FAT file system
# image, it shows its page again; without the program the start script says why it stops. Without
# the CJK font the bundle must also stay within 5 MB packed and 12 MB unpacked.
# LUMORA_CROSS_BUILT=1 skips the build (tools/cross.sh --test has just made it).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

ARCH=
CHECK=0
CJK=0
usage()
{
    sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'
}
for arg in "$@"; do
    case "$arg" in
        armhf|mipsel) ARCH=$arg ;;
        --check) CHECK=1 ;;
        --cjk-font) CJK=1 ;;
        -h|--help) usage; exit 0 ;;
        *) echo "bundle.sh: unknown argument $arg (try --help)" >&2; exit 2 ;;
    esac
done
[ -n "$ARCH" ] || { usage >&2; exit 2; }

case "$ARCH" in
    armhf) TRIPLET=arm-linux-gnueabihf; QEMU=qemu-arm-static; LOADER=ld-linux-armhf.so.3
           PROCESSOR="32-bit ARM"; MACHINES="arm*" ;;
    mipsel) TRIPLET=mipsel-linux-gnu; QEMU=qemu-mipsel-static; LOADER=ld.so.1
            PROCESSOR="32-bit MIPS"; MACHINES="mips*" ;;
esac
BUILD="$ROOT/build-$ARCH"
SYSROOT="$BUILD/sysroot"
DIST="$ROOT/dist"
NAME=lumora-$ARCH
[ "$CJK" = 0 ] || NAME=lumora-$ARCH-cjk
TARBALL="$DIST/$NAME.tar.gz"
ZIPFILE="$DIST/$NAME.zip"
CJK_FONT=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
# The size goal for the bundle without the CJK font, in bytes.
PACKED_LIMIT=5000000
UNPACKED_LIMIT=12000000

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

# The C library's character set converters, loaded on demand, for the encodings the detector can
# name (and Windows-1252, which the program reads for ISO-8859-1 and stray typographic bytes),
# with a gconv-modules configuration that lists only those. HZ-GB-2312 has no converter in the C
# library: such a text stays as read, as on any machine.
DETECTED_ENCODINGS="BIG5 EUC-JP EUC-KR EUC-TW GB18030 IBM852 IBM855 IBM866 ISO-2022-CN ISO-2022-JP
    ISO-2022-KR ISO-8859-1 ISO-8859-2 ISO-8859-3 ISO-8859-4 ISO-8859-5 ISO-8859-6 ISO-8859-7 ISO-8859-8
    ISO-8859-9 ISO-8859-10 ISO-8859-11 ISO-8859-13 ISO-8859-15 ISO-8859-16 KOI8-R MAC-CENTRALEUROPE
    MAC-CYRILLIC SHIFT_JIS TIS-620 UTF-16 UTF-16LE UTF-16BE UTF-32 UTF-32LE UTF-32BE VISCII
    WINDOWS-1250 WINDOWS-1251 WINDOWS-1252 WINDOWS-1253 WINDOWS-1255 WINDOWS-1256 WINDOWS-1257
    WINDOWS-1258"
GCONV="$SYSROOT/usr/lib/$TRIPLET/gconv"
[ -f "$GCONV/gconv-modules" ] || { echo "bundle.sh: $GCONV/gconv-modules is missing" >&2; exit 1; }
mkdir -p "$OUT/lib/gconv"
cat "$GCONV/gconv-modules" "$GCONV"/gconv-modules.d/*.conf 2>/dev/null \
    | awk -v wanted="$DETECTED_ENCODINGS" -v config="$OUT/lib/gconv/gconv-modules" -v files="$STAGE/gconv-files" '
        # "alias NAME// CHARSET//" and "module FROM// TO// FILE COST" lines; names are upper case.
        $1 == "alias" { alias[toupper($2)] = toupper($3); aliasLine[NR] = $0; aliasOf[NR] = toupper($3) }
        $1 == "module" { from[NR] = toupper($2); to[NR] = toupper($3); file[NR] = $4; moduleLine[NR] = $0 }
        END {
            n = split(wanted, names, /[ \n]+/)
            for (i = 1; i <= n; i++) {
                if (names[i] == "") continue
                name = toupper(names[i]) "//"
                if (name in alias) name = alias[name]
                charset[name] = 1
            }
            # A converter file serves every charset it converts to or from the internal form.
            for (line in moduleLine)
                if ((from[line] in charset && to[line] == "INTERNAL") || (to[line] in charset && from[line] == "INTERNAL"))
                    keep[file[line]] = 1
            for (line in moduleLine)
                if (file[line] in keep) { charsetOf[from[line]] = 1; charsetOf[to[line]] = 1 }
            print "# The converters this bundle carries (a part of the C library'"'"'s set)." > config
            for (line = 1; line <= NR; line++) {
                if ((line in aliasLine) && (aliasOf[line] in charsetOf)) print aliasLine[line] > config
                if ((line in moduleLine) && (file[line] in keep)) print moduleLine[line] > config
            }
            for (f in keep) print f > files
        }'
# Each converter file, and the helper libraries of the converter folder it needs (libJIS.so...).
queue=()
while read -r module; do
    queue+=("$module.so")
done <"$STAGE/gconv-files"
while [ ${#queue[@]} -gt 0 ]; do
    name=${queue[0]}
    queue=("${queue[@]:1}")
    [ -e "$OUT/lib/gconv/$name" ] && continue
    [ -f "$GCONV/$name" ] || { echo "bundle.sh: the converter $GCONV/$name is missing" >&2; exit 1; }
    cp -L "$GCONV/$name" "$OUT/lib/gconv/$name"
    while read -r needed; do
        [ -f "$GCONV/$needed" ] && queue+=("$needed")
    done < <("$READELF" -d "$GCONV/$name" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
done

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
# The program looks for the CJK fallback font under this name in its working folder.
if [ "$CJK" = 1 ]; then
    [ -f "$CJK_FONT" ] || { echo "bundle.sh: $CJK_FONT is missing (apt-get install fonts-wqy-microhei)" >&2; exit 1; }
    cp "$CJK_FONT" "$OUT/wqy-microhei.ttc"
    cp /usr/share/doc/fonts-wqy-microhei/copyright "$OUT/licences/wqy-microhei.ttc.txt"
fi

# Language files, the sample library and the music folder; no reading places of earlier runs.
cp -R "$ROOT/runtime/languages" "$OUT/languages"
cp -R "$ROOT/runtime/library" "$OUT/library"
cp -R "$ROOT/runtime/music" "$OUT/music"
find "$OUT/library" -name '*.tlb' -delete

cat >"$OUT/lumora.sh" <<EOF
#!/bin/sh
# Starts Lumora on the framebuffer from the folder this script is in (its settings, fonts and
# language files are looked up in the working folder), also when the script is started through a
# symbolic link from elsewhere. The program runs through the C library and the libraries of this
# folder, whatever the device's own are.
#
# Unless set by the caller: SDL_VIDEODRIVER=fbcon (the framebuffer, /dev/fb0 or SDL_FBDEV),
# SDL_NOMOUSE=1 (a handheld has no mouse, and SDL's framebuffer driver will not start when it
# cannot open one), SDL_MOUSEDEV=/dev/null/no-mouse (a path that cannot exist: without it the
# driver opens /dev/input/mice or /dev/psaux all the same and keeps it open; named, only that path
# is tried), SDL_AUDIODRIVER=dummy (the program makes no sound itself: the external player
# does, and it needs the sound device, which many handhelds' sound drivers let only one process
# open; SDL's own output would hold it, playing silence, for the program's whole life).
# LUMORA_EMULATOR runs it through an emulator, e.g. LUMORA_EMULATOR=$QEMU on a desktop.
stop()
{
    echo "lumora.sh: \$*" >&2
    exit 1
}

# This script's own file: a link (to a link...) is followed to the real script.
self=\$0
while [ -h "\$self" ]; do
    link=\$(readlink "\$self") || stop "cannot read the symbolic link \$self"
    case \$link in
        /*) self=\$link ;;
        *) case \$self in */*) self=\${self%/*}/\$link ;; *) self=\$link ;; esac ;;
    esac
done
case \$self in
    */*) folder=\${self%/*} ;;
    *) folder=. ;;
esac
cd "\${folder:-/}" || stop "cannot enter the folder \${folder:-/}"
HERE=\$(pwd)

[ -f "\$HERE/lumora" ] || stop "the program \$HERE/lumora is missing: unpack the whole bundle"
[ -f "\$HERE/lib/$LOADER" ] || stop "\$HERE/lib/$LOADER is missing: unpack the whole bundle"
# The options of the file system that holds this folder: those of the longest mount point that
# contains it, from /proc/mounts (empty when that cannot be read).
mount_options()
{
    best=
    options=
    while read -r _ point _ opts _; do
        case \$HERE/ in
            "\${point%/}"/*)
                if [ \${#point} -ge \${#best} ]; then
                    best=\$point
                    options=\$opts
                fi
                ;;
        esac
    done 2>/dev/null </proc/mounts
    echo "\$options"
}

if [ -z "\${LUMORA_EMULATOR:-}" ]; then
    # A card mounted noexec runs no program, whatever the modes of its files say (busybox's test
    # of -x looks only at the modes when run as root, as handhelds run their menus).
    case ,\$(mount_options), in
        *,noexec,*) stop "the card or folder \$HERE is mounted noexec: no program can be run from it (mount it without noexec)" ;;
    esac
    [ -x "\$HERE/lib/$LOADER" ] \\
        || stop "\$HERE/lib/$LOADER may not be run here (a card mounted noexec, or without execute rights for its files?)"
    "\$HERE/lib/$LOADER" --help >/dev/null 2>&1 \\
        || stop "\$HERE/lib/$LOADER cannot be run on this machine (a bundle for another processor, or a damaged copy?)"
    case \$(uname -m 2>/dev/null) in
        $MACHINES|"") ;;
        *) echo "lumora.sh: this bundle is for $PROCESSOR processors; this machine reports \$(uname -m) (LUMORA_EMULATOR names an emulator)" >&2 ;;
    esac
fi

export SDL_VIDEODRIVER="\${SDL_VIDEODRIVER:-fbcon}"
export SDL_NOMOUSE="\${SDL_NOMOUSE:-1}"
export SDL_MOUSEDEV="\${SDL_MOUSEDEV:-/dev/null/no-mouse}"
export SDL_AUDIODRIVER="\${SDL_AUDIODRIVER:-dummy}"
export GCONV_PATH="\$HERE/lib/gconv"
if [ "\$SDL_VIDEODRIVER" = fbcon ] && [ ! -e "\${SDL_FBDEV:-/dev/fb0}" ]; then
    stop "there is no framebuffer \${SDL_FBDEV:-/dev/fb0} (SDL_FBDEV names another, SDL_VIDEODRIVER another video driver)"
fi
exec \${LUMORA_EMULATOR:-} "\$HERE/lib/$LOADER" --library-path "\$HERE/lib" "\$HERE/lumora" "\$@"
EOF
chmod +x "$OUT/lumora.sh"

mkdir -p "$DIST"
tar -C "$STAGE" --owner=0 --group=0 -cf - lumora | gzip -9n >"$TARBALL.tmp"
mv "$TARBALL.tmp" "$TARBALL"
# The .zip holds names and contents only, marked as made on a FAT file system: an unpacker then
# sets no owners and no Unix modes, which a FAT card cannot hold.
python3 - "$STAGE" "$ZIPFILE.tmp" <<'PY'
import os, sys, zipfile
stage, target = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for folder, subfolders, files in os.walk(stage):
        subfolders.sort()
        for name in [None] + sorted(files):
            path = folder if name is None else os.path.join(folder, name)
            member = os.path.relpath(path, stage)
            if member == ".":
                continue
            info = zipfile.ZipInfo.from_file(path, member)
            info.create_system = 0                          # MS-DOS: FAT attributes only
            info.external_attr = 0x10 if name is None else 0x20
            if name is None:
                archive.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as source:
                    archive.writestr(info, source.read(), compresslevel=9)
PY
mv "$ZIPFILE.tmp" "$ZIPFILE"

PACKED=$(stat -c %s "$TARBALL")
UNPACKED=$(find "$OUT" -type f -printf '%s\n' | awk '{ total += $1 } END { print total + 0 }')
megabytes()
{
    awk -v bytes="$1" 'BEGIN { printf "%.1f MB", bytes / 1000000 }'
}
echo "bundle.sh: $TARBALL: $(megabytes "$PACKED") packed, $(megabytes "$UNPACKED") unpacked" \
    "($(ls "$OUT/lib" | grep -c '\.so') libraries); $ZIPFILE: $(megabytes "$(stat -c %s "$ZIPFILE")")"
echo "bundle.sh: the bundled C library needs Linux $(file -L "$OUT/lib/libc.so.6" | sed -n 's/.*for GNU\/Linux \([0-9.]*\).*/\1/p') or later"

[ "$CHECK" = 1 ] || exit 0

# --- The check: unpacked into an empty folder, started under emulation --------------------------
CHECKDIR=$(mktemp -d "${TMPDIR:-/tmp}/lumora-bundle-check.XXXXXX")
CARD="$CHECKDIR/card"
PID=
finish()
{
    if [ -n "$PID" ]; then
        kill -KILL "$PID" 2>/dev/null || true
        wait "$PID" 2>/dev/null || true
    fi
    if mountpoint -q "$CHECKDIR/noexec" 2>/dev/null; then
        umount "$CHECKDIR/noexec" 2>/dev/null || true
    fi
    if mountpoint -q "$CARD" 2>/dev/null; then
        fusermount -u "$CARD" 2>/dev/null || umount "$CARD" 2>/dev/null || true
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
EMULATOR=$(command -v "$QEMU")

# No library search path of the build machine in the program or a library: none at all, or one
# relative to the file's own folder ($ORIGIN).
for file in "$APP/lumora" "$APP"/lib/*.so* "$APP"/lib/gconv/*.so; do
    [ -f "$file" ] || continue
    paths=$("$READELF" -d "$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
    for path in ${paths//:/ }; do
        case "$path" in
            '$ORIGIN'|'$ORIGIN/'*) ;;
            *) fail "${file#$APP/} searches for libraries in $path" ;;
        esac
    done
done

# Starts the program by the given command and waits until it has shown the first page of the
# document the settings name (its place file appears). Nothing from the build machine on any
# search path: a clean environment, no qemu prefix.
start_and_show()
{
    local place=$1
    shift
    env -i PATH=/usr/bin:/bin HOME="$CHECKDIR" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        LUMORA_EMULATOR="$EMULATOR" "$@" </dev/null >"$CHECKDIR/stdout" 2>"$CHECKDIR/stderr" &
    PID=$!
    # Under emulation the first page may take a while.
    for _ in $(seq 600); do
        [ -s "$place" ] && break
        kill -0 "$PID" 2>/dev/null || fail "the program ended before it showed the first page of ${place%.tlb}.txt"
        sleep 0.1
    done
    [ -s "$place" ] || fail "no place file $place after 60 s"
    [ "$(stat -c %s "$place")" = 8 ] || fail "the place file $place holds $(stat -c %s "$place") bytes, not 8"
}

# Ends the running program by SIGTERM (SIGKILL when that does not end it within 5 s); sets HOW.
# On SIGTERM the program quits as through its menu, and its exit status must be 0: its threads
# end through the C library's pthread_exit, which loads the compiler's support library
# (libgcc_s) from the bundle and aborts the program when it is missing.
stop()
{
    local status=0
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
    wait "$PID" 2>/dev/null || status=$?
    PID=
    [ "$HOW" != SIGTERM ] || [ "$status" = 0 ] || fail "the program ended with status $status on SIGTERM"
}

start_and_show "$APP/library/story.tlb" /bin/sh "$APP/lumora.sh"

# Every file mapped into the running program comes from the bundle.
outside=$(awk '$6 ~ /^\// { print $6 }' "/proc/$PID/maps" | sort -u \
    | grep -v "^$APP/" | grep -vx "$(readlink -f "$EMULATOR")" || true)
[ -z "$outside" ] || fail "files from outside the bundle are mapped: $outside"
mapped=$(awk '$6 ~ /\.so/ { print $6 }' "/proc/$PID/maps" | sort -u | wc -l)
# The start script names no mouse for SDL, and keeps the sound driver the caller chose.
environment=$(tr '\0' '\n' <"/proc/$PID/environ")
grep -qx 'SDL_NOMOUSE=1' <<<"$environment" || fail "the program was started without SDL_NOMOUSE=1"
grep -qx 'SDL_MOUSEDEV=/dev/null/no-mouse' <<<"$environment" || fail "the program was started without a mouse device that cannot be opened"
grep -qx 'SDL_AUDIODRIVER=dummy' <<<"$environment" || fail "the start script replaced the caller's SDL_AUDIODRIVER"
stop
first_end=$HOW

# The sample story saved in Windows-1251 is converted through the C library's converter for that
# code page that the bundle carries: without it (or without GCONV_PATH) the text would be shown as
# read, in stray bytes, with only a line on the error stream to say why. The background is a TIFF
# picture, which the bundle's stand-in for libtiff refuses without reading it: no picture, one
# line on the error stream, the page shown all the same.
python3 - "$CHECKDIR/back.tif" <<'PY'
import struct, sys
# A 2x2 uncompressed RGB TIFF (little-endian): header, one directory, bits per sample, pixels.
pixels = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])
entries = [(256, 3, 1, 2), (257, 3, 1, 2), (258, 3, 3, "bits"), (259, 3, 1, 1), (262, 3, 1, 2),
           (273, 4, 1, "pixels"), (277, 3, 1, 3), (278, 3, 1, 2), (279, 4, 1, len(pixels))]
bits = 8 + 2 + 12 * len(entries) + 4
offsets = {"bits": bits, "pixels": bits + 6}
directory = struct.pack("<H", len(entries))
for tag, kind, count, value in entries:
    value = offsets.get(value, value)
    directory += struct.pack("<HHIHH" if kind == 3 and count == 1 else "<HHII", tag, kind, count, value,
                             *([0] if kind == 3 and count == 1 else []))
with open(sys.argv[1], "wb") as out:
    out.write(b"II*\0" + struct.pack("<I", 8) + directory + struct.pack("<I", 0)
              + struct.pack("<HHH", 8, 8, 8) + pixels)
PY
cp "$CHECKDIR/back.tif" "$APP/back.tif"
sed -i 's|^CurrentFile=.*|CurrentFile="library/winter-lighthouse.txt"|; s|^Background=.*|Background="back.tif"|' "$APP/lumora.cfg"
start_and_show "$APP/library/winter-lighthouse.tlb" /bin/sh "$APP/lumora.sh"
grep -q " $APP/lib/gconv/CP1251.so\$" "/proc/$PID/maps" \
    || fail "library/winter-lighthouse.txt was shown without the bundle's lib/gconv/CP1251.so"
grep -q "TIFF pictures are not read on this device" "$CHECKDIR/stderr" \
    || fail "the TIFF background was not refused by the bundle's libtiff stand-in"
stop
second_end=$HOW

# Through a symbolic link in another folder (how launcher menus often start programs), started
# from a third folder: the script finds its own folder. The background is a WebP picture (1x1),
# refused like the TIFF one by the bundle's stand-in for libwebp.
base64 -d >"$APP/back.webp" <<<"UklGRiIAAABXRUJQVlA4IBYAAAAwAQCdASoBAAEADsD+JaQAA3AAAAAA"
mkdir -p "$CHECKDIR/menu" "$CHECKDIR/elsewhere"
ln -s "$APP/lumora.sh" "$CHECKDIR/menu/lumora"
rm -f "$APP/library/story.tlb"
sed -i 's|^CurrentFile=.*|CurrentFile="library/story.txt"|; s|^Background=.*|Background="back.webp"|' "$APP/lumora.cfg"
cd "$CHECKDIR/elsewhere"
start_and_show "$APP/library/story.tlb" "$CHECKDIR/menu/lumora"
grep -q "WebP pictures are not read on this device" "$CHECKDIR/stderr" \
    || fail "the WebP background was not refused by the bundle's libwebp stand-in"
stop
cd "$ROOT"
sed -i 's|^Background=.*|Background=""|' "$APP/lumora.cfg"

# Without the program the script says why it stops, with no emulator started.
mv "$APP/lumora" "$APP/lumora.away"
status=0
env -i PATH=/usr/bin:/bin /bin/sh "$APP/lumora.sh" </dev/null >"$CHECKDIR/stdout" 2>"$CHECKDIR/stderr" || status=$?
[ "$status" = 1 ] && grep -q "^lumora.sh: the program $APP/lumora is missing" "$CHECKDIR/stderr" \
    || fail "without the program the start script ended with status $status and said: $(cat "$CHECKDIR/stderr")"
mv "$APP/lumora.away" "$APP/lumora"
# Nor does it start without a framebuffer.
status=0
env -i PATH=/usr/bin:/bin SDL_FBDEV="$CHECKDIR/no-fb" LUMORA_EMULATOR="$EMULATOR" /bin/sh "$APP/lumora.sh" \
    </dev/null >"$CHECKDIR/stdout" 2>"$CHECKDIR/stderr" || status=$?
[ "$status" = 1 ] && grep -q "^lumora.sh: there is no framebuffer $CHECKDIR/no-fb" "$CHECKDIR/stderr" \
    || fail "without a framebuffer the start script ended with status $status and said: $(cat "$CHECKDIR/stderr")"
: >"$CHECKDIR/stderr"
# Left to itself the start script gives SDL its dummy sound output, so that the sound device stays
# free for the external player (the program's emulator prefix stands in for the program here and
# writes down the environment it was given).
printf '#!/bin/sh\nenv >"%s"\n' "$CHECKDIR/environment" >"$CHECKDIR/print-environment"
chmod +x "$CHECKDIR/print-environment"
env -i PATH=/usr/bin:/bin SDL_VIDEODRIVER=dummy LUMORA_EMULATOR="$CHECKDIR/print-environment" /bin/sh "$APP/lumora.sh" \
    </dev/null >"$CHECKDIR/stdout" 2>"$CHECKDIR/stderr" || fail "the start script did not start the program"
grep -qx 'SDL_AUDIODRIVER=dummy' "$CHECKDIR/environment" \
    || fail "the start script gave the program SDL_AUDIODRIVER=$(sed -n 's/^SDL_AUDIODRIVER=//p' "$CHECKDIR/environment"), not dummy"
# A loader this machine cannot run (the bundle is for another processor, and no emulator is named
# or registered with the kernel) is said so, with status 1, not the shell's 126.
if ! "$APP/lib/$LOADER" --help >/dev/null 2>&1; then
    status=0
    env -i PATH=/usr/bin:/bin /bin/sh "$APP/lumora.sh" </dev/null >"$CHECKDIR/stdout" 2>"$CHECKDIR/stderr" || status=$?
    [ "$status" = 1 ] && grep -q "^lumora.sh: $APP/lib/$LOADER cannot be run on this machine" "$CHECKDIR/stderr" \
        || fail "with a loader that cannot run the start script ended with status $status and said: $(cat "$CHECKDIR/stderr")"
    loader_check="a loader that cannot run"
else
    loader_check="(this machine runs the $ARCH loader itself: the check of a loader that cannot run was not made)"
fi
# From a card mounted noexec the script stops with its own message, found from the mount
# options, as busybox's test of -x (as root) would not see it. Needs root to mount a folder.
if [ "$(id -u)" = 0 ] && mkdir -p "$CHECKDIR/noexec" && mount -t tmpfs -o noexec,size=64m tmpfs "$CHECKDIR/noexec" 2>/dev/null; then
    cp -R "$APP" "$CHECKDIR/noexec/"
    status=0
    env -i PATH=/usr/bin:/bin /bin/sh "$CHECKDIR/noexec/lumora/lumora.sh" </dev/null >"$CHECKDIR/stdout" 2>"$CHECKDIR/stderr" || status=$?
    umount "$CHECKDIR/noexec"
    [ "$status" = 1 ] && grep -q "^lumora.sh: the card or folder $CHECKDIR/noexec/lumora is mounted noexec" "$CHECKDIR/stderr" \
        || fail "from a folder mounted noexec the start script ended with status $status and said: $(cat "$CHECKDIR/stderr")"
    noexec_check="a folder mounted noexec"
else
    noexec_check="(not root here: the check of a folder mounted noexec was not made)"
fi
: >"$CHECKDIR/stderr"

# The .zip unpacked onto a FAT file system (an image made by mkfs.vfat, mounted through FUSE) as a
# desktop unpacker does, names and contents only; the bundle then runs from the card.
command -v mkfs.vfat >/dev/null && command -v fusefat >/dev/null \
    || fail "mkfs.vfat and fusefat are needed for the FAT card (apt-get install dosfstools fusefat)"
mkdir -p "$CARD"
truncate -s $(( (UNPACKED * 3 / 2 + 8000000) / 1048576 + 1 ))M "$CHECKDIR/card.img"
mkfs.vfat "$CHECKDIR/card.img" >/dev/null
fusefat -o rw+ "$CHECKDIR/card.img" "$CARD" >/dev/null 2>&1 || fail "could not mount the FAT image (fusefat)"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$ZIPFILE" "$CARD" \
    >"$CHECKDIR/stdout" 2>"$CHECKDIR/unzip-errors" || fail "unpacking $ZIPFILE onto FAT failed: $(cat "$CHECKDIR/unzip-errors")"
[ ! -s "$CHECKDIR/unzip-errors" ] || fail "unpacking $ZIPFILE onto FAT said: $(cat "$CHECKDIR/unzip-errors")"
cd "$CHECKDIR/elsewhere"
start_and_show "$CARD/lumora/library/story.tlb" /bin/sh "$CARD/lumora/lumora.sh"
stop
cd "$ROOT"
fusermount -u "$CARD"

# The size goal, for the bundle without the CJK font.
if [ "$CJK" = 0 ]; then
    [ "$PACKED" -le "$PACKED_LIMIT" ] \
        || fail "$TARBALL is $(megabytes "$PACKED") packed, more than $(megabytes "$PACKED_LIMIT")"
    [ "$UNPACKED" -le "$UNPACKED_LIMIT" ] \
        || fail "$TARBALL unpacks to $(megabytes "$UNPACKED"), more than $(megabytes "$UNPACKED_LIMIT")"
fi

echo "bundle.sh: check passed: $(megabytes "$PACKED") packed, $(megabytes "$UNPACKED") unpacked" \
    "$([ "$CJK" = 0 ] && echo "(within $(megabytes "$PACKED_LIMIT") and $(megabytes "$UNPACKED_LIMIT"))" || echo "(with the CJK font)");" \
    "started from an empty folder under $QEMU, showed the first page (library/story.tlb written)," \
    "$mapped libraries mapped, all from the bundle, no library search path outside it, SDL_NOMOUSE=1 set; ended by $first_end;" \
    "the Windows-1251 sample shown through the bundle's CP1251.so, ended by $second_end;" \
    "TIFF and WebP backgrounds refused with a message, the page shown;" \
    "shown again started through a symbolic link and from the .zip unpacked onto a FAT image;" \
    "the start script says why it stops without the program or a framebuffer, with $loader_check and from $noexec_check," \
    "and gives the program SDL's dummy sound output"
