#!/usr/bin/env bash
# Builds Lumora and its test programs for the handheld's processors with Debian's cross compilers,
# and with --test runs every test program under user-mode emulation (qemu-user-static).
#
#   bash tools/cross.sh armhf            32-bit ARM, hard float: build-armhf/
#   bash tools/cross.sh mipsel           32-bit little-endian MIPS: build-mipsel/
#   bash tools/cross.sh armhf --test     build, run the tests under qemu, check the device bundle
#
# The target's libraries are Debian's own packages for that architecture, downloaded with
# apt-get and unpacked into build-<arch>/sysroot/ (not installed into the system: see the README,
# "On the handheld"). Everything missing is fetched on the first run; later runs find it there
# and go straight to the build. Ends with one line "N passed, N failed" when testing; the exit
# status is 0 only when everything passed. LUMORA_JOBS sets the parallel compile jobs (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=${LUMORA_JOBS:-2}

usage()
{
    sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
}

ARCH=
TEST=0
for arg in "$@"; do
    case "$arg" in
        armhf|mipsel) ARCH=$arg ;;
        --test) TEST=1 ;;
        -h|--help) usage; exit 0 ;;
        *) echo "cross.sh: unknown argument $arg (try --help)" >&2; exit 2 ;;
    esac
done
[ -n "$ARCH" ] || { usage >&2; exit 2; }

case "$ARCH" in
    armhf) TRIPLET=arm-linux-gnueabihf; QEMU=qemu-arm-static ;;
    mipsel) TRIPLET=mipsel-linux-gnu; QEMU=qemu-mipsel-static ;;
esac
BUILD="$ROOT/build-$ARCH"
SYSROOT="$BUILD/sysroot"
START=$(date +%s)

# --- Build machine: cross compiler and emulator ------------------------------------------------------
SUDO=()
if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null || { echo "cross.sh: run this as root (or install sudo) to install packages" >&2; exit 1; }
    SUDO=(sudo)
fi
apt_get()
{
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@" </dev/null
}
installed()
{
    [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

# The bundle check also writes a .zip (python3) and unpacks it onto a FAT image.
# The media stack is built from Debian's source packages (dpkg-source, make).
HOST_PACKAGES=("g++-$TRIPLET" qemu-user-static cmake pkg-config ccache file python3 dosfstools fusefat dpkg-dev make)
missing=()
for package in "${HOST_PACKAGES[@]}"; do
    installed "$package" || missing+=("$package")
done
UPDATED=0
if ! grep -qx "$ARCH" <<<"$(dpkg --print-foreign-architectures)"; then
    echo "cross.sh: adding the architecture $ARCH to the package manager"
    "${SUDO[@]}" dpkg --add-architecture "$ARCH"
    apt_get update
    UPDATED=1
fi
if [ ${#missing[@]} -ne 0 ]; then
    echo "cross.sh: installing ${missing[*]}"
    [ "$UPDATED" = 1 ] || apt_get update
    UPDATED=1
    apt_get install -y "${missing[@]}"
fi

# --- Target libraries: Debian's packages for the architecture, unpacked ------------------------------
# Runtime libraries, taken with everything they depend on (first choice of each alternative).
# SDL and SDL_mixer are built for the device from Debian's sources (tools/media-stack.sh): Debian's
# builds of those two, and what only they need (X11, PulseAudio, ALSA, a MIDI synthesizer...), are
# left out. So are libtiff and libwebp, with the codecs only they need: the media stack has
# stand-ins for them that refuse every TIFF and WebP picture.
RUNTIME_ROOTS=(libc6 libstdc++6 libgcc-s1 libsdl-ttf2.0-0 libsdl-image1.2 libminizip1 zlib1g libuchardet0
               libunibreak1 libfribidi0)
# Development packages, taken alone: their headers, .pc files and link names.
DEV_PACKAGES=(libsdl-ttf2.0-dev libsdl-image1.2-dev libminizip-dev zlib1g-dev
              libuchardet-dev libunibreak-dev libfribidi-dev libgtest-dev)
# Headers and link files of the C library come with the cross compiler (/usr/<triplet>); its
# runtime (dynamic loader, C, C++ and the character set converters) is Debian's package.
EXCLUDED="libc6-dev linux-libc-dev libcrypt-dev gcc-12-base libsdl1.2debian libsdl-mixer1.2 libtiff6 libwebp7"

WANTED="$ARCH ${RUNTIME_ROOTS[*]} | ${DEV_PACKAGES[*]} | $EXCLUDED"
STAMP="$SYSROOT/.lumora-packages"

# Lists every architecture-specific package that the runtime roots need, one per line.
closure()
{
    local roots=()
    local package
    for package in "${RUNTIME_ROOTS[@]}"; do
        roots+=("$package:$ARCH")
    done
    apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
        --no-enhances "${roots[@]}" 2>/dev/null | awk -v arch=":$ARCH" -v excluded=" $EXCLUDED " '
        # The output has a block per package: its name, then its dependencies, one alternative a
        # line ("|" before the name: "or the next one"), a virtual name in <> followed by the
        # packages that provide it. Keep the first choice of every dependency.
        /^[^ ]/ { current = $1; chosen = 0; awaitProvider = 0; next }
        /^ [ |](Pre)?Depends: / {
            awaitProvider = 0
            if (!chosen) {
                chosen = 1
                if ($2 ~ /^</) awaitProvider = 1
                else deps[current] = deps[current] " " $2
            }
            # A line without "|" ends the group of alternatives.
            if (substr($0, 2, 1) != "|") chosen = 0
            next
        }
        /^    / {
            if (awaitProvider) deps[current] = deps[current] " " $1
            awaitProvider = 0
            next
        }
        END {
            n = split(roots, queue, " ")
            for (i = 1; i <= n; i++) seen[queue[i]] = 1
            while (n > 0) {
                package = queue[n--]
                m = split(deps[package], list, " ")
                for (j = 1; j <= m; j++) {
                    if (seen[list[j]]) continue
                    seen[list[j]] = 1
                    # An excluded package brings nothing of its own.
                    name = list[j]; sub(/:.*/, "", name)
                    if (!index(excluded, " " name " ")) queue[++n] = list[j]
                }
            }
            for (package in seen) {
                if (package !~ (arch "$")) continue
                name = package; sub(/:.*/, "", name)
                if (index(excluded, " " name " ")) continue
                print name
            }
        }' roots="${roots[*]}" | sort
}

# A symbolic link in a package that points to an absolute path would leave the root: point it
# inside the root instead.
fix_absolute_links()
{
    local link target
    while IFS= read -r -d '' link; do
        target=$(readlink "$link")
        case "$target" in
            /*) ln -sfn "$SYSROOT$target" "$link" ;;
        esac
    done < <(find "$SYSROOT" -type l -print0)
}

if [ -f "$STAMP" ] && [ "$(head -n 1 "$STAMP")" = "$WANTED" ]; then
    echo "cross.sh: the $ARCH libraries are unpacked in $SYSROOT"
else
    # The package lists must know the architecture's packages.
    if [ "$UPDATED" = 0 ] && ! apt-cache show "libsdl1.2debian:$ARCH" >/dev/null 2>&1; then
        apt_get update
    fi
    mapfile -t RUNTIME < <(closure)
    [ ${#RUNTIME[@]} -gt 0 ] || { echo "cross.sh: could not list the $ARCH packages (apt-get update?)" >&2; exit 1; }
    PACKAGES=("${RUNTIME[@]}" "${DEV_PACKAGES[@]}")
    echo "cross.sh: fetching ${#PACKAGES[@]} Debian packages for $ARCH"
    rm -rf "$SYSROOT"
    mkdir -p "$BUILD/debs" "$SYSROOT"
    # The download runs in the package folder; apt's own unprivileged user may not write there.
    qualified=()
    for package in "${PACKAGES[@]}"; do
        qualified+=("$package:$ARCH")
    done
    # Packages fetched before (by name and version) are not fetched again.
    fetch=()
    while read -r package version; do
        [ -n "$package" ] || continue
        ls "$BUILD/debs/${package%%:*}_${version//:/%3a}_"*.deb >/dev/null 2>&1 || fetch+=("$package")
    done < <(apt-cache policy "${qualified[@]}" | awk '/^[^ ]/ { name = $1; sub(/:$/, "", name) } /Candidate:/ { print name, $2 }')
    if [ ${#fetch[@]} -ne 0 ]; then
        (cd "$BUILD/debs" && apt-get -o APT::Sandbox::User=root download "${fetch[@]}" >/dev/null)
    fi
    for package in "${PACKAGES[@]}"; do
        deb=$(ls -t "$BUILD/debs/${package}_"*"_$ARCH.deb" 2>/dev/null | head -n 1 || true)
        [ -n "$deb" ] || { echo "cross.sh: $package:$ARCH was not downloaded" >&2; exit 1; }
        dpkg-deb -x "$deb" "$SYSROOT"
    done
    fix_absolute_links
    # Every folder that holds shared libraries (PulseAudio keeps its own in a subfolder): the
    # linker's and the emulated loader's search path.
    find "$SYSROOT" -name '*.so*' \( -type f -o -type l \) -printf '%h\n' | sort -u | paste -sd: - \
        >"$SYSROOT/.lumora-library-path"
    { echo "$WANTED"; printf '%s\n' "${PACKAGES[@]}"; } >"$STAMP"
    echo "cross.sh: unpacked into $SYSROOT"
fi

# SDL and SDL_mixer built for the device (or taken from the cache), over Debian's in the root.
MEDIA_START=$(date +%s)
LUMORA_JOBS="$JOBS" bash "$ROOT/tools/media-stack.sh" "$ARCH" "$SYSROOT"
echo "cross.sh: the media stack took $(($(date +%s) - MEDIA_START)) s"

# --- Build -----------------------------------------------------------------------------------------
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-/work}
cmake -S "$ROOT" -B "$BUILD" \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/tools/cross-toolchain.cmake" \
    -DLUMORA_CROSS_ARCH="$ARCH" -DLUMORA_CROSS_ROOT="$SYSROOT" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_SANITIZE=OFF -DLUMORA_BENCH=OFF -DLUMORA_FUZZ=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
BUILD_START=$(date +%s)
cmake --build "$BUILD" -j "$JOBS"
echo "cross.sh: built for $ARCH in $(($(date +%s) - BUILD_START)) s: $BUILD/lumora and the test programs"

[ "$TEST" = 1 ] || exit 0

# --- Tests under emulation -------------------------------------------------------------------------
LOG="$BUILD/ctest.log"
TEST_START=$(date +%s)
status=0
(cd "$BUILD" && ctest --output-on-failure --timeout 900 -j "$JOBS") 2>&1 | tee "$LOG" || status=$?
line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$LOG" | tail -n 1 || true)
passed=0
failed=1
skipped=0
if [ -n "$line" ]; then
    total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    # CTest counts a skipped test (exit status 77) among the passed ones: count it apart.
    skipped=$(grep -cE '^[[:space:]]*[0-9]+ - [^ ]+ \((Skipped|Disabled)\)$' "$LOG" || true)
    passed=$((total - failed - skipped))
    [ "$total" != 0 ] || failed=1
elif [ "$status" = 0 ]; then
    status=1
fi
echo "cross.sh: tests under $QEMU took $(($(date +%s) - TEST_START)) s"

# The bundle for the device, unpacked into an empty folder and started under emulation.
if LUMORA_CROSS_BUILT=1 bash "$ROOT/tools/bundle.sh" "$ARCH" --check; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
fi

echo "cross.sh: $ARCH done in $(($(date +%s) - START)) s"
echo "$ARCH: $passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ] && [ "$status" = 0 ]
