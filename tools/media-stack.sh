#!/usr/bin/env bash
# Builds SDL 1.2 and SDL_mixer 1.2 for the handheld from Debian's source packages, with the cross
# compiler, configured for what a handheld has: the framebuffer and dummy video drivers, OSS and
# dummy sound, the Linux joystick, and in the mixer the music command and WAVE only (no MIDI, no
# tracker music, no decoders: music is played by the external player). Debian's own builds need
# X11, PulseAudio, ALSA and libcaca at load time, and a MIDI synthesizer with glib, JACK and SDL2,
# none of which a handheld uses. Also builds libtiff.so.6 and libwebp.so.7 from
# tools/picture-stand-ins/: they refuse every TIFF and WebP picture (below).
#
#   bash tools/media-stack.sh <armhf|mipsel> <sysroot>
#
# Installs the result (libraries, headers, .pc files) into the unpacked root, replacing Debian's
# builds there, so the program, its test programs and the bundle all use it. The build is kept in
# ~/.cache/lumora/media/<arch>-<versions>-<recipe> (LUMORA_CACHE names another folder than
# ~/.cache/lumora) and not made again while the source versions, the cross compiler, this script
# and the stand-ins' sources stay the same. LUMORA_JOBS sets the parallel compile jobs (default 2).
#
# Debian's sources of SDL_ttf and SDL_image cannot be fetched from this machine's archive mirror;
# their Debian builds are used. SDL_ttf needs FreeType only. SDL_image is linked against libpng,
# libjpeg, libtiff and libwebp; the background picture is a PNG or a JPEG, and Debian's libtiff
# would bring six more libraries (Lerc, which needs the shared C++ runtime, zstd, JBIG, LZMA,
# libdeflate, WebP): about 2 MB on ARM and 3 MB on MIPS. The two stand-ins give SDL_image the
# functions it takes from those libraries and refuse every such picture with a line on the error
# stream, reading no byte of it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
ARCH=${1:-}
SYSROOT=${2:-}
JOBS=${LUMORA_JOBS:-2}
case "$ARCH" in
    armhf) TRIPLET=arm-linux-gnueabihf ;;
    mipsel) TRIPLET=mipsel-linux-gnu ;;
    *) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac
[ -d "$SYSROOT" ] || { echo "media-stack.sh: $SYSROOT is not a folder" >&2; exit 2; }
SYSROOT=$(cd "$SYSROOT" && pwd)

SUDO=()
[ "$(id -u)" = 0 ] || SUDO=(sudo)
apt_get()
{
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@" </dev/null
}

SOURCES=(libsdl1.2 sdl-mixer1.2)

# The package manager must know Debian's source packages: a copy of the archive entries with the
# type deb-src, in a file of its own.
source_version()
{
    apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1
}
if [ -z "$(source_version libsdl1.2)" ]; then
    LIST=/etc/apt/sources.list.d/lumora-deb-src.sources
    echo "media-stack.sh: adding Debian's source packages to the package sources ($LIST)"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | "${SUDO[@]}" tee "$LIST" >/dev/null
    else
        LIST=/etc/apt/sources.list.d/lumora-deb-src.list
        grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | "${SUDO[@]}" tee "$LIST" >/dev/null
    fi
    apt_get update >/dev/null
fi
VERSIONS=()
for package in "${SOURCES[@]}"; do
    version=$(source_version "$package")
    [ -n "$version" ] || { echo "media-stack.sh: no source package $package (apt-get update?)" >&2; exit 1; }
    VERSIONS+=("$package=$version")
done

# What decides the build: the source versions, the cross compiler and this script.
STAND_INS="$ROOT/tools/picture-stand-ins"
RECIPE=$( { printf '%s\n' "${VERSIONS[@]}"; "$TRIPLET-gcc" --version | head -n 1; cat "$0" "$STAND_INS"/*; } \
    | sha256sum | cut -c1-12)
CACHE_ROOT=${LUMORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lumora}
KEY="$ARCH-sdl$(source_version libsdl1.2)-mixer$(source_version sdl-mixer1.2)-$RECIPE"
KEY=${KEY//[:+~]/_}
CACHED="$CACHE_ROOT/media/$KEY"

if [ -f "$CACHED/.complete" ]; then
    echo "media-stack.sh: the $ARCH media stack is built in $CACHED"
else
    START=$(date +%s)
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/lumora-media.XXXXXX")
    trap 'rm -rf "$WORK"' EXIT
    DEST="$WORK/install"
    echo "media-stack.sh: building SDL and SDL_mixer for $ARCH from ${VERSIONS[*]}, and the TIFF and WebP stand-ins"
    (cd "$WORK" && apt-get -o APT::Sandbox::User=root source --download-only "${VERSIONS[@]}" >/dev/null)
    for dsc in "$WORK"/*.dsc; do
        (cd "$WORK" && dpkg-source --no-check -x "$dsc" >/dev/null)
    done
    SDL_SRC=$(find "$WORK" -maxdepth 1 -type d -name 'libsdl1.2-*' | head -n 1)
    MIXER_SRC=$(find "$WORK" -maxdepth 1 -type d -name 'sdl-mixer1.2-*' | head -n 1)

    export CC="$TRIPLET-gcc" CFLAGS="-O2 -g0 -ffunction-sections -fdata-sections"
    export LDFLAGS="-Wl,--gc-sections -Wl,--as-needed"
    export PKG_CONFIG_LIBDIR="$DEST/usr/lib/$TRIPLET/pkgconfig" PKG_CONFIG_PATH="" PKG_CONFIG_SYSROOT_DIR="$DEST"
    COMMON=(--host="$TRIPLET" --build="$(gcc -dumpmachine)" --prefix=/usr --libdir="/usr/lib/$TRIPLET" --disable-static --enable-shared
            --disable-rpath)

    # SDL: framebuffer and dummy video, OSS and dummy sound, Linux joystick and input events.
    (cd "$SDL_SRC" && ./configure "${COMMON[@]}" \
        --enable-video-fbcon --enable-video-dummy --enable-oss --enable-dummyaudio \
        --disable-video-x11 --disable-dga --disable-video-dga --disable-video-x11-dgamouse \
        --disable-video-directfb --disable-video-ps2gs --disable-video-ps3 --disable-video-ggi \
        --disable-video-svga --disable-video-vgl --disable-video-wscons --disable-video-aalib \
        --disable-video-caca --disable-video-qtopia --disable-video-picogui --disable-video-nanox \
        --disable-video-opengl --disable-osmesa-shared --disable-input-tslib \
        --disable-alsa --disable-esd --disable-pulseaudio --disable-arts --disable-nas \
        --disable-diskaudio --disable-cdrom --disable-pth --enable-pthreads --disable-nasm \
        --disable-sdl-dlopen >"$WORK/sdl-configure.log" 2>&1) \
        || { tail -n 30 "$WORK/sdl-configure.log" >&2; exit 1; }
    make -C "$SDL_SRC" -j "$JOBS" >"$WORK/sdl-build.log" 2>&1 || { tail -n 30 "$WORK/sdl-build.log" >&2; exit 1; }
    make -C "$SDL_SRC" install DESTDIR="$DEST" >>"$WORK/sdl-build.log" 2>&1
    rm -f "$DEST/usr/lib/$TRIPLET"/*.la "$DEST/usr/lib/$TRIPLET/libSDLmain.a"

    # The mixer finds SDL through sdl-config: one that answers with the folder just installed.
    mkdir -p "$WORK/bin"
    cat >"$WORK/bin/sdl-config" <<EOF
#!/bin/sh
for arg; do
    case \$arg in
        --version) echo 1.2.15 ;;
        --prefix|--exec-prefix) echo "$DEST/usr" ;;
        --cflags) echo "-I$DEST/usr/include/SDL -D_GNU_SOURCE=1 -D_REENTRANT" ;;
        --libs) echo "-L$DEST/usr/lib/$TRIPLET -lSDL" ;;
    esac
done
EOF
    chmod +x "$WORK/bin/sdl-config"

    # SDL_mixer: WAVE and the music command only.
    (cd "$MIXER_SRC" && SDL_CONFIG="$WORK/bin/sdl-config" ./configure "${COMMON[@]}" \
        --with-sdl-prefix="$DEST/usr" --disable-sdltest \
        --enable-music-cmd --enable-music-wave \
        --disable-music-mod --disable-music-mod-modplug --disable-music-mod-shared \
        --disable-music-midi --disable-music-timidity-midi --disable-music-native-midi \
        --disable-music-fluidsynth-midi --disable-music-fluidsynth-shared \
        --disable-music-ogg --disable-music-ogg-tremor --disable-music-ogg-shared \
        --disable-music-flac --disable-music-flac-shared \
        --disable-music-mp3 --disable-music-mp3-shared --disable-music-mp3-mad-gpl \
        --disable-smpegtest >"$WORK/mixer-configure.log" 2>&1) \
        || { tail -n 30 "$WORK/mixer-configure.log" >&2; exit 1; }
    # No library search path of this machine in the library: libtool would record the folder
    # SDL was found in.
    sed -i 's/^hardcode_libdir_flag_spec=.*/hardcode_libdir_flag_spec=""/; s/^runpath_var=.*/runpath_var=/' \
        "$MIXER_SRC/libtool"
    make -C "$MIXER_SRC" -j "$JOBS" >"$WORK/mixer-build.log" 2>&1 || { tail -n 30 "$WORK/mixer-build.log" >&2; exit 1; }
    make -C "$MIXER_SRC" install DESTDIR="$DEST" >>"$WORK/mixer-build.log" 2>&1

    # The stand-ins for libtiff (with its symbol version) and libwebp.
    "$CC" $CFLAGS -Wall -Wextra -Werror -shared -fPIC $LDFLAGS -s -Wl,-soname,libtiff.so.6 \
        -Wl,--version-script="$STAND_INS/tiff.map" -o "$DEST/usr/lib/$TRIPLET/libtiff.so.6" "$STAND_INS/tiff.c"
    "$CC" $CFLAGS -Wall -Wextra -Werror -shared -fPIC $LDFLAGS -s -Wl,-soname,libwebp.so.7 \
        -o "$DEST/usr/lib/$TRIPLET/libwebp.so.7" "$STAND_INS/webp.c"

    # Only what the program and its build use: the libraries, their headers and .pc files.
    rm -rf "$DEST/usr/bin" "$DEST/usr/share" "$DEST/usr/lib/$TRIPLET"/*.la
    "$TRIPLET-strip" --strip-unneeded "$DEST/usr/lib/$TRIPLET"/*.so.*.*
    printf '%s\n' "${VERSIONS[@]}" >"$DEST/usr/.versions"
    rm -rf "$CACHED"
    mkdir -p "$(dirname "$CACHED")"
    cp -a "$DEST/usr" "$CACHED"
    touch "$CACHED/.complete"
    echo "media-stack.sh: built the $ARCH media stack in $(($(date +%s) - START)) s into $CACHED"
fi

# Into the unpacked root, over Debian's builds: the libraries where the target's loader and
# linker look first, headers and .pc files where the compiler and pkg-config look.
LIBDIR="$SYSROOT/usr/lib/$TRIPLET"
mkdir -p "$LIBDIR/pkgconfig" "$SYSROOT/usr/include"
rm -f "$LIBDIR"/libSDL-1.2.so* "$LIBDIR"/libSDL.so "$LIBDIR"/libSDL_mixer-1.2.so* "$LIBDIR"/libSDL_mixer.so \
    "$LIBDIR"/libtiff.so.6* "$LIBDIR"/libwebp.so.7*
cp -a "$CACHED/lib/$TRIPLET"/*.so* "$LIBDIR/"
cp -a "$CACHED/lib/$TRIPLET"/pkgconfig/*.pc "$LIBDIR/pkgconfig/"
cp -a "$CACHED"/include/SDL "$SYSROOT/usr/include/"
echo "$KEY" >"$SYSROOT/.lumora-media-stack"
