#!/usr/bin/env bash
# Boots the device bundle on an emulated ARM board and checks it on the board's framebuffer.
#
#   bash tools/device-boot.sh armhf
#
# The board is qemu-system-arm's Versatile Express (Cortex-A9, no KVM needed) with Debian's armhf
# kernel, a device tree that gives its colour LCD controller a 320x240 panel (the kernel then
# drives it at 16 bits a pixel, RGB565, as the handheld's screen), its PS/2 keyboard, an SD card
# with one FAT32 partition that holds the bundle unpacked from its .zip, and busybox as the whole
# system, started from an initramfs made here. The kernel and busybox are Debian's packages,
# downloaded with apt-get and unpacked into ~/.cache/lumora/boot/ (LUMORA_CACHE moves it).
#
# Checks, by the emulator's screen dumps and key presses, each picture against the desktop's after
# the same keys, pixel for pixel in 16-bit colour (the desktop's pictures are taken from
# build/lumora under Xvfb): the first page, one page on, back, on again, the main menu, its second
# entry, the menu closed; SIGTERM ends the program with status 0 and writes its place; started
# again through a symbolic link it shows the same page, and leaving the book shows the file
# browser; the .tar.gz unpacked in the guest shows the first page; the sound card allows one open
# of /dev/dsp, and another process can open it while the program runs; from the card mounted
# noexec the start script says so and ends with status 1.
#
# Builds what is missing first: build-armhf/ (tools/cross.sh), the bundle (tools/bundle.sh, always
# remade from the build), build/lumora for the desktop. The screen dumps, the serial line's log
# and the card image stay in build-armhf/device-boot/. Exit status: 0 when every check passed,
# 1 when one failed, 3 when the emulator cannot run here (it says why), 2 for a wrong argument.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
SCRIPT_START=$(date +%s)

usage()
{
    sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'
}
ARCH=
for arg in "$@"; do
    case "$arg" in
        armhf) ARCH=$arg ;;
        mipsel) echo "device-boot.sh: no emulated MIPS board with a framebuffer is set up yet; only armhf" >&2; exit 2 ;;
        -h|--help) usage; exit 0 ;;
        *) echo "device-boot.sh: unknown argument $arg (try --help)" >&2; exit 2 ;;
    esac
done
[ -n "$ARCH" ] || { usage >&2; exit 2; }

BUILD="$ROOT/build-$ARCH"
WORK="$BUILD/device-boot"
CACHE="${LUMORA_CACHE:-$HOME/.cache/lumora}/boot"
DESKTOP="$ROOT/build/lumora"
say()
{
    echo "device-boot: [$(( $(date +%s) - SCRIPT_START )) s] $*"
}
fail()
{
    echo "device-boot: FAILED: $*" >&2
    exit 1
}
cannot_run()
{
    echo "device-boot: the emulator cannot run here: $*" >&2
    exit 3
}

# --- Tools of the build machine ----------------------------------------------------------------
SUDO=()
if [ "$(id -u)" != 0 ]; then
    SUDO=(sudo)
fi
installed()
{
    [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}
missing=()
for package in qemu-system-arm device-tree-compiler mtools dosfstools fdisk cpio xvfb xdotool imagemagick; do
    installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    say "installing ${missing[*]}"
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y \
        --no-install-recommends "${missing[@]}" </dev/null >/dev/null \
        || cannot_run "could not install ${missing[*]}"
fi
command -v qemu-system-arm >/dev/null || cannot_run "qemu-system-arm is missing (apt-get install qemu-system-arm)"

# --- The bundle and the desktop program -------------------------------------------------------
[ -x "$BUILD/lumora" ] || bash "$ROOT/tools/cross.sh" "$ARCH"
LUMORA_CROSS_BUILT=1 bash "$ROOT/tools/bundle.sh" "$ARCH" >/dev/null
ZIPFILE="$ROOT/dist/lumora-$ARCH.zip"
if [ ! -x "$DESKTOP" ]; then
    say "building the desktop program (build/lumora)"
    [ -f "$ROOT/build/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$ROOT/build" -j"${LUMORA_JOBS:-2}" --target lumora >/dev/null
fi
say "bundle and desktop program ready"

# --- The kernel and busybox from Debian --------------------------------------------------------
# The kernel package the armhf multiplatform meta-package names, at its current version: a new
# Debian kernel gets a cache folder of its own.
KERNEL_PACKAGE=$(apt-cache depends linux-image-armmp:armhf 2>/dev/null \
    | sed -n 's/.*Depends: \(linux-image-[0-9][^:]*-armmp\).*/\1/p' | head -n 1)
[ -n "$KERNEL_PACKAGE" ] || cannot_run "apt-cache knows no linux-image-armmp:armhf (dpkg --add-architecture armhf; apt-get update)"
KERNEL_VERSION=$(apt-cache policy "$KERNEL_PACKAGE:armhf" | sed -n 's/.*Candidate: //p')
BUSYBOX_VERSION=$(apt-cache policy busybox-static:armhf | sed -n 's/.*Candidate: //p')
PIECES="$CACHE/$KERNEL_PACKAGE-$KERNEL_VERSION-busybox-${BUSYBOX_VERSION//:/_}"
if [ ! -f "$PIECES/.complete" ]; then
    say "fetching $KERNEL_PACKAGE $KERNEL_VERSION and busybox-static $BUSYBOX_VERSION for armhf"
    rm -rf "$PIECES"
    mkdir -p "$PIECES/debs"
    (cd "$PIECES/debs" && apt-get download "$KERNEL_PACKAGE:armhf" busybox-static:armhf >/dev/null 2>&1) \
        || cannot_run "apt-get download $KERNEL_PACKAGE:armhf busybox-static:armhf failed"
    dpkg -x "$PIECES"/debs/linux-image-*.deb "$PIECES/kernel"
    dpkg -x "$PIECES"/debs/busybox-static*.deb "$PIECES/busybox"
    rm -rf "$PIECES/debs"
    touch "$PIECES/.complete"
fi
VMLINUZ=$(ls "$PIECES"/kernel/boot/vmlinuz-* | head -n 1)
MODULES=$(ls -d "$PIECES"/kernel/lib/modules/*/kernel | head -n 1)
BOARD_DTB=$(ls "$PIECES"/kernel/usr/lib/linux-image-*/vexpress-v2p-ca9.dtb | head -n 1)

rm -rf "$WORK"
mkdir -p "$WORK"

# --- The device tree: a 320x240 panel on the daughterboard's colour LCD controller ---------------
# Debian's tree connects the controller to a DVI bridge that the kernel's framebuffer driver
# cannot use; pointed at a panel with its timings instead, the driver sets the panel's mode. With
# a 25 MHz pixel clock the controller's memory bandwidth allows 2 bytes a pixel: RGB565.
dtc -q -I dtb -O dts -o "$WORK/board.dts" "$BOARD_DTB"
python3 - "$WORK/board.dts" <<'PY' || fail "Debian's vexpress-v2p-ca9.dtb has changed: its LCD controller was not found"
import re, sys
path = sys.argv[1]
tree = open(path).read()
# The daughterboard's controller (clcd@10020000), the one the emulator shows, and the remote
# end of its one endpoint.
start = tree.index("clcd@10020000 {")
match = re.compile(r"remote-endpoint = <(0x[0-9a-f]+)>;").search(tree, start)
own = re.compile(r"phandle = <(0x[0-9a-f]+)>;").search(tree, match.end())
panel_handle = "0x7e0"
tree = tree[:match.start()] + "remote-endpoint = <%s>;" % panel_handle + tree[match.end():]
panel = """
	panel {
		compatible = "panel-dpi";
		port {
			endpoint {
				remote-endpoint = <%s>;
				phandle = <%s>;
			};
		};
		panel-timing {
			clock-frequency = <25000000>;
			hactive = <320>;
			vactive = <240>;
			hfront-porch = <16>;
			hback-porch = <48>;
			hsync-len = <16>;
			vfront-porch = <4>;
			vback-porch = <16>;
			vsync-len = <2>;
		};
	};
""" % (own.group(1), panel_handle)
end = tree.rindex("};")
open(path, "w").write(tree[:end] + panel + tree[end:])
PY
dtc -q -I dts -O dtb -o "$WORK/board.dtb" "$WORK/board.dts"

# --- The initramfs: busybox, the modules the board needs, and the start-up script --------------
INITRAMFS="$WORK/initramfs"
mkdir -p "$INITRAMFS"/{bin,sbin,usr/bin,usr/sbin,proc,sys,dev,tmp,card,modules,root}
cp "$PIECES/busybox/bin/busybox" "$INITRAMFS/bin/busybox"
# In load order: the keyboard port, the SD card, FAT, the sound core with its OSS emulation, and a
# loopback sound card that allows one open of its device at a time.
GUEST_MODULES="drivers/input/serio/ambakmi drivers/mmc/host/armmmci fs/fat/fat fs/fat/vfat
    fs/nls/nls_cp437 fs/nls/nls_iso8859-1 sound/soundcore sound/core/snd sound/core/snd-timer
    sound/core/snd-pcm sound/core/oss/snd-mixer-oss sound/core/oss/snd-pcm-oss sound/drivers/snd-aloop"
for module in $GUEST_MODULES; do
    [ -f "$MODULES/$module.ko" ] || cannot_run "the kernel package has no module $module.ko"
    cp "$MODULES/$module.ko" "$INITRAMFS/modules/"
done
cat >"$INITRAMFS/init" <<EOF
#!/bin/busybox sh
# The guest's whole system: mounts, modules, the card, then a shell on the serial line.
/bin/busybox --install -s
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for module in $(for module in $GUEST_MODULES; do printf '%s ' "${module##*/}"; done); do
    case \$module in
        snd-aloop) insmod /modules/\$module.ko pcm_substreams=1 ;;
        *) insmod /modules/\$module.ko ;;
    esac
done
i=0
while [ ! -b /dev/mmcblk0p1 ] && [ \$i -lt 50 ]; do sleep 0.1; i=\$((i + 1)); done
mount -t vfat -o iocharset=iso8859-1 /dev/mmcblk0p1 /card || echo "the card could not be mounted"
# The marker is printed from two parts, so that no echo of this line holds it.
echo "@@""ready@@"
exec setsid cttyhack sh
EOF
chmod +x "$INITRAMFS/init"
(cd "$INITRAMFS" && find . | cpio -o -H newc --quiet | gzip -1) >"$WORK/initrd.gz"

# --- The card: one FAT32 partition with the bundle unpacked from its .zip -----------------------
CARD="$WORK/card.img"
mkdir -p "$WORK/zip"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$ZIPFILE" "$WORK/zip"
cp "$ROOT/dist/lumora-$ARCH.tar.gz" "$WORK/zip/lumora.tar.gz"
# A fresh card for every boot: a boot writes the reading place and settings on it.
make_card()
{
    rm -f "$CARD"
    truncate -s 64M "$CARD"
    echo 'start=2048, type=c' | sfdisk -q "$CARD" >/dev/null
    local partition_sectors=$(( 64 * 2048 - 2048 ))
    mkfs.vfat -F 32 -n LUMORA --offset 2048 "$CARD" $(( partition_sectors / 2 )) >/dev/null
    MTOOLS_SKIP_CHECK=1 mcopy -s -i "$CARD@@$(( 2048 * 512 ))" "$WORK/zip/lumora" "$WORK/zip/lumora.tar.gz" ::/
}
make_card
say "card image and initramfs made"

# --- The desktop's pictures of the same book and settings ------------------------------------
# The steps of the check: a picture's name, the desktop's key (an X key name) and the emulator's
# (a QEMU key code) that lead to it from the step before. The first page, one page on, one back,
# on again, the main menu, its second entry, the menu closed, and (after a restart) the book left
# for the file browser.
export BOOT_STEPS="page1:: page2:Shift_L:shift page1-again:space:spc page2-again:Shift_L:shift
    menu:Escape:esc menu-next:Right:right reading-again:Return:ret browser:Return:ret"
# The bundle's folder without its libraries, run by the desktop program in a 320x240 window.
DESKTOP_DIR="$WORK/desktop"
cp -R "$WORK/zip/lumora" "$DESKTOP_DIR"
rm -rf "$DESKTOP_DIR/lib" "$DESKTOP_DIR/lumora" "$DESKTOP_DIR/library/"*.tlb
XVFB_PID=
DESKTOP_PID=
finish()
{
    [ -z "$DESKTOP_PID" ] || { kill -KILL "$DESKTOP_PID" 2>/dev/null || true; }
    [ -z "$XVFB_PID" ] || { kill "$XVFB_PID" 2>/dev/null || true; }
}
trap finish EXIT
: >"$WORK/xvfb-display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset -r 3>"$WORK/xvfb-display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do
    grep -q '^[0-9][0-9]*$' "$WORK/xvfb-display" && break
    sleep 0.1
done
grep -q '^[0-9][0-9]*$' "$WORK/xvfb-display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$WORK/xvfb-display")"
(cd "$DESKTOP_DIR" && exec env SDL_AUDIODRIVER=dummy SDL_VIDEO_X11_WMCLASS=lumora "$DESKTOP") \
    </dev/null >"$WORK/desktop.stdout" 2>"$WORK/desktop.stderr" &
DESKTOP_PID=$!
WINDOW=$(timeout 30 xdotool search --sync --onlyvisible --class '^lumora$' 2>/dev/null | head -n 1) || true
[ -n "$WINDOW" ] || fail "the desktop program's window did not appear"
timeout 10 xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
# Waits until the window shows a picture that stays for half a second and differs from $2; writes it to $1.
desktop_still()
{
    local target=$1 unlike=${2:-} last=
    for _ in $(seq 60); do
        import -window "$WINDOW" -depth 8 "ppm:$WORK/desktop-now.ppm" 2>/dev/null || true
        if [ -n "$last" ] && cmp -s "$WORK/desktop-now.ppm" "$last" && { [ -z "$unlike" ] || ! cmp -s "$WORK/desktop-now.ppm" "$unlike"; }; then
            mv "$WORK/desktop-now.ppm" "$target"
            return 0
        fi
        cp "$WORK/desktop-now.ppm" "$WORK/desktop-last.ppm"
        last="$WORK/desktop-last.ppm"
        sleep 0.5
    done
    return 1
}
for _ in $(seq 300); do
    [ -s "$DESKTOP_DIR/library/story.tlb" ] && break
    sleep 0.1
done
previous=
for step in $BOOT_STEPS; do
    IFS=: read -r name key _ <<<"$step"
    [ -z "$key" ] || timeout 10 xdotool keydown "$key" sleep 0.2 keyup "$key"
    desktop_still "$WORK/desktop-$name.ppm" "$previous" || fail "the desktop's picture $name did not settle or show a change"
    previous="$WORK/desktop-$name.ppm"
done
kill -TERM "$DESKTOP_PID"
wait "$DESKTOP_PID" 2>/dev/null || true
DESKTOP_PID=
kill "$XVFB_PID" 2>/dev/null || true
XVFB_PID=
say "the desktop's pictures taken"

# --- The boot and the checks --------------------------------------------------------------------
BOOT_START=$(date +%s)
boot()
{
    python3 "$ROOT/tools/device-boot-driver.py" "$WORK" \
        qemu-system-arm -M vexpress-a9 -smp 1 -m 128M -display none -audiodev none,id=silent -no-reboot \
        -kernel "$VMLINUZ" -dtb "$WORK/board.dtb" -initrd "$WORK/initrd.gz" \
        -append "console=ttyAMA0 rdinit=/init quiet" \
        -drive "if=sd,format=raw,file=$CARD"
}
status=0
boot || status=$?
# The guest's own shell has once ended by itself on a heavily loaded machine, which stops its
# kernel ("Attempted to kill init") in the middle of the checks. That is no fault of the bundle's
# that a check could name; the boot is made once more on a fresh card, and the log keeps both.
if [ "$status" = 1 ] && grep -q "Attempted to kill init" "$WORK/serial.log" 2>/dev/null; then
    cp "$WORK/serial.log" "$WORK/serial-first-boot.log"
    say "the guest's shell ended by itself during the checks (serial-first-boot.log); booting once more"
    make_card
    status=0
    boot || status=$?
fi
say "the boot and its checks took $(( $(date +%s) - BOOT_START )) s; the whole script $(( $(date +%s) - SCRIPT_START )) s"
case $status in
    0) ;;
    3) cannot_run "see above (the serial line's log: $WORK/serial.log)" ;;
    *) fail "see above (screen dumps and the serial line's log in $WORK)" ;;
esac
