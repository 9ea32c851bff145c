#!/usr/bin/env bash
# Measures a device bundle on the device's terms: its sizes, and the memory the program holds
# under user-mode emulation once it shows the first page of the sample story, of a 1 MB book and
# of a 10 MB book. Only the guest's part counts: the emulator is started with the guest's
# 4 GB address space at a fixed place (-B), and the resident pages of the mappings inside it are
# summed from /proc/PID/smaps (the emulator's own code, heap and translation buffer lie outside).
#
#   bash tools/device-figures.sh armhf [dist/lumora-armhf.tar.gz]
#
# Prints one line per figure. Nothing is built: make the bundle first (tools/bundle.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
ARCH=${1:-}
case "$ARCH" in
    armhf) QEMU=qemu-arm-static ;;
    mipsel) QEMU=qemu-mipsel-static ;;
    *) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac
TARBALL=${2:-$ROOT/dist/lumora-$ARCH.tar.gz}
[ -f "$TARBALL" ] || { echo "device-figures.sh: $TARBALL is missing (bash tools/bundle.sh $ARCH)" >&2; exit 1; }
GUEST_BASE=0x1000000000

WORK=$(mktemp -d "${TMPDIR:-/tmp}/lumora-figures.XXXXXX")
PID=
finish()
{
    if [ -n "$PID" ]; then
        kill -KILL "$PID" 2>/dev/null || true
        wait "$PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap finish EXIT

tar -C "$WORK" -xzf "$TARBALL"
APP="$WORK/lumora"
packed=$(stat -c %s "$TARBALL")
unpacked=$(find "$APP" -type f -printf '%s\n' | awk '{ total += $1 } END { print total + 0 }')
echo "$ARCH bundle: $(basename "$TARBALL") $packed bytes packed, $unpacked bytes unpacked," \
    "$(find "$APP/lib" -name '*.so*' | wc -l) shared objects"

# Books of plain English prose, one paragraph a line, of about 1 and 10 MB.
python3 - "$APP/library" <<'PY'
import random, sys
words = ("the sea was calm and grey under a low sky while the keeper climbed the stair to light the "
         "lamp once more for ships that might pass in the night along the rocky coast of the island").split()
rng = random.Random(27)
for name, size in (("book-1mb.txt", 1_000_000), ("book-10mb.txt", 10_000_000)):
    with open(f"{sys.argv[1]}/{name}", "w") as out:
        written = 0
        while written < size:
            line = " ".join(rng.choice(words) for _ in range(rng.randint(20, 120))).capitalize() + ".\n"
            out.write(line)
            written += len(line)
PY

# Starts the bundle on a book, waits for its first page (the place file), and sums the guest's
# resident and proportional memory in kB.
measure()
{
    local book=$1 place="$APP/library/${1%.txt}.tlb"
    rm -f "$place"
    sed -i "s|^CurrentFile=.*|CurrentFile=\"library/$book\"|" "$APP/lumora.cfg"
    env -i PATH=/usr/bin:/bin HOME="$WORK" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        LUMORA_EMULATOR="$(command -v "$QEMU") -B $GUEST_BASE" /bin/sh "$APP/lumora.sh" \
        </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
    PID=$!
    for _ in $(seq 3000); do
        [ -s "$place" ] && break
        kill -0 "$PID" 2>/dev/null || { echo "device-figures.sh: the program ended early: $(cat "$WORK/stderr")" >&2; exit 1; }
        sleep 0.1
    done
    [ -s "$place" ] || { echo "device-figures.sh: no first page of $book after 300 s" >&2; exit 1; }
    sleep 2
    awk -v base=$((GUEST_BASE)) -v book="$book" -v arch="$ARCH" '
        function hex(text,   i, value) {
            value = 0
            for (i = 1; i <= length(text); i++) value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
            return value
        }
        /^[0-9a-f]+-[0-9a-f]+ / {
            split($1, range, "-")
            start = hex(range[1])
            guest = start >= base && start < base + 4294967296
            file = ($6 ~ /^\//)
            next
        }
        guest && /^Rss:/ { rss += $2; if (file) fileRss += $2; else anonRss += $2 }
        guest && /^Pss:/ { pss += $2 }
        END {
            printf "%s memory at the first page of %s: %d kB resident (%d kB of mapped files, %d kB anonymous), %d kB proportional\n",
                arch, book, rss, fileRss, anonRss, pss
        }' "/proc/$PID/smaps"
    kill -TERM "$PID"
    wait "$PID" 2>/dev/null || true
    PID=
}

measure story.txt
measure book-1mb.txt
measure book-10mb.txt
