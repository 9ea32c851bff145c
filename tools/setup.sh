#!/usr/bin/env bash
# Installs the Debian packages that Lumora needs to build, run and test. Packages that are already
# installed are left alone; when all of them are there, nothing is asked of apt at all, so running
# this again is quick. Needs root (or sudo) only when something is missing.
set -euo pipefail

PACKAGES=(
    # Compiler, build system, test and benchmark libraries.
    build-essential cmake pkg-config libgtest-dev googletest libbenchmark-dev
    # The media layer, its font, picture and sound libraries, and ZIP reading.
    libsdl1.2-dev libsdl-ttf2.0-dev libsdl-image1.2-dev libsdl-mixer1.2-dev libminizip-dev zlib1g-dev
    # The character-set detector for documents that are not UTF-8.
    libuchardet-dev
    # Where a row may break (any script), the order of right-to-left text and Arabic joining.
    libunibreak-dev libfribidi-dev
    # The default fonts and a font with Hebrew and Arabic letters.
    ttf-bitstream-vera fonts-liberation fonts-dejavu-core
    # The fallback font for Chinese, Japanese and Korean text.
    fonts-wqy-microhei
    # End-to-end tests and the run without a display: virtual X server, key presses, screenshots.
    xvfb xdotool x11-apps imagemagick
    # The external music player on a desktop.
    mplayer
    # Fuzzing and memory checking.
    clang libclang-rt-dev valgrind
    # Holding the program's start-up back in a test of a quit signal that comes early.
    strace
    # Real FAT memory cards for the tests: images made by mkfs.vfat, mounted through FUSE.
    dosfstools fusefat
    # Builds the sample archive.
    python3
)

missing=()
for package in "${PACKAGES[@]}"; do
    # "install ok installed" is the only state in which a package is really there.
    if [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" != "install ok installed" ]; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all ${#PACKAGES[@]} packages are installed"
    exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=()
if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null || { echo "setup: run this as root (or install sudo) to install packages" >&2; exit 1; }
    SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=600 update
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y "${missing[@]}" </dev/null
echo "setup: done"
